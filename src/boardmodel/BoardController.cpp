#include "boardmodel/BoardController.h"

#include <QUuid>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "boardmodel/BoardMarks.h"
#include "boardmodel/MotifOverlays.h"
#include "game/GameViewModel.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

namespace velmora {

namespace {

constexpr auto kUI = Log::Category::UI;

// Boards by the object their shared edits change (the game model, the host). A notification that
// no board posted is applied by the first board of that object only, so two boards on one game do
// not apply a toggle twice.
std::map<const void*, std::vector<const BoardController*>>& boardsByResource() {
    static std::map<const void*, std::vector<const BoardController*>> boards;
    return boards;
}

bool isLeaderOf(const void* resource, const BoardController* board) {
    const auto& boards = boardsByResource()[resource];
    return !boards.empty() && boards.front() == board;
}

const QStringList& pieceOptionNames() {
    static const QStringList names{
        QStringLiteral("PieceOptionLegalMoves"),           QStringLiteral("PieceOptionMoveAnalysis"),
        QStringLiteral("PieceOptionClearMoveAnalysis"),    QStringLiteral("PieceOptionLocationEvaluations"),
        QStringLiteral("PieceOptionClearLocationEvaluations"), QStringLiteral("PieceOptionPassedPawnSquare"),
        QStringLiteral("PieceOptionClearPassedPawnSquare")};
    return names;
}

// Movements below this many pixels are a steady hand, not a drag.
constexpr double kClickTolerance = 2.0;

}  // namespace

BoardController::BoardController(GameViewModel& game, BoardHost& host, BoardAnalysis* analysis,
                                 BoardStudyServices* services, QObject* parent)
    : QObject(parent), game_(game), host_(host), analysis_(analysis),
      ownServices_(services ? nullptr : std::make_unique<BoardStudyServices>()),
      id_(QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    tools_ = std::make_unique<BoardStudyTools>(state_, game_, host_, analysis_, services ? *services : *ownServices_,
                                               [this] { emit changed(); });
    boardsByResource()[&game_].push_back(this);
    boardsByResource()[&host_].push_back(this);
    lastFEN_ = game_.board().toFEN();
    lastPly_ = game_.currentPly();
    lastBookCounter_ = game_.bookUpdateCounter();
    lastPlanMode_ = host_.planModeEnabled();
    subscribe();
}

BoardController::~BoardController() {
    // A move analysis still running would answer into this board.
    if (analysis_ && state_.pieceOptionKind == PieceOptionKind::moveAnalysis) analysis_->cancelPieceMoveEvaluation();
    for (const void* resource : {static_cast<const void*>(&game_), static_cast<const void*>(&host_)}) {
        auto& list = boardsByResource()[resource];
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        if (list.empty()) boardsByResource().erase(resource);
    }
}

void BoardController::setAnalysis(BoardAnalysis* analysis) {
    if (analysis_) disconnect(analysis_, nullptr, this, nullptr);
    analysis_ = analysis;
    tools_->setAnalysis(analysis);
    if (analysis_)
        connect(analysis_, &BoardAnalysis::overlaysChanged, this, [this] {
            refreshOpeningTreeBookMoveOverlays();
            emit changed();
        });
    emit changed();
}

// ---- layout ----

BoardLayout BoardController::computeLayout(double width, double height, double scale) {
    BoardLayoutInputs in;
    in.width = width;
    in.height = height;
    in.showAxes = state_.showAxesLabels || host_.showBoardCoordinates();
    in.circularIndicator = host_.useCircularMoveIndicator();
    in.setupMode = host_.isPositionSetupMode();
    in.showCapturedPieces = host_.showCapturedPieces();
    in.indicatorScale = std::clamp(host_.boardIndicatorScale(), 0.75, 2.0);
    in.rightReserve = std::clamp(host_.boardRightReserve(), 0.0, 420.0);
    in.isFlipped = host_.isBoardFlipped();
    in.scale = scale;
    in.isDragging = game_.isBoardDragging();
    in.stableBoardSize = state_.stableBoardSize;
    const BoardLayoutResult result = computeBoardLayout(in);
    // The stable size follows the fitted size whenever no drag is under way.
    if (!in.isDragging && state_.stableBoardSize != result.fittedBoardSize) state_.stableBoardSize = result.fittedBoardSize;
    layout_ = result.layout;
    if (layout_.containerWidth != reportedContainerWidth_) {
        reportedContainerWidth_ = layout_.containerWidth;
        emit containerWidthChanged(layout_.containerWidth);
    }
    return layout_;
}

// ---- pointer input ----

bool BoardController::chipsOrLinesVisible() const {
    if (host_.showBestMoveArrows() && analysis_ && !analysis_->analysisBoardOverlays().empty()) return true;
    if (host_.showBookMoveChips() && !tools_->moveOverlayInputs().bookOverlays.empty()) return true;
    return host_.planModeEnabled();
}

double BoardController::minimumDragDistance() const {
    if (state_.pieceComparisonMode || state_.mouseArrowStartSquare) return 0;
    if (host_.isPositionSetupMode()) return 0;
    return chipsOrLinesVisible() ? 3 : 0;
}

bool BoardController::gestureAttached() const {
    if (host_.isPositionSetupMode()) return true;  // the grid's own gesture
    return !host_.planModeEnabled() || state_.mouseArrowStartSquare.has_value();
}

std::optional<ChessSquare> BoardController::hit(QPointF p) const {
    return BoardHitTester::hitTest(p, QSizeF(layout_.boardSize, layout_.boardSize), host_.isBoardFlipped());
}

bool BoardController::markKeyHeld(const BoardModifiers& m) const {
    switch (host_.markModifier()) {
    case BoardMarkModifier::alt: return m.option;
    case BoardMarkModifier::meta: return m.command;
    case BoardMarkModifier::altShift: return m.option && m.shift;
    }
    return m.option;
}

void BoardController::pointerPressed(QPointF point) {
    pressPoint_ = point;
    gestureChanged_ = false;
}

void BoardController::pointerMoved(QPointF point, const BoardModifiers& modifiers) {
    if (!pressPoint_ || !gestureAttached()) return;
    if (!gestureChanged_) {
        const QPointF d = point - *pressPoint_;
        const double distance = std::hypot(d.x(), d.y());
        if (distance < std::max(minimumDragDistance(), kClickTolerance)) return;
        gestureChanged_ = true;
    }
    runChangeHandler(*pressPoint_, point, modifiers);
}

void BoardController::pointerReleased(QPointF point, const BoardModifiers& modifiers) {
    if (!pressPoint_) return;
    const QPointF start = *pressPoint_;
    pressPoint_.reset();
    if (!gestureAttached()) return;
    runEndHandler(start, point, modifiers);
}

void BoardController::runChangeHandler(QPointF start, QPointF current, const BoardModifiers& modifiers) {
    const bool setup = host_.isPositionSetupMode();
    if (state_.mouseArrowStartSquare && !setup) return;
    if (host_.planModeEnabled()) return;
    if (state_.pieceComparisonMode) return;
    if (state_.pieceOptionActive) tools_->clearPieceOptionMode(QStringLiteral("drag-changed"));
    if (markKeyHeld(modifiers)) return;
    const GameViewModel::DragPoint p{current.x(), current.y()};
    if (setup && state_.paletteDragPiece) {
        game_.setDraggingPiece(state_.paletteDragPiece);
        game_.setDragLocation(p);
        emit changed();
        return;
    }
    if (game_.draggingFrom()) {
        game_.setDragLocation(p);
        return;
    }
    const auto from = hit(start);
    if (!from) {
        game_.setDragLocation(p);
        return;
    }
    game_.setIsBoardDragging(true);
    const auto piece = game_.board().piece(*from);
    if (!piece) return;
    game_.setDraggingFrom(*from);
    game_.setDraggingPiece(*piece);
    game_.setDragLocation(p);
}

void BoardController::clearDragState() {
    game_.setDraggingFrom(std::nullopt);
    game_.setDraggingPiece(std::nullopt);
    game_.setDragLocation(std::nullopt);
    game_.setIsBoardDragging(false);
}

void BoardController::runEndHandler(QPointF start, QPointF end, const BoardModifiers& modifiers) {
    struct Cleanup {
        BoardController* self;
        ~Cleanup() {
            self->clearDragState();
            emit self->changed();
        }
    } cleanup{this};

    const bool setup = host_.isPositionSetupMode();
    if (state_.pieceOptionActive) tools_->clearPieceOptionMode(QStringLiteral("drag-ended"));
    if (state_.mouseArrowStartSquare && !setup) {
        if (auto sq = hit(end)) completeMouseArrow(*sq);
        return;
    }
    if (state_.pieceComparisonMode) {
        if (auto sq = hit(end)) {
            switch (*state_.pieceComparisonMode) {
            case PieceComparisonMode::value: tools_->selectPieceForValueComparison(*sq); break;
            case PieceComparisonMode::location: tools_->selectPieceLocationComparisonSquare(*sq); break;
            case PieceComparisonMode::tacticalTension: tools_->selectTacticalTension(*sq); break;
            }
        }
        return;
    }
    if (host_.planModeEnabled() && !host_.planShowVariationsAsPlan()) return;
    if (setup && state_.paletteDragPiece) {
        const ChessPiece piece = *state_.paletteDragPiece;
        state_.paletteDragPiece.reset();
        if (auto sq = hit(end)) placeSetupPiece(piece, *sq);
        return;
    }
    const auto from = game_.draggingFrom();
    if (!from) {
        if (state_.pieceOptionActive) tools_->clearPieceOptionMode(QStringLiteral("board-click"));
        if (markKeyHeld(modifiers)) {
            const auto a = hit(start), b = hit(end);
            if (a && b) {
                const Color color = colorForModifiers(modifiers);
                if (*a == *b) game_.toggleUserSquare(*a, color);
                else game_.addUserArrow(*a, *b, color, 0);
                return;
            }
        }
        const auto sq = hit(end);
        if (!sq) return;
        if (setup && game_.selectedPalettePiece()) {
            const ChessPiece piece = *game_.selectedPalettePiece();
            game_.setBoardPiece(piece, *sq);
            game_.setSelectedPalettePiece(std::nullopt);
            return;
        }
        game_.selectSquare(*sq);
        return;
    }
    const ChessSquare f = *from;
    if (setup && end.x() > layout_.boardSize) {
        game_.setBoardPiece(std::nullopt, f);
        return;
    }
    const auto to = hit(end);
    if (!to) return;
    if (!setup) {
        if (game_.canCastle(f, *to)) {
            game_.makeMove(f, *to, std::nullopt, true);
        } else {
            game_.selectSquare(f);
            game_.selectSquare(*to);
        }
        return;
    }
    const auto piece = game_.board().piece(f);
    if (!piece) return;
    game_.setBoardPiece(std::nullopt, f);
    game_.setBoardPiece(*piece, *to);
}

void BoardController::completeMouseArrow(ChessSquare square) {
    if (!state_.mouseArrowStartSquare) return;
    const ChessSquare start = *state_.mouseArrowStartSquare;
    if (square != start) {
        const Color color = menuHighlightColor(state_.mouseArrowColorName).value_or(BoardNamedColor::green);
        game_.addUserArrow(start, square, color, 0);
    }
    state_.mouseArrowStartSquare.reset();
    emit changed();
}

// ---- set-up ----

bool BoardController::placeSetupPiece(const ChessPiece& piece, ChessSquare square) {
    if (!square.isOnBoard()) return false;
    const ChessPiece placed(piece.type, piece.color, false);
    if (!setupPlacementAllowed(game_.board(), placed, square)) return false;
    if (game_.board().piece(square) != placed) game_.setBoardPiece(placed, square);
    return true;
}

void BoardController::paletteTapped(const ChessPiece& piece) { game_.setSelectedPalettePiece(piece); }

void BoardController::paletteDragMoved(const ChessPiece& piece, QPointF boardPoint) {
    state_.paletteDragPiece = piece;
    game_.setDraggingPiece(piece);
    game_.setDragLocation(GameViewModel::DragPoint{boardPoint.x(), boardPoint.y()});
    emit changed();
}

void BoardController::paletteDragEnded(const ChessPiece& piece, QPointF boardPoint) {
    state_.paletteDragPiece.reset();
    game_.setDraggingPiece(std::nullopt);
    game_.setDragLocation(std::nullopt);
    if (auto sq = hit(boardPoint)) placeSetupPiece(piece, *sq);
    emit changed();
}

void BoardController::sideToMoveIndicatorClicked() {
    if (host_.isPositionSetupMode()) game_.toggleSideToMove();
}

bool BoardController::dropPayload(const std::vector<DropRepresentation>& representations, QPointF p) {
    if (!host_.isPositionSetupMode()) {
        VLOG_DEBUG(kUI, "[SETUP DROP] isSetup() returned false");
        return false;
    }
    const double size = layout_.boardSize;
    VLOG_DEBUG(kUI, QStringLiteral("[SETUP DROP] providers.count=%1, location=(%2, %3), boardSize=%4")
                        .arg(representations.size())
                        .arg(p.x(), 0, 'f', 1)
                        .arg(p.y(), 0, 'f', 1)
                        .arg(size, 0, 'f', 1));
    if (representations.empty() || !(size > 0)) {
        VLOG_DEBUG(kUI, "[SETUP DROP] No provider found");
        return false;
    }
    const QPointF clamped(std::max(0.0, std::min(size - 1, p.x())), std::max(0.0, std::min(size - 1, p.y())));
    const auto square = hit(clamped);
    if (!square) {
        VLOG_DEBUG(kUI, "[SETUP DROP] BoardHitTester missed");
        return false;
    }
    VLOG_DEBUG(kUI, QStringLiteral("[SETUP DROP] Hit square: ") + QString::fromStdString(square->notation()));
    // Decoded before the drop is accepted: a payload that names no piece is refused.
    const auto piece = decodeDroppedPiece(representations);
    VLOG_DEBUG(kUI, QStringLiteral("[SETUP DROP] loadPalettePiece completed, piece=") +
                        (piece ? QString::fromLatin1(rawValue(piece->type).data()) : QStringLiteral("nil")));
    if (!piece) return false;
    const bool placed = placeSetupPiece(*piece, *square);
    emit changed();
    return placed;
}

// ---- promotion ----

void BoardController::choosePromotion(PieceType type) { game_.choosePromotion(type); }
void BoardController::cancelPromotion() { game_.cancelPendingPromotion(); }

// ---- square menu ----

SquareMenuState BoardController::squareMenuState(ChessSquare square) const {
    SquareMenuState s;
    s.square = square;
    const ChessBoard& board = game_.board();
    const auto piece = board.piece(square);
    const bool live = host_.isLiveLichessGameInProgress();
    int pieces = 0;
    for (const auto& rank : board.squares())
        for (const auto& p : rank)
            if (p) ++pieces;
    s.isEnabled = piece && piece->color == board.currentPlayer();
    s.canComparePiece = piece && piece->type != PieceType::king && !live;
    s.canCompareLocationPiece = piece && !live;
    s.canShowLocationEvaluations = piece && !live && pieces < 8;
    s.hasMoveAnalysisChips = state_.pieceOptionActive && state_.pieceOptionKind == PieceOptionKind::moveAnalysis;
    s.hasLocationEvaluations = state_.pieceOptionActive && state_.pieceOptionKind == PieceOptionKind::locationEvaluations;
    s.canShowPassedPawnSquare = false;
    s.hasPassedPawnSquare = state_.passedPawnSquareOverlay.has_value();
    const auto important = host_.planImportantSquares();
    s.isImportantSquare = std::find(important.begin(), important.end(), square) != important.end();
    const auto descriptions = tools_->rightClickHighlightDescriptions();
    if (auto it = descriptions.find({square.file, square.rank}); it != descriptions.end()) s.highlightDescription = it->second;
    s.currentHighlightColor = tools_->currentHighlightColor(square);
    s.currentSquareIcons = tools_->currentSquareIcons(square);
    s.pendingArrowStartSquare = state_.mouseArrowStartSquare;
    s.pendingArrowColorName = state_.mouseArrowColorName;
    s.hasVisibleArrowsTouchingSquare = tools_->hasVisibleArrow(square);
    return s;
}

void BoardController::postMenuChoice(ChessSquare square, const QString& notification, const QVariantMap& userInfo) {
    QVariantMap info = userInfo;
    info.insert(QStringLiteral("boardId"), id_);
    NotificationCenter::defaultCenter().post(notification, QVariant::fromValue(square), info);
}

// ---- events ----

void BoardController::escape() {
    if (state_.pieceComparisonMode == PieceComparisonMode::value) tools_->clearPieceValueComparison(QStringLiteral("escape"));
    if (state_.pieceComparisonMode == PieceComparisonMode::location)
        tools_->clearPieceLocationComparison(QStringLiteral("escape"));
    if (state_.pieceComparisonMode == PieceComparisonMode::tacticalTension)
        tools_->clearTacticalTension(QStringLiteral("escape"));
}

void BoardController::appear() {
    if (shown_) return;
    shown_ = true;
    lastFEN_ = game_.board().toFEN();
    lastPly_ = game_.currentPly();
    lastBookCounter_ = game_.bookUpdateCounter();
    lastPlanMode_ = host_.planModeEnabled();
    tools_->handleBoardContentAppear();
}

void BoardController::disappear() {
    if (!shown_) return;
    shown_ = false;
    tools_->handleBoardContentDisappear();
}

void BoardController::refreshOpeningTreeBookMoveOverlays() { tools_->refreshOpeningTreeBookMoveOverlays(); }

std::optional<ChessSquare> BoardController::squareOf(const Notification& n) {
    if (n.object.metaType() != QMetaType::fromType<ChessSquare>()) return std::nullopt;
    const ChessSquare s = n.object.value<ChessSquare>();
    if (!s.isOnBoard()) return std::nullopt;
    return s;
}

void BoardController::positionStep() {
    if (state_.pieceOptionKind == PieceOptionKind::locationEvaluations)
        tools_->clearPieceOptionMode(QStringLiteral("fen-change"));
    tools_->clearPassedPawnSquareIfNeeded(QStringLiteral("fen-change"));
    if (state_.pieceComparisonMode == PieceComparisonMode::value)
        tools_->clearPieceValueComparison(QStringLiteral("fen-change"));
    if (state_.pieceComparisonMode == PieceComparisonMode::location)
        tools_->clearPieceLocationComparison(QStringLiteral("fen-change"));
    if (state_.pieceComparisonMode == PieceComparisonMode::tacticalTension) tools_->refreshTacticalTensions();
    refreshOpeningTreeBookMoveOverlays();
}

void BoardController::subscribe() {
    auto& center = NotificationCenter::defaultCenter();
    QStringList names{NotificationName::beginPieceValueComparison, NotificationName::cancelPieceValueComparison,
                      NotificationName::beginPieceLocationComparison, NotificationName::cancelPieceLocationComparison,
                      NotificationName::beginTacticalTension, NotificationName::cancelTacticalTension,
                      NotificationName::boardSetSquareHighlightColor, NotificationName::boardClearSquareHighlight,
                      NotificationName::boardSetSquareIcon, NotificationName::boardClearSquareIcon,
                      NotificationName::boardBeginMouseArrow, NotificationName::boardCompleteMouseArrow,
                      NotificationName::boardCancelMouseArrow, NotificationName::boardDeleteArrowsTouchingSquare,
                      NotificationName::planModeSelection, NotificationName::gameLoaded,
                      NotificationName::planToggleImportantSquare, NotificationName::planAddImportantSquaresByContacts};
    names += pieceOptionNames();
    for (const QString& name : names) center.addObserver(name, this, [this](const Notification& n) { handle(n); });

    connect(&game_, &GameViewModel::boardChanged, this, [this] {
        const std::string fen = game_.board().toFEN();
        if (fen != lastFEN_) {
            lastFEN_ = fen;
            positionStep();
        }
        emit changed();
    });
    connect(&game_, &GameViewModel::currentPlyChanged, this, [this] {
        if (game_.currentPly() == lastPly_) return;
        lastPly_ = game_.currentPly();
        tools_->handleCurrentPlyPlanChange();
        emit changed();
    });
    connect(&game_, &GameViewModel::bookUpdateCounterChanged, this, [this] {
        if (game_.bookUpdateCounter() == lastBookCounter_) return;
        lastBookCounter_ = game_.bookUpdateCounter();
        refreshOpeningTreeBookMoveOverlays();
    });
    for (auto signal : {&GameViewModel::selectedSquareChanged, &GameViewModel::possibleMovesChanged,
                        &GameViewModel::lastMoveChanged, &GameViewModel::pendingPromotionChanged,
                        &GameViewModel::arrowsChanged, &GameViewModel::squareHighlightsChanged,
                        &GameViewModel::squareIconsChanged, &GameViewModel::correspondingSquareAnnotationsChanged,
                        &GameViewModel::draggingFromChanged, &GameViewModel::draggingPieceChanged,
                        &GameViewModel::dragLocationChanged, &GameViewModel::selectedPalettePieceChanged})
        connect(&game_, signal, this, &BoardController::changed);

    connect(&host_, &BoardHost::changed, this, [this](const QString& name) {
        static const QSet<QString> chipSettings{
            QStringLiteral("showBestMoveArrows"), QStringLiteral("showBookMoveChips"),
            QStringLiteral("showWhiteBookMoveChips"), QStringLiteral("showBlackBookMoveChips"),
            QStringLiteral("ctgGamePercentageThreshold"), QStringLiteral("ctgPerformancePercentageThreshold"),
            QStringLiteral("ctgMinimumGameCount"), QStringLiteral("maxApprovedBookMoveChipsWhite"),
            QStringLiteral("maxApprovedBookMoveChipsBlack"), QStringLiteral("openingTreeUpdateCounter"),
            QStringLiteral("openingTreeOverlayIndexRevision"), QStringLiteral("openingTreeSubtreeNodeCounts")};
        static const QSet<QString> planSettings{
            QStringLiteral("planModeLookAhead"), QStringLiteral("planShowVariationsAsPlan"),
            QStringLiteral("planImportantSquaresModeEnabled"), QStringLiteral("planImportantSquares")};
        if (name == QLatin1String("planModeEnabled")) {
            const bool on = host_.planModeEnabled();
            if (on != lastPlanMode_) {
                lastPlanMode_ = on;
                tools_->handlePlanModeEnabledChanged(on);
            }
        } else if (name == QLatin1String("planShowRepertoireFlow")) {
            if (host_.planShowRepertoireFlow()) {
                if (host_.planModeEnabled()) tools_->capturePlanSnapshot();
                else host_.setPlanModeEnabled(true);
                host_.setPlanShowVariationsAsPlan(false);
            }
            tools_->syncPlanOverlaySnapshotTracks();
        } else if (name == QLatin1String("planRepertoireFlowShowAllPieces") ||
                   name == QLatin1String("repertoireFlowSnapshotTracks")) {
            if (host_.planShowRepertoireFlow()) tools_->syncPlanOverlaySnapshotTracks();
        } else if (planSettings.contains(name)) {
            tools_->syncPlanOverlaySnapshotTracks();
        } else if (chipSettings.contains(name)) {
            refreshOpeningTreeBookMoveOverlays();
        }
        emit changed();
    });
    if (analysis_)
        connect(analysis_, &BoardAnalysis::overlaysChanged, this, [this] {
            refreshOpeningTreeBookMoveOverlays();
            emit changed();
        });
}

bool BoardController::isShared(const Notification& n) const {
    // Edits of the game model or the application state: made once, by the board whose menu
    // posted them, or by the first board of that object when no board posted them.
    const QVariant origin = n.userInfo.value(QStringLiteral("boardId"));
    if (origin.isValid()) return origin.toString() == id_;
    const bool hostEdit = n.name == QLatin1String(NotificationName::planToggleImportantSquare) ||
                          n.name == QLatin1String(NotificationName::planAddImportantSquaresByContacts);
    return isLeaderOf(hostEdit ? static_cast<const void*>(&host_) : static_cast<const void*>(&game_), this);
}

void BoardController::handle(const Notification& n) {
    using namespace NotificationName;
    const auto square = squareOf(n);
    const QString& name = n.name;
    auto is = [&](const char* s) { return name == QLatin1String(s); };

    if (is(beginPieceValueComparison)) tools_->beginPieceValueComparison(square);
    else if (is(cancelPieceValueComparison)) tools_->clearPieceValueComparison(QStringLiteral("menu-cancel"));
    else if (is(beginPieceLocationComparison)) tools_->beginPieceLocationComparison(square);
    else if (is(cancelPieceLocationComparison)) tools_->clearPieceLocationComparison(QStringLiteral("menu-cancel"));
    else if (is(beginTacticalTension)) tools_->beginTacticalTension();
    else if (is(cancelTacticalTension)) tools_->clearTacticalTension(QStringLiteral("menu-cancel"));
    else if (is("PieceOptionLegalMoves")) {
        if (square && !host_.planModeEnabled()) tools_->enterPieceOptionMode(*square);
    } else if (is("PieceOptionMoveAnalysis")) {
        if (square && !host_.planModeEnabled()) tools_->startMoveAnalysis(*square);
    } else if (is("PieceOptionClearMoveAnalysis")) {
        if (state_.pieceOptionKind == PieceOptionKind::moveAnalysis)
            tools_->clearPieceOptionMode(QStringLiteral("menu-clear-move-analysis"));
    } else if (is("PieceOptionLocationEvaluations")) {
        if (!square || host_.planModeEnabled()) return;
        const QVariant side = n.userInfo.value(QStringLiteral("sideToMove"));
        std::optional<ChessColor> color;
        if (side.typeId() == QMetaType::QString) color = parseChessColor(side.toString().toStdString());
        tools_->startLocationEvaluations(*square, color.value_or(game_.board().currentPlayer()));
    } else if (is("PieceOptionClearLocationEvaluations")) {
        if (state_.pieceOptionKind == PieceOptionKind::locationEvaluations)
            tools_->clearPieceOptionMode(QStringLiteral("menu-clear"));
    } else if (is("PieceOptionPassedPawnSquare")) {
        if (square && !host_.planModeEnabled()) tools_->startPassedPawnSquare(*square);
    } else if (is("PieceOptionClearPassedPawnSquare")) {
        tools_->clearPassedPawnSquareIfNeeded(QStringLiteral("menu-clear"));
    } else if (is(boardSetSquareHighlightColor)) {
        const QVariant c = n.userInfo.value(QStringLiteral("color"));
        if (!square || c.typeId() != QMetaType::QString || !isShared(n)) return;
        const auto color = menuHighlightColor(c.toString());
        if (!color) return;
        game_.upsertSquareHighlight(*square, *color, game_.editableSquarePly(*square));
        game_.updateCurrentAnnotations();
    } else if (is(boardClearSquareHighlight)) {
        if (!square || !isShared(n)) return;
        game_.removeSquareHighlight(*square, game_.editableSquarePly(*square));
        game_.updateCurrentAnnotations();
    } else if (is(boardSetSquareIcon)) {
        const QVariant k = n.userInfo.value(QStringLiteral("kind"));
        if (!square || k.typeId() != QMetaType::QString || !isShared(n)) return;
        const auto kind = SquareIconAnnotation::kindFromRawValue(k.toString().toStdString());
        if (!kind) return;
        SquareIconAnnotation icon;
        icon.square = *square;
        icon.kind = *kind;
        if (*kind == SquareIconAnnotation::Kind::letters || *kind == SquareIconAnnotation::Kind::numbers) {
            const QVariant t = n.userInfo.value(QStringLiteral("text"));
            if (t.typeId() == QMetaType::QString) icon.text = normalizedIconText(t.toString());
        }
        game_.upsertSquareIcon(icon, game_.editableSquareIconPly(*square));
        game_.updateCurrentAnnotations();
    } else if (is(boardClearSquareIcon)) {
        if (!square || !isShared(n)) return;
        game_.removeSquareIcon(*square, std::nullopt, game_.editableSquareIconPly(*square));
        game_.updateCurrentAnnotations();
    } else if (is(boardBeginMouseArrow)) {
        const QVariant c = n.userInfo.value(QStringLiteral("color"));
        if (!square || c.typeId() != QMetaType::QString) return;
        state_.mouseArrowStartSquare = *square;
        state_.mouseArrowColorName = c.toString();
        emit changed();
    } else if (is(boardCompleteMouseArrow)) {
        if (!square) return;
        if (isShared(n)) completeMouseArrow(*square);
        else {
            state_.mouseArrowStartSquare.reset();
            emit changed();
        }
    } else if (is(boardCancelMouseArrow)) {
        state_.mouseArrowStartSquare.reset();
        emit changed();
    } else if (is(boardDeleteArrowsTouchingSquare)) {
        if (!square) return;
        if (isShared(n)) game_.removeVisibleArrows(*square);
        if (state_.mouseArrowStartSquare == *square) state_.mouseArrowStartSquare.reset();
        emit changed();
    } else if (is(planModeSelection)) {
        tools_->handlePlanSelection(n.userInfo);
    } else if (is(gameLoaded)) {
        tools_->handleGameLoadedPlanChange();
    } else if (is(planToggleImportantSquare)) {
        if (square && isShared(n)) tools_->handlePlanToggleImportantSquare(*square);
    } else if (is(planAddImportantSquaresByContacts)) {
        const QVariant v = n.userInfo.value(QStringLiteral("minimumContacts"));
        const int type = v.typeId();
        const bool isInt = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
                           type == QMetaType::ULongLong;
        if (isInt && isShared(n)) tools_->handlePlanAddImportantSquaresByContacts(v.toInt());
    }
    emit changed();
}

}  // namespace velmora
