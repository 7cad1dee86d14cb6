#include "boardmodel/BoardStudyTools.h"

#include <algorithm>

#include "boardmodel/BoardColors.h"
#include "boardmodel/BoardMarks.h"
#include "game/GameViewModel.h"
#include "platform/Log.h"

namespace velmora {

namespace {

constexpr auto kUI = Log::Category::UI;

bool sameIgnoringIds(const std::vector<BoardMoveOverlay>& a, const std::vector<BoardMoveOverlay>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        BoardMoveOverlay x = a[i];
        x.id = b[i].id;
        if (!(x == b[i])) return false;
    }
    return true;
}

std::pair<int, int> key(ChessSquare s) { return {s.file, s.rank}; }

QString name(ChessSquare s) { return QString::fromStdString(s.notation()); }

}  // namespace

QString PiecePressureAssessment::badgeLabel() const {
    return QStringLiteral("%1\u2694 %2\U0001F6E1").arg(attackers).arg(defenders);
}

BoardStudyTools::BoardStudyTools(BoardViewState& state, GameViewModel& game, BoardHost& host, BoardAnalysis* analysis,
                                 BoardStudyServices& services, std::function<void()> changed)
    : s_(state), game_(game), host_(host), analysis_(analysis), services_(services), changed_(std::move(changed)) {}

// ---- inputs ----

MoveOverlayInputs BoardStudyTools::moveOverlayInputs() const {
    MoveOverlayInputs in;
    in.showBestMoveArrows = host_.showBestMoveArrows();
    in.showBookMoveChips = host_.showBookMoveChips();
    in.trainingActive = host_.trainingIsActive() || game_.isTrainingMode();
    if (analysis_) in.liveAnalysis = analysis_->analysisBoardOverlays();
    if (in.showBookMoveChips) {
        in.bookOverlays = s_.openingTreeBookMoveOverlays;
        // Tree moves and book moves, one overlay per move.
        for (auto& o : host_.bookMoveOverlays(game_.board())) {
            const bool seen = std::any_of(in.bookOverlays.begin(), in.bookOverlays.end(),
                                          [&](const auto& b) { return b.from == o.from && b.to == o.to; });
            if (!seen) in.bookOverlays.push_back(std::move(o));
        }
    }
    in.pieceOptionActive = s_.pieceOptionActive;
    in.pieceOptionKind = s_.pieceOptionKind;
    in.pieceOptionUseLiveAnalysisAfterFinish = s_.pieceOptionUseLiveAnalysisAfterFinish;
    in.pieceOptionOverlays = s_.pieceOptionOverlays;
    in.pieceOptionFrozenAnalysis = s_.pieceOptionFrozenAnalysis;
    in.savedAnalysisOverlays = s_.savedAnalysisOverlays;
    in.sideToMove = game_.board().currentPlayer();
    in.legalMoveChipColor = s_.legalMoveChipColor;
    // One legal-destination list per origin and evaluation.
    auto cache = std::make_shared<std::map<std::pair<int, int>, std::vector<ChessSquare>>>();
    const GameViewModel* game = &game_;
    in.isPlayable = [game, cache](ChessSquare from, ChessSquare to) {
        const auto piece = game->board().piece(from);
        if (!piece || piece->color != game->board().currentPlayer()) return false;
        auto [it, inserted] = cache->try_emplace(key(from));
        if (inserted) it->second = game->legalDestinationsForPiece(from);
        return std::find(it->second.begin(), it->second.end(), to) != it->second.end();
    };
    return in;
}

MotifOverlayInputs BoardStudyTools::motifOverlayInputs(double cellW, double cellH) const {
    MotifOverlayInputs in;
    in.cellW = cellW;
    in.cellH = cellH;
    in.showSelectedMotifOverlay = host_.showSelectedMotifOverlay();
    in.showCommentCorrespondingSquares = host_.showCommentCorrespondingSquares();
    in.currentPly = game_.currentPly();
    in.currentGameKey = host_.currentGameKey();
    if (in.showSelectedMotifOverlay) {
        in.fen = game_.board().toFEN();
        in.selectedMotif = host_.selectedMotifInstance();
        in.currentPositionSelections = host_.currentPositionMotifSelections(in.fen, in.currentPly);
        in.strategic = host_.selectedStrategicSignal();
    }
    in.correspondingSquares = game_.correspondingSquareAnnotations();
    return in;
}

