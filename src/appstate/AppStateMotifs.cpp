// Progress of feature and batch jobs, the motif and strategic-signal overlays with the pinned
// corresponding squares, motif examples on the scratch board, motif references and research
// sources.
#include "appstate/AppStateInternal.h"
#include "chess/ChessBoard.h"
#include "game/GameViewModel.h"

namespace velmora {

// ---- progress records ------------------------------------------------------------------------------

void AppState::setFeatureAnalysisProgress(std::optional<FeatureAnalysisProgress> p) {
    publish(featureAnalysisProgress_, std::move(p), QStringLiteral("featureAnalysisProgress"));
}
void AppState::setFeatureAnalysisCancelRequested(bool v) {
    publish(featureAnalysisCancelRequested_, v, QStringLiteral("featureAnalysisCancelRequested"));
}
void AppState::setCurrentPositionFeatureAnalysisProgress(std::optional<CurrentPositionFeatureAnalysisProgress> p) {
    publish(currentPositionFeatureAnalysisProgress_, std::move(p), QStringLiteral("currentPositionFeatureAnalysisProgress"));
}
void AppState::setCurrentPositionFeatureSnapshot(std::optional<CurrentPositionFeatureSnapshot> s) {
    currentPositionFeatureSnapshot_ = std::move(s);
    emit propertyChanged(QStringLiteral("currentPositionFeatureSnapshot"));
}
void AppState::setBatchFeatureAnalysisProgress(std::optional<BatchFeatureAnalysisProgress> p) {
    publish(batchFeatureAnalysisProgress_, std::move(p), QStringLiteral("batchFeatureAnalysisProgress"));
}
void AppState::setBatchFeatureAnalysisCancelRequested(bool v) {
    publish(batchFeatureAnalysisCancelRequested_, v, QStringLiteral("batchFeatureAnalysisCancelRequested"));
}
void AppState::setBatchRepertoireAnalysisProgress(std::optional<BatchRepertoireAnalysisProgress> p) {
    publish(batchRepertoireAnalysisProgress_, std::move(p), QStringLiteral("batchRepertoireAnalysisProgress"));
}
void AppState::setBatchRepertoireAnalysisCancelRequested(bool v) {
    publish(batchRepertoireAnalysisCancelRequested_, v, QStringLiteral("batchRepertoireAnalysisCancelRequested"));
}
void AppState::setBatchAnalysisPuzzleExportProgress(std::optional<BatchAnalysisPuzzleExportProgress> p) {
    publish(batchAnalysisPuzzleExportProgress_, std::move(p), QStringLiteral("batchAnalysisPuzzleExportProgress"));
}
void AppState::setBatchAnalysisPuzzleExportCancelRequested(bool v) {
    publish(batchAnalysisPuzzleExportCancelRequested_, v, QStringLiteral("batchAnalysisPuzzleExportCancelRequested"));
}

bool AppState::canReturnToAnalyzedPosition() {
    if (!currentPositionFeatureSnapshot_) return false;
    const auto& snapshot = *currentPositionFeatureSnapshot_;
    const auto game = currentGame();
    if (!game || QString::fromStdString(game->id.uuidString()) != snapshot.gameID) return false;
    GameViewModel& model = gameViewModel();
    if (model.isPlaybackLoading()) return false;
    const auto fen = model.navigationFEN(snapshot.ply, snapshot.variationID);
    if (!fen) return false;
    return OpeningTreeRanking::fensMatchIgnoringCounters(*fen, snapshot.fen.toStdString());
}

void AppState::clearCurrentPositionFeatures() {
    setCurrentPositionFeatureAnalysisProgress(std::nullopt);
    setCurrentPositionFeatureSnapshot(std::nullopt);
    setSelectedStrategicSignalOverlay(std::nullopt);
    setSelectedCurrentPositionMotifOverlay(std::nullopt);
    publish(pinnedCorrespondingSquaresHighlight_, std::optional<PinnedCorrespondingSquaresHighlight>(),
            QStringLiteral("pinnedCorrespondingSquaresHighlight"));
    setSelectedCurrentPositionMotifDetail(std::nullopt);
    setPinnedCurrentPositionMotifRawValue(std::nullopt);
}

// ---- motif overlays --------------------------------------------------------------------------------

void AppState::setSelectedMotifInstanceID(std::optional<Uuid> id) {
    publish(selectedMotifInstanceID_, id, QStringLiteral("selectedMotifInstanceID"));
}

void AppState::setSelectedMotifReferenceItemID(std::optional<MotifCatalogItemID> item) {
    if (!publish(selectedMotifReferenceItemID_, std::move(item), QStringLiteral("selectedMotifReferenceItemID"))) return;
    // The motif follows the item: a motif item's motif, nothing for a topic or no item.
    std::optional<MotifName> wanted = selectedMotifReferenceItemID_ ? selectedMotifReferenceItemID_->motifName() : std::nullopt;
    if (selectedMotifReferenceMotif_ != wanted) setSelectedMotifReferenceMotif(wanted);
}

void AppState::setSelectedMotifReferenceMotif(std::optional<MotifName> motif) {
    if (!publish(selectedMotifReferenceMotif_, std::move(motif), QStringLiteral("selectedMotifReferenceMotif"))) return;
    if (selectedMotifReferenceMotif_) {
        const auto item = MotifCatalogItemID::motif(*selectedMotifReferenceMotif_);
        if (selectedMotifReferenceItemID_ != item) setSelectedMotifReferenceItemID(item);
    } else if (selectedMotifReferenceItemID_ && selectedMotifReferenceItemID_->kind == MotifCatalogItemID::Kind::motif) {
        // A study topic stays selected; a motif item goes with its motif.
        setSelectedMotifReferenceItemID(std::nullopt);
    }
}

void AppState::setSelectedStrategicSignalOverlay(std::optional<StrategicSignalOverlaySelection> s) {
    publish(selectedStrategicSignalOverlay_, std::move(s), QStringLiteral("selectedStrategicSignalOverlay"));
}

void AppState::setSelectedCurrentPositionMotifOverlay(std::optional<CurrentPositionMotifOverlaySelection> s) {
    publish(selectedCurrentPositionMotifOverlay_, std::move(s), QStringLiteral("selectedCurrentPositionMotifOverlay"));
}

void AppState::setSelectedCurrentPositionMotifDetail(std::optional<MotifInstance> detail) {
    selectedCurrentPositionMotifDetail_ = std::move(detail);
    emit propertyChanged(QStringLiteral("selectedCurrentPositionMotifDetail"));
}

namespace {
const QString kCorrespondingSquares = QStringLiteral("Corresponding Squares");
}

bool AppState::correspondingSquaresHighlightIsPinned() const {
    if (!pinnedCorrespondingSquaresHighlight_) return false;
    const auto game = currentGame();
    return game && game->id == pinnedCorrespondingSquaresHighlight_->gameID;
}

void AppState::pinCorrespondingSquaresHighlight(const CurrentPositionMotifOverlaySelection& selection) {
    if (selection.title != kCorrespondingSquares) return;
    const auto game = currentGame();
    if (!game) return;
    publish(pinnedCorrespondingSquaresHighlight_,
            std::optional<PinnedCorrespondingSquaresHighlight>(PinnedCorrespondingSquaresHighlight{game->id, selection}),
            QStringLiteral("pinnedCorrespondingSquaresHighlight"));
    if (selectedCurrentPositionMotifOverlay_ == selection) setSelectedCurrentPositionMotifOverlay(std::nullopt);
    setShowSelectedMotifOverlay(true);
}

void AppState::unpinCorrespondingSquaresHighlight() {
    if (correspondingSquaresHighlightIsPinned() && !selectedCurrentPositionMotifOverlay_)
        setSelectedCurrentPositionMotifOverlay(pinnedCorrespondingSquaresHighlight_->selection);
    publish(pinnedCorrespondingSquaresHighlight_, std::optional<PinnedCorrespondingSquaresHighlight>(),
            QStringLiteral("pinnedCorrespondingSquaresHighlight"));
}

std::vector<CurrentPositionMotifOverlaySelection> AppState::currentPositionMotifOverlays(const QString& fen, int ply,
                                                                                        const std::optional<Uuid>& gameID) const {
    if (!showSelectedMotifOverlay()) return {};
    const bool pinned = pinnedCorrespondingSquaresHighlight_ && gameID && *gameID == pinnedCorrespondingSquaresHighlight_->gameID;
    const bool selected = selectedCurrentPositionMotifOverlay_ && selectedCurrentPositionMotifOverlay_->positionPly == ply &&
                          OpeningTreeRanking::fensMatchIgnoringCounters(
                              selectedCurrentPositionMotifOverlay_->positionFEN.toStdString(), fen.toStdString());
    std::vector<CurrentPositionMotifOverlaySelection> out;
    if (selected && !(pinned && selectedCurrentPositionMotifOverlay_->title == kCorrespondingSquares))
        out.push_back(*selectedCurrentPositionMotifOverlay_);
    if (pinned) out.push_back(pinnedCorrespondingSquaresHighlight_->selection);
    return out;
}

// ---- motif examples ------------------------------------------------------------------------------------

bool AppState::canPreviewMotifExample() const { return !trainingIsActive_ && !isEngineGameBusy() && !isPositionSetupMode(); }

void AppState::previewMotifExample(const MotifExample& example) {
    ChessBoard check(example.fen.toStdString());  // throws before anything changes
    (void)check;
    if (!canPreviewMotifExample()) return;
    GameViewModel& model = gameViewModel();
    if (!motifExampleScratchBackup_) {
        MotifExampleScratchBackup backup;
        backup.game = scratchGame_;
        if (boardDisplayMode_ == BoardDisplayMode::scratch) {
            backup.ply = model.currentPly();
            backup.variations = model.variations();
            backup.activeVariationID = model.activeVariationId();
        } else {
            backup.ply = scratchCurrentPly_;
        }
        motifExampleScratchBackup_ = std::move(backup);
        emit propertyChanged(QStringLiteral("motifExampleScratchBackup"));
        setPreviousScratchGame(scratchGame_);
    }
    setBoardDisplayMode(BoardDisplayMode::scratch);
    if (const auto& annotation = model.currentAnnotationTask()) annotation->store(true);
    model.setCurrentAnnotationTask(nullptr);
    model.startNewGame(QStringLiteral("Player 1"), QStringLiteral("Player 2"));
    clearCurrentPositionFeatures();
    setSelectedMotifInstanceID(std::nullopt);
    const QString name = motifDisplayName(example.motif);
    ChessGame headers;
    headers.white = "White";
    headers.black = "Black";
    headers.event = (QStringLiteral("Motif Example: ") + name).toStdString();
    setScratchLine(example.fen, {}, example.fen, headers, std::nullopt, std::nullopt);
    const QString comment = QStringLiteral("Illustrative example: ") + name + QStringLiteral(". ") + example.explanation;
    model.setIntroComment(comment.toStdString(), true);
    setSelectedMotifReferenceMotif(example.motif);
    setSelectedStrategicSignalOverlay(std::nullopt);
    CurrentPositionMotifOverlaySelection overlay;
    overlay.positionPly = 0;
    overlay.positionFEN = example.fen;
    overlay.motif = example.motif;
    overlay.title = QStringLiteral("Example: ") + name;
    overlay.keySquares = example.keySquares;
    setSelectedCurrentPositionMotifOverlay(overlay);
    setShowSelectedMotifOverlay(true);
}

void AppState::restoreScratchBeforeMotifExample() {
    if (!canPreviewMotifExample() || !motifExampleScratchBackup_) return;
    const MotifExampleScratchBackup backup = *motifExampleScratchBackup_;
    setBoardDisplayMode(BoardDisplayMode::scratch);
    clearCurrentPositionFeatures();
    GameViewModel& model = gameViewModel();
    model.startNewGame(QStringLiteral("Player 1"), QStringLiteral("Player 2"));
    setScratchGame(backup.game);
    // The variation lines come back from the game's PGN text, the line being followed by its id.
    model.loadForPlayback(backup.game);
    model.exitPlaybackMode();
    if (backup.variations && backup.activeVariationID) {
        for (const auto& line : model.variations())
            if (line.id == *backup.activeVariationID) model.setActiveVariation(line);
    }
    model.jumpTo(backup.ply);
    setScratchCurrentPly(model.currentPly());
    motifExampleScratchBackup_.reset();
    emit propertyChanged(QStringLiteral("motifExampleScratchBackup"));
}

// ---- references and research ---------------------------------------------------------------------------

void AppState::openMotifReference(const MotifCatalogItemID& item) {
    setSelectedMotifInstanceID(std::nullopt);
    setSelectedCurrentPositionMotifDetail(std::nullopt);
    setSelectedMotifReferenceItemID(item);
    postShowPane(QStringLiteral("motifDetail"));
}

void AppState::openResearchSource(const ResearchSource& source, ResearchDestination destination) {
    if (!ResearchDestinations::forURL(source.url)) return;  // only http and https addresses open
    switch (destination) {
    case ResearchDestination::browser:
        setBrowserPendingNavigateBookmarkID(std::nullopt);
        if (browserWebStore_) browserWebStore_->load(source.url);
        postShowPane(QStringLiteral("browser"));
        break;
    case ResearchDestination::pdf:
        if (auto reader = pdfViewModel_.lock()) {
            setPendingPDFOpen(std::nullopt, std::nullopt);
            reader->load(source.url, std::nullopt);
        } else {
            setPendingPDFOpen(source.url, std::nullopt);
        }
        postShowPane(QStringLiteral("pdfChessbook"));
        break;
    case ResearchDestination::video:
        if (videoPlayer_) videoPlayer_->load(source.url);
        postShowPane(QStringLiteral("video"));
        break;
    }
}

}  // namespace velmora