QColor BoardStudyTools::paletteColor(BoardColorRole role) const {
    return host_.paletteColor(role).value_or(QColor(0, 0, 0));
}

std::vector<ChessSquare> BoardStudyTools::previousMoveSquares() const {
    if (!host_.showPreviousMoveHighlight() || host_.isPositionSetupMode()) return {};
    return LastMoveHighlightSquares::squares(game_.lastMove());
}

std::optional<ArrowAnnotation> BoardStudyTools::previousMoveArrow() const {
    if (!host_.showPreviousMoveArrow() || host_.isPositionSetupMode() || !game_.lastMove()) return std::nullopt;
    return ArrowAnnotation(game_.lastMove()->from, game_.lastMove()->to, fromQColor(paletteColor(BoardColorRole::moveHighlight)), 0);
}

std::vector<ArrowAnnotation> BoardStudyTools::displayedBoardArrows() const {
    std::vector<ArrowAnnotation> arrows = game_.arrows();
    if (auto previous = previousMoveArrow()) arrows.push_back(*previous);
    return arrows;
}

std::optional<Color> BoardStudyTools::currentHighlightColor(ChessSquare square) const {
    return firstHighlightColor(game_.squareHighlights(), square);
}

std::vector<SquareIconAnnotation> BoardStudyTools::currentSquareIcons(ChessSquare square) const {
    return iconsOn(game_.squareIcons(), square);
}

bool BoardStudyTools::hasVisibleArrow(ChessSquare square) const { return arrowTouches(displayedBoardArrows(), square); }

std::map<std::pair<int, int>, QString> BoardStudyTools::rightClickHighlightDescriptions() const {
    std::map<std::pair<int, int>, QStringList> lines;
    for (const auto& sq : previousMoveSquares()) lines[key(sq)] << QStringLiteral("Last move");
    for (const auto& h : game_.squareHighlights()) lines[key(h.square)] << QStringLiteral("Square annotation");
    const auto motif = currentAnalysisSquareOverlays(motifOverlayInputs(1, 1));
    for (const auto& o : motif)
        lines[key(o.square)] << (o.id.rfind("sg-", 0) == 0 ? QStringLiteral("Strategic overlay") : QStringLiteral("Motif overlay"));
    if (host_.planShowImportantSquares())
        for (const auto& sq : host_.planImportantSquares()) lines[key(sq)] << QStringLiteral("Planning square");
    if (s_.passedPawnSquareOverlay)
        for (const auto& sq : s_.passedPawnSquareOverlay->highlightedSquares)
            lines[key(sq)] << QStringLiteral("Passed-pawn square");
    std::map<std::pair<int, int>, QString> out;
    for (auto& [k, list] : lines) {
        list.removeDuplicates();
        out[k] = list.join(QLatin1Char('\n'));
    }
    return out;
}

std::vector<ChessSquare> BoardStudyTools::pieceValueComparisonSelectedSquares() const {
    if (s_.pieceValueComparisonRequest)
        return {s_.pieceValueComparisonRequest->whiteSquare, s_.pieceValueComparisonRequest->blackSquare};
    if (s_.pieceValueComparisonFirstSquare) return {*s_.pieceValueComparisonFirstSquare};
    return {};
}

std::vector<ChessSquare> BoardStudyTools::pieceLocationComparisonSelectedSquares() const {
    if (s_.pieceLocationComparisonRequest)
        return {s_.pieceLocationComparisonRequest->originSquare, s_.pieceLocationComparisonRequest->alternateSquare};
    if (s_.pieceLocationComparisonOriginSquare) return {*s_.pieceLocationComparisonOriginSquare};
    return {};
}

std::vector<PlanPieceTrack> BoardStudyTools::planOverlayTracks() const {
    if (!host_.planModeEnabled()) return {};
    // Repertoire branches come from the opening tree and variation previews from the lines; until
    // they hand in tracks, those modes show none.
    if (host_.planShowRepertoireFlow() || host_.planShowVariationsAsPlan()) return {};
    if (s_.planSelectedPieces.empty()) return s_.planTracks;
    std::vector<PlanPieceTrack> selected;
    for (const auto& t : s_.planTracks)
        if (s_.planSelectedPieces.count(key(t.startSquare))) selected.push_back(t);
    return selected;
}

// ---- piece-option modes ----

std::vector<BoardMoveOverlay> BoardStudyTools::legalMoveOverlays(ChessSquare from, BoardOverlaySource source) const {
    std::vector<BoardMoveOverlay> out;
    for (const auto& to : game_.legalDestinationsForPiece(from)) {
        BoardMoveOverlay o;
        o.from = from;
        o.to = to;
        o.source = source;
        o.primaryContent = BoardChipContent::fromLabel("");
        o.agentColor = s_.legalMoveChipColor;
        o.lineOverrideColor = s_.legalMoveChipColor;
        out.push_back(o);
    }
    return out;
}

void BoardStudyTools::enterPieceOptionMode(ChessSquare from) {
    clearPassedPawnSquareIfNeeded(QStringLiteral("piece-option-legal-moves"));
    VLOG_DEBUG(kUI, QStringLiteral("[PIECE OPTION] Entering mode for ") + name(from));
    s_.pieceOptionOverlays = legalMoveOverlays(from, BoardOverlaySource::legalMoves);
    s_.pieceOptionSource = from;
    s_.pieceOptionKind = PieceOptionKind::legalMoves;
    s_.pieceOptionActive = !s_.pieceOptionOverlays.empty();
    syncChipOverlaySnapshot();
    notify();
}

void BoardStudyTools::startMoveAnalysis(ChessSquare from) {
    clearPassedPawnSquareIfNeeded(QStringLiteral("piece-option-move-analysis"));
    VLOG_DEBUG(kUI, QStringLiteral("[PIECE OPTION] Move Analysis for ") + name(from));
    if (analysis_) analysis_->cancelPieceMoveEvaluation();
    const std::uint64_t run = ++s_.pieceOptionRun;
    s_.pieceOptionSource = from;
    s_.pieceOptionKind = PieceOptionKind::moveAnalysis;
    s_.pieceOptionOverlays = legalMoveOverlays(from, BoardOverlaySource::moveAnalysis);
    s_.pieceOptionActive = !s_.pieceOptionOverlays.empty();
    const std::string fen = game_.board().toFEN();
    s_.savedAnalysisFEN = fen;
    s_.savedAnalysisWasRunning = analysis_ && analysis_->isAnalyzing();
    s_.savedAnalysisOverlays = analysis_ ? analysis_->analysisBoardOverlays() : std::vector<BoardMoveOverlay>{};
    s_.pieceOptionFrozenAnalysis = s_.savedAnalysisOverlays;
    s_.pieceOptionUseLiveAnalysisAfterFinish = false;
    if (analysis_) {
        std::vector<ChessSquare> destinations;
        for (const auto& o : s_.pieceOptionOverlays) destinations.push_back(o.to);
        const double seconds = std::max(host_.pieceOptionMoveAnalysisSeconds(), 2.0);
        analysis_->evaluatePieceMoves(fen, from, destinations, seconds, [this, run](BoardAnalysis::MoveEvaluations values) {
            if (run != s_.pieceOptionRun || s_.pieceOptionKind != PieceOptionKind::moveAnalysis) return;
            for (auto& o : s_.pieceOptionOverlays)
                for (const auto& [to, content] : values)
                    if (o.to == to) o.primaryContent = content;
            syncChipOverlaySnapshot();
            notify();
        });
    }
    syncChipOverlaySnapshot();
    notify();
}

void BoardStudyTools::startLocationEvaluations(ChessSquare from, ChessColor sideToMove) {
    const auto piece = game_.board().piece(from);
    if (!piece) return;
    clearPassedPawnSquareIfNeeded(QStringLiteral("piece-option-location-evaluations"));
    VLOG_DEBUG(kUI, QStringLiteral("[PIECE OPTION] Location evaluations for ") + name(from) + QStringLiteral(" side=") +
                        QString::fromLatin1(rawValue(sideToMove).data()));
    ++s_.pieceOptionRun;
    s_.pieceOptionSource = from;
    s_.pieceOptionKind = PieceOptionKind::locationEvaluations;
    s_.pieceOptionFrozenAnalysis.clear();
    s_.pieceOptionUseLiveAnalysisAfterFinish = false;
    // The squares the piece could stand on instead are evaluated by the analysis; until an
    // answer arrives the mode shows no chips.
    s_.pieceOptionOverlays.clear();
    s_.pieceOptionActive = true;
    syncChipOverlaySnapshot();
    notify();
}

void BoardStudyTools::clearPieceOptionMode(const QString& reason) {
    if (analysis_) analysis_->cancelPieceMoveEvaluation();
    ++s_.pieceOptionRun;
    if (s_.pieceOptionActive || !s_.pieceOptionOverlays.empty())
        VLOG_DEBUG(kUI, QStringLiteral("[PIECE OPTION] Clearing mode: ") + reason);
    s_.pieceOptionActive = false;
    s_.pieceOptionSource.reset();
    s_.pieceOptionOverlays.clear();
    s_.savedAnalysisOverlays.clear();
    s_.pieceOptionFrozenAnalysis.clear();
    s_.pieceOptionUseLiveAnalysisAfterFinish = false;
    if (s_.savedAnalysisFEN) {
        const bool wasRunning = s_.savedAnalysisWasRunning;
        s_.savedAnalysisFEN.reset();
        s_.savedAnalysisWasRunning = false;
        // The engine follows the position on the board now (the saved one may have been left
        // behind by navigation) and runs again only when it ran before.
        if (analysis_) analysis_->restoreEngine(game_.board().toFEN(), wasRunning);
    }
    s_.pieceOptionKind.reset();
    syncChipOverlaySnapshot();
    notify();
}

// ---- comparisons and tension ----

void BoardStudyTools::beginPieceValueComparison(std::optional<ChessSquare> preselected) {
    if (host_.isLiveLichessGameInProgress()) return;
    if (s_.pieceComparisonMode == PieceComparisonMode::tacticalTension)
        clearTacticalTension(QStringLiteral("exchange-comparison"));
    if (s_.pieceComparisonMode == PieceComparisonMode::location)
        clearPieceLocationComparison(QStringLiteral("exchange-comparison"));
    if (s_.pieceOptionActive) clearPieceOptionMode(QStringLiteral("piece-value-comparison"));
    clearPassedPawnSquareIfNeeded(QStringLiteral("piece-value-comparison"));
    clearPieceValueComparison(QStringLiteral("user-action"));
    s_.pieceComparisonMode = PieceComparisonMode::value;
    s_.pieceValueComparisonMessage.reset();
    if (preselected) selectPieceForValueComparison(*preselected);
    VLOG_DEBUG(kUI, "[PIECE VALUE] Comparison mode started");
    notify();
}

void BoardStudyTools::beginPieceLocationComparison(std::optional<ChessSquare> preselected) {
    if (host_.isLiveLichessGameInProgress()) return;
    if (s_.pieceComparisonMode == PieceComparisonMode::tacticalTension)
        clearTacticalTension(QStringLiteral("location-comparison"));
    if (s_.pieceComparisonMode == PieceComparisonMode::value)
        clearPieceValueComparison(QStringLiteral("location-comparison"));
    if (s_.pieceOptionActive) clearPieceOptionMode(QStringLiteral("piece-location-comparison"));
    clearPassedPawnSquareIfNeeded(QStringLiteral("piece-location-comparison"));
    clearPieceLocationComparison(QStringLiteral("user-action"));
    s_.pieceComparisonMode = PieceComparisonMode::location;
    s_.pieceLocationComparisonMessage.reset();
    if (preselected) selectPieceLocationComparisonSquare(*preselected);
    VLOG_DEBUG(kUI, "[PIECE LOCATION] Comparison mode started");
    notify();
}

void BoardStudyTools::beginTacticalTension() {
    if (host_.isLiveLichessGameInProgress()) return;
    const QString reason = QStringLiteral("tactical-tension");
    if (s_.pieceComparisonMode == PieceComparisonMode::value) clearPieceValueComparison(reason);
    if (s_.pieceComparisonMode == PieceComparisonMode::location) clearPieceLocationComparison(reason);
    if (s_.pieceOptionActive) clearPieceOptionMode(reason);
    clearPassedPawnSquareIfNeeded(reason);
    s_.pieceComparisonMode = PieceComparisonMode::tacticalTension;
    s_.selectedTacticalTensionSquare.reset();
    refreshTacticalTensions();
    VLOG_DEBUG(kUI, QStringLiteral("[TACTICAL TENSION] Mode started with %1 equally contested pieces")
                        .arg(s_.tacticalTensionAssessments.size()));
    notify();
}

void BoardStudyTools::clearPieceValueComparison(const QString& reason) {
    if (s_.pieceComparisonMode == PieceComparisonMode::value) {
        ++s_.pieceComparisonRunID;
        VLOG_DEBUG(kUI, QStringLiteral("[PIECE VALUE] Clearing comparison: ") + reason);
        s_.pieceComparisonMode.reset();
    }
    s_.pieceValueComparisonFirstSquare.reset();
    s_.pieceValueComparisonRequest.reset();
    s_.pieceValueComparisonResult.reset();
    s_.pieceValueComparisonIsAnalyzing = false;
    s_.pieceValueComparisonMessage.reset();
    notify();
}

void BoardStudyTools::clearPieceLocationComparison(const QString& reason) {
    if (s_.pieceComparisonMode != PieceComparisonMode::location) return;
    ++s_.pieceComparisonRunID;
    VLOG_DEBUG(kUI, QStringLiteral("[PIECE LOCATION] Clearing comparison: ") + reason);
    s_.pieceComparisonMode.reset();
    s_.pieceLocationComparisonOriginSquare.reset();
    s_.pieceLocationComparisonRequest.reset();
    s_.pieceLocationComparisonResult.reset();
    s_.pieceLocationComparisonIsAnalyzing = false;
    s_.pieceLocationComparisonMessage.reset();
    notify();
}

void BoardStudyTools::clearTacticalTension(const QString& reason) {
    if (s_.pieceComparisonMode != PieceComparisonMode::tacticalTension) return;
    VLOG_DEBUG(kUI, QStringLiteral("[TACTICAL TENSION] Clearing mode: ") + reason);
    s_.pieceComparisonMode.reset();
    s_.tacticalTensionAssessments.clear();
    s_.selectedTacticalTensionSquare.reset();
    notify();
}

void BoardStudyTools::selectPieceForValueComparison(ChessSquare square) {
    const ChessBoard& board = game_.board();
    const auto piece = board.piece(square);
    if (!piece || piece->type == PieceType::king) return;
    if (!s_.pieceValueComparisonFirstSquare || s_.pieceValueComparisonRequest) {
        s_.pieceValueComparisonFirstSquare = square;
        s_.pieceValueComparisonRequest.reset();
        s_.pieceValueComparisonResult.reset();
        notify();
        return;
    }
    const auto first = board.piece(*s_.pieceValueComparisonFirstSquare);
    if (!first || first->color == piece->color) {
        s_.pieceValueComparisonFirstSquare = square;
        notify();
        return;
    }
    const ChessSquare white = first->color == ChessColor::white ? *s_.pieceValueComparisonFirstSquare : square;
    const ChessSquare black = first->color == ChessColor::white ? square : *s_.pieceValueComparisonFirstSquare;
    s_.pieceValueComparisonRequest = PieceValueComparisonRequest{white, black};
    s_.pieceValueComparisonIsAnalyzing = true;
    const std::uint64_t run = ++s_.pieceComparisonRunID;
    auto result = services_.compareValue(*s_.pieceValueComparisonRequest, board);
    if (run == s_.pieceComparisonRunID) {
        s_.pieceValueComparisonIsAnalyzing = false;
        s_.pieceValueComparisonResult = result;
        if (!result) s_.pieceValueComparisonMessage = QStringLiteral("No engine evaluation is available for this comparison.");
    }
    notify();
}

void BoardStudyTools::selectPieceLocationComparisonSquare(ChessSquare square) {
    const ChessBoard& board = game_.board();
    if (!s_.pieceLocationComparisonOriginSquare || s_.pieceLocationComparisonRequest) {
        if (!board.piece(square)) return;
        s_.pieceLocationComparisonOriginSquare = square;
        s_.pieceLocationComparisonRequest.reset();
        s_.pieceLocationComparisonResult.reset();
        notify();
        return;
    }
    const ChessSquare origin = *s_.pieceLocationComparisonOriginSquare;
    if (square == origin) return;
    const auto piece = board.piece(origin);
    if (!piece) return;
    ChessBoard alternate = board.copy();
    alternate.setPiece(std::nullopt, origin);
    alternate.setPiece(*piece, square);
    s_.pieceLocationComparisonRequest = PieceLocationComparisonRequest{board.toFEN(), alternate.toFEN(), origin, square, *piece};
    s_.pieceLocationComparisonIsAnalyzing = true;
    const std::uint64_t run = ++s_.pieceComparisonRunID;
    auto result = services_.compareLocation(*s_.pieceLocationComparisonRequest);
    if (run == s_.pieceComparisonRunID) {
        s_.pieceLocationComparisonIsAnalyzing = false;
        s_.pieceLocationComparisonResult = result;
        if (!result)
            s_.pieceLocationComparisonMessage = QStringLiteral("No engine evaluation is available for this comparison.");
    }
    notify();
}

void BoardStudyTools::selectTacticalTension(ChessSquare square) {
    const bool known = std::any_of(s_.tacticalTensionAssessments.begin(), s_.tacticalTensionAssessments.end(),
                                   [&](const auto& a) { return a.targetSquare == square; });
    s_.selectedTacticalTensionSquare = known ? std::optional<ChessSquare>(square) : std::nullopt;
    notify();
}

void BoardStudyTools::refreshTacticalTensions() {
    if (s_.pieceComparisonMode != PieceComparisonMode::tacticalTension) return;
    s_.tacticalTensionAssessments = services_.equallyContestedPieces(game_.board());
    if (s_.selectedTacticalTensionSquare) {
        const auto sq = *s_.selectedTacticalTensionSquare;
        if (std::none_of(s_.tacticalTensionAssessments.begin(), s_.tacticalTensionAssessments.end(),
                         [&](const auto& a) { return a.targetSquare == sq; }))
            s_.selectedTacticalTensionSquare.reset();
    }
    notify();
}

// ---- passed-pawn square ----

void BoardStudyTools::startPassedPawnSquare(ChessSquare from) {
    auto overlay = services_.passedPawnSquare(from, game_.board());
    if (!overlay) return;
    if (s_.pieceOptionActive) clearPieceOptionMode(QStringLiteral("passed-pawn-square"));
    s_.passedPawnSquareOverlay = overlay;
    VLOG_DEBUG(kUI, QStringLiteral("[PASSED PAWN SQUARE] Showing zone for ") + name(overlay->pawnSquare) +
                        QStringLiteral(" side=") + QString::fromLatin1(rawValue(overlay->sideToMove).data()) +
                        QStringLiteral(" count=") + QString::number(overlay->highlightedSquares.size()));
    notify();
}

void BoardStudyTools::clearPassedPawnSquareIfNeeded(const QString& reason) {
    if (!s_.passedPawnSquareOverlay) return;
    VLOG_DEBUG(kUI, QStringLiteral("[PASSED PAWN SQUARE] Clearing zone: ") + reason);
    s_.passedPawnSquareOverlay.reset();
    notify();
}

// ---- plan mode ----

void BoardStudyTools::capturePlanSnapshot() {
    const ChessBoard& board = game_.board();
    s_.planStartPly = game_.currentPly();
    s_.planStartFEN = board.toFEN();
    s_.planStartPieces.clear();
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f)
            if (auto p = board.piece(ChessSquare(f, r))) s_.planStartPieces[{f, r}] = *p;
    s_.planSelectedPieces.clear();
    s_.planTracks = services_.planTracks(game_);
    s_.planStartGameId = host_.currentGameKey();
    syncPlanOverlaySnapshotTracks();
    notify();
}

void BoardStudyTools::clearPlanSnapshot() {
    s_.planStartPly = 0;
    s_.planStartFEN.reset();
    s_.planStartPieces.clear();
    s_.planSelectedPieces.clear();
    s_.planTracks.clear();
    s_.planStartGameId.reset();
    syncPlanOverlaySnapshotTracks();
    notify();
}

void BoardStudyTools::syncPlanOverlaySnapshotTracks() {
    const auto tracks = planOverlayTracks();
    if (publishedPlanTracks_ && *publishedPlanTracks_ == tracks) return;
    publishedPlanTracks_ = tracks;
    host_.publishPlanOverlayTracks(tracks);
}

void BoardStudyTools::handlePlanModeEnabledChanged(bool on) {
    if (!on) {
        host_.setPlanShowRepertoireFlow(false);
        clearPlanSnapshot();
        return;
    }
    if (s_.pieceOptionActive) clearPieceOptionMode(QStringLiteral("plan-mode-on"));
    clearPassedPawnSquareIfNeeded(QStringLiteral("plan-mode-on"));
    capturePlanSnapshot();
}

void BoardStudyTools::handleCurrentPlyPlanChange() {
    if (s_.pieceOptionKind == PieceOptionKind::locationEvaluations) clearPieceOptionMode(QStringLiteral("ply-change"));
    clearPassedPawnSquareIfNeeded(QStringLiteral("ply-change"));
    if (host_.planModeEnabled()) {
        if (host_.planShowRepertoireFlow()) {
            capturePlanSnapshot();
            return;
        }
        if (!game_.isJumpForAnalysis()) {
            if (host_.currentGameKey() == s_.planStartGameId) {
                const auto selected = s_.planSelectedPieces;
                capturePlanSnapshot();
                s_.planSelectedPieces = selected;
            } else {
                host_.setPlanModeEnabled(false);
            }
        }
    }
    syncPlanOverlaySnapshotTracks();
    syncChipOverlaySnapshot();
}

void BoardStudyTools::handleGameLoadedPlanChange() {
    if (s_.pieceOptionKind == PieceOptionKind::locationEvaluations) clearPieceOptionMode(QStringLiteral("game-loaded"));
    clearPassedPawnSquareIfNeeded(QStringLiteral("game-loaded"));
    if (host_.planModeEnabled()) capturePlanSnapshot();
    syncPlanOverlaySnapshotTracks();
    syncChipOverlaySnapshot();
}

void BoardStudyTools::handlePlanToggleImportantSquare(ChessSquare square) {
    auto squares = host_.planImportantSquares();
    auto it = std::find(squares.begin(), squares.end(), square);
    if (it != squares.end()) squares.erase(it);
    else squares.push_back(square);
    host_.setPlanImportantSquares(sortedImportantSquares(std::move(squares)));
    syncPlanOverlaySnapshotTracks();
    notify();
}

void BoardStudyTools::handlePlanAddImportantSquaresByContacts(int minimum) {
    if (minimum <= 0) return;
    const ChessBoard& board = game_.board();
    std::map<std::pair<int, int>, int> contacts;
    for (ChessColor color : kAllChessColors)
        for (const auto& move : board.getLegalMoves(color)) ++contacts[key(move.to)];
    auto squares = host_.planImportantSquares();
    bool added = false;
    for (const auto& [k, count] : contacts) {
        if (count < minimum) continue;
        const ChessSquare sq(k.first, k.second);
        if (std::find(squares.begin(), squares.end(), sq) == squares.end()) {
            squares.push_back(sq);
            added = true;
        }
    }
    if (!added) return;
    host_.setPlanImportantSquares(sortedImportantSquares(std::move(squares)));
    syncPlanOverlaySnapshotTracks();
    notify();
}

void BoardStudyTools::handlePlanSelection(const QVariantMap& info) {
    if (!host_.planModeEnabled()) return;
    const QString mode = info.value(QStringLiteral("mode")).toString();
    if (mode == QLatin1String("select") || mode == QLatin1String("deselect")) {
        const bool select = mode == QLatin1String("select");
        const auto square = ChessSquare::fromNotation(info.value(QStringLiteral("square")).toString().toStdString());
        if (host_.planShowRepertoireFlow()) host_.setPlanRepertoireFlowShowAllPieces(false);
        if (square && s_.planStartPieces.count(key(*square))) {
            if (select) s_.planSelectedPieces.insert(key(*square));
            else s_.planSelectedPieces.erase(key(*square));
        } else {
            const auto color = parseChessColor(info.value(QStringLiteral("color")).toString().toStdString());
            const auto type = parsePieceType(info.value(QStringLiteral("pieceType")).toString().toStdString());
            for (const auto& [k, piece] : s_.planStartPieces) {
                if ((color && piece.color != *color) || (type && piece.type != *type)) continue;
                if (select) s_.planSelectedPieces.insert(k);
                else s_.planSelectedPieces.erase(k);
            }
        }
    }
    syncPlanOverlaySnapshotTracks();
    notify();
}

// ---- chips, appear and disappear ----

void BoardStudyTools::refreshOpeningTreeBookMoveOverlays() {
    s_.openingTreeBookMoveOverlays = host_.openingTreeBookMoveOverlays(game_.board());
    syncChipOverlaySnapshot();
}

void BoardStudyTools::syncChipOverlaySnapshot() {
    const MoveOverlayInputs in = moveOverlayInputs();
    const auto chips = computeCombinedChips(in, styledOverlays(in));
    if (publishedChips_ && sameIgnoringIds(*publishedChips_, chips)) return;
    publishedChips_ = chips;
    host_.publishChipSnapshot(chips, s_.chipDisplayStates, s_.chipAgentIndex);
}

void BoardStudyTools::clearChipOverlaySnapshot() {
    publishedChips_.reset();
    host_.clearChipSnapshot();
}

void BoardStudyTools::handleBoardContentAppear() {
    refreshOpeningTreeBookMoveOverlays();
    if (host_.planModeEnabled() && s_.planStartPieces.empty()) capturePlanSnapshot();
    syncPlanOverlaySnapshotTracks();
    syncChipOverlaySnapshot();
}

void BoardStudyTools::handleBoardContentDisappear() {
    const QString reason = QStringLiteral("board-disappear");
    if (s_.pieceComparisonMode == PieceComparisonMode::value) clearPieceValueComparison(reason);
    if (s_.pieceComparisonMode == PieceComparisonMode::location) clearPieceLocationComparison(reason);
    if (s_.pieceComparisonMode == PieceComparisonMode::tacticalTension) clearTacticalTension(reason);
    publishedPlanTracks_ = std::vector<PlanPieceTrack>{};
    host_.publishPlanOverlayTracks({});
    clearChipOverlaySnapshot();
}

void BoardStudyTools::handleChipPrimaryClick(const BoardMoveOverlay& overlay) {
    if (host_.planModeEnabled() || host_.isPositionSetupMode() || host_.trainingIsActive() || game_.isTrainingMode()) return;
    if (s_.pieceOptionActive) clearPieceOptionMode(QStringLiteral("chip-click"));
    const auto piece = game_.board().piece(overlay.from);
    const auto legal = game_.legalDestinationsForPiece(overlay.from);
    if (!piece || piece->color != game_.board().currentPlayer() ||
        std::find(legal.begin(), legal.end(), overlay.to) == legal.end()) {
        VLOG_DEBUG(kUI, "[CHIP CLICK] Ignored: not a legal move of the side to move");
        return;
    }
    const bool played = game_.tryApplyOverlayMove(overlay.from, overlay.to);
    VLOG_DEBUG(kUI, QStringLiteral("[CHIP CLICK] ") + (played ? QStringLiteral("Played ") : QStringLiteral("Refused ")) +
                        name(overlay.from) + name(overlay.to));
    syncChipOverlaySnapshot();
    notify();
}

void BoardStudyTools::handleChipAlternateClick(const BoardMoveOverlay& overlay) {
    if (host_.planModeEnabled()) return;
    const std::string k = moveKey(overlay);
    if (overlay.alternateContent) {
        auto it = s_.chipDisplayStates.find(k);
        const bool showingAlternate = it != s_.chipDisplayStates.end() && it->second == *overlay.alternateContent;
        s_.chipDisplayStates[k] = showingAlternate ? overlay.primaryContent : *overlay.alternateContent;
    } else if (overlay.agentInfos && !overlay.agentInfos->empty()) {
        const int next = (s_.chipAgentIndex[k] + 1) % int(overlay.agentInfos->size());
        s_.chipAgentIndex[k] = next;
        s_.chipDisplayStates[k] = (*overlay.agentInfos)[size_t(next)].content;
    }
    VLOG_DEBUG(kUI, QStringLiteral("[CHIP ALT CLICK] ") + QString::fromStdString(k));
    publishedChips_.reset();
    syncChipOverlaySnapshot();
    notify();
}

}  // namespace velmora
