// Motif overlays and the pinned corresponding squares, motif examples on the scratch board,
// research sources (web addresses only), explain mode and the help guide, progress records.
#include "AppStateTestSupport.h"
#include "game/GameViewModel.h"

using namespace velmora;
using namespace velmora::testing;

namespace {

const char* const kStartFEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

CurrentPositionMotifOverlaySelection overlay(const QString& title, int ply = 0, const QString& fen = QString::fromLatin1(kStartFEN)) {
    CurrentPositionMotifOverlaySelection s;
    s.positionPly = ply;
    s.positionFEN = fen;
    s.motif = QStringLiteral("correspondingSquares");
    s.title = title;
    s.keySquares = {QStringLiteral("e4")};
    return s;
}

}  // namespace

TEST(MotifOverlays, APinStaysWithItsGameAcrossPlies) {
    StoreHarness h;
    AppState& state = h.make();
    const auto squares = overlay(QStringLiteral("Corresponding Squares"));
    state.pinCorrespondingSquaresHighlight(overlay(QStringLiteral("corresponding squares")));
    EXPECT_FALSE(state.pinnedCorrespondingSquaresHighlight()) << "the title must match exactly";

    state.setShowSelectedMotifOverlay(false);
    state.setSelectedCurrentPositionMotifOverlay(squares);
    state.pinCorrespondingSquaresHighlight(squares);
    ASSERT_TRUE(state.correspondingSquaresHighlightIsPinned());
    EXPECT_FALSE(state.selectedCurrentPositionMotifOverlay()) << "drawn once, from the pin";
    EXPECT_TRUE(state.showSelectedMotifOverlay());

    const Uuid game = state.scratchGame().id;
    EXPECT_EQ(state.currentPositionMotifOverlays("8/8/8/8/8/8/8/8 w - - 0 1", 9, game).size(), 1u) << "any ply of its game";
    EXPECT_TRUE(state.currentPositionMotifOverlays(kStartFEN, 0, Uuid::random()).empty());
    EXPECT_TRUE(state.currentPositionMotifOverlays(kStartFEN, 0, std::nullopt).empty());
    state.setShowSelectedMotifOverlay(false);
    EXPECT_TRUE(state.currentPositionMotifOverlays(kStartFEN, 0, game).empty());
    state.setShowSelectedMotifOverlay(true);

    // Unpinning with nothing else selected leaves the squares on their own position.
    state.unpinCorrespondingSquaresHighlight();
    EXPECT_FALSE(state.pinnedCorrespondingSquaresHighlight());
    EXPECT_EQ(state.selectedCurrentPositionMotifOverlay(), squares);
}

TEST(MotifOverlays, ASelectedOverlayMatchesItsPlyAndPositionIgnoringCounters) {
    StoreHarness h;
    AppState& state = h.make();
    state.setSelectedCurrentPositionMotifOverlay(overlay(QStringLiteral("Fork"), 4));
    EXPECT_EQ(state.currentPositionMotifOverlays("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 7 30", 4, std::nullopt).size(), 1u);
    EXPECT_TRUE(state.currentPositionMotifOverlays(kStartFEN, 5, std::nullopt).empty());

    // Unpinning while another overlay is selected keeps it and drops the pinned squares.
    state.pinCorrespondingSquaresHighlight(overlay(QStringLiteral("Corresponding Squares")));
    state.unpinCorrespondingSquaresHighlight();
    EXPECT_EQ(state.selectedCurrentPositionMotifOverlay()->title, QStringLiteral("Fork"));
}

TEST(MotifOverlays, TheReferenceItemAndMotifStayInStep) {
    StoreHarness h;
    AppState& state = h.make();
    state.setSelectedMotifReferenceItemID(MotifCatalogItemID::topic(QStringLiteral("endgames")));
    EXPECT_FALSE(state.selectedMotifReferenceMotif());
    state.setSelectedMotifReferenceMotif(std::nullopt);
    EXPECT_EQ(state.selectedMotifReferenceItemID(), MotifCatalogItemID::topic(QStringLiteral("endgames"))) << "a topic stays";
    state.setSelectedMotifReferenceMotif(QStringLiteral("knightFork"));
    EXPECT_EQ(state.selectedMotifReferenceItemID(), MotifCatalogItemID::motif(QStringLiteral("knightFork")));
    state.setSelectedMotifReferenceMotif(std::nullopt);
    EXPECT_FALSE(state.selectedMotifReferenceItemID());

    NotificationRecorder shown(NotificationName::workspaceShowPane);
    state.setSelectedMotifInstanceID(Uuid::random());
    state.openMotifReference(MotifCatalogItemID::motif(QStringLiteral("pin")));
    EXPECT_FALSE(state.selectedMotifInstanceID());
    EXPECT_EQ(state.selectedMotifReferenceMotif(), QStringLiteral("pin"));
    EXPECT_EQ(shown.posted.back().object.toMap().value("paneId").toString(), QStringLiteral("motifDetail"));
}

TEST(MotifOverlays, ClearingTheCurrentPositionFeaturesLeavesTheOtherSelections) {
    StoreHarness h;
    AppState& state = h.make();
    state.setPersistCurrentPositionFeatureHighlight(true);
    state.setPinnedCurrentPositionMotifRawValue(QStringLiteral("fork"));
    state.setSelectedMotifInstanceID(Uuid::random());
    state.setSelectedCurrentPositionMotifOverlay(overlay(QStringLiteral("Fork")));
    state.clearCurrentPositionFeatures();
    EXPECT_FALSE(state.selectedCurrentPositionMotifOverlay());
    EXPECT_FALSE(state.pinnedCurrentPositionMotifRawValue());
    EXPECT_TRUE(state.persistCurrentPositionFeatureHighlight());
    EXPECT_TRUE(state.selectedMotifInstanceID());
    EXPECT_FALSE(h.reread().contains(QStringLiteral("analysis_pinnedCurrentPositionMotifRawValue")));
}

TEST(MotifExamples, PreviewAndRestoreTheScratchBoard) {
    StoreHarness h;
    AppState& state = h.make();
    GameViewModel& model = state.gameViewModel();
    const ChessGame original = state.scratchGame();

    MotifExample bad{QStringLiteral("knightFork"), QStringLiteral("8/8/8 w - -"), {}, QStringLiteral("x")};
    EXPECT_THROW(state.previewMotifExample(bad), std::exception);
    EXPECT_FALSE(state.motifExampleScratchBackup()) << "an unreadable position changes nothing";

    MotifExample fork{QStringLiteral("knightFork"), QStringLiteral("4k3/8/8/3N4/8/8/8/4K3 w - - 0 1"), {QStringLiteral("c7")},
                      QStringLiteral("The knight attacks two pieces.")};
    state.previewMotifExample(fork);
    MotifExample second = fork;
    second.motif = QStringLiteral("pin");
    state.previewMotifExample(second);
    ASSERT_TRUE(state.motifExampleScratchBackup());
    EXPECT_EQ(state.motifExampleScratchBackup()->game.id, original.id) << "the first backup is kept";
    EXPECT_EQ(state.scratchGame().event, "Motif Example: Pin");
    EXPECT_NE(state.scratchGame().pgn.find("Illustrative example: Pin. The knight attacks two pieces."), std::string::npos);
    EXPECT_EQ(state.selectedCurrentPositionMotifOverlay()->title, QStringLiteral("Example: Pin"));
    EXPECT_EQ(state.selectedMotifReferenceMotif(), QStringLiteral("pin"));
    EXPECT_EQ(*model.navigationFEN(0, std::nullopt), fork.fen.toStdString());

    state.restoreScratchBeforeMotifExample();
    EXPECT_FALSE(state.motifExampleScratchBackup());
    EXPECT_EQ(state.scratchGame().id, original.id);
    EXPECT_FALSE(state.selectedCurrentPositionMotifOverlay());

    // Refused while a training session runs.
    state.setTrainingIsActive(true);
    state.previewMotifExample(fork);
    EXPECT_FALSE(state.motifExampleScratchBackup());
}

TEST(ResearchSources, OnlyWebAddressesOpen) {
    StoreHarness h;
    AppState& state = h.make();
    NotificationRecorder shown(NotificationName::workspaceShowPane);
    for (const char* url : {"file:///etc/passwd", "https:///nohost", "https://user:pw@example.org/a", "javascript:alert(1)",
                            "ftp://example.org/book.pdf"})
        state.openResearchSource({QStringLiteral("t"), QUrl(QString::fromLatin1(url)), {}, false}, ResearchDestination::browser);
    EXPECT_TRUE(shown.posted.empty());

    state.openResearchSource({"t", QUrl("https://example.org/book.pdf"), {}, false}, ResearchDestination::browser);
    EXPECT_TRUE(h.log.contains("browser:load:https://example.org/book.pdf")) << "the requested pane is used";
    state.openResearchSource({"t", QUrl("http://example.org/book.pdf"), {}, false}, ResearchDestination::pdf);
    EXPECT_EQ(state.pendingPDFOpenURL(), QUrl("http://example.org/book.pdf")) << "no reader yet: kept for the pane";
    auto reader = std::make_shared<FakeMedia>(h.log, "pdf");
    state.setPdfViewModel(reader);
    state.openResearchSource({"t", QUrl("https://example.org/b2.pdf"), {}, false}, ResearchDestination::pdf);
    EXPECT_FALSE(state.pendingPDFOpenURL());
    EXPECT_TRUE(h.log.contains("pdf:load:https://example.org/b2.pdf"));
    state.openResearchSource({"t", QUrl("https://youtu.be/x"), {}, false}, ResearchDestination::video);
    EXPECT_TRUE(h.log.contains("video:load:https://youtu.be/x"));
    QStringList panes;
    for (const auto& n : shown.posted) panes.push_back(n.object.toMap().value("paneId").toString());
    EXPECT_EQ(panes, (QStringList{"browser", "pdfChessbook", "pdfChessbook", "video"}));

    EXPECT_EQ(ResearchDestinations::forURL(QUrl("https://www.youtube.com/watch?v=1")), ResearchDestination::video);
    EXPECT_EQ(ResearchDestinations::forURL(QUrl("https://example.org/x.MP4")), ResearchDestination::video);
    EXPECT_EQ(ResearchDestinations::forURL(QUrl("https://example.org/")), ResearchDestination::browser);
}

TEST(ExplainMode, SwitchingOnShowsTheIntroductionOnce) {
    StoreHarness h;
    AppState& state = h.make();
    state.setExplainModeEnabled(true, ExplainActionSource::toolbar);
    ASSERT_TRUE(state.pendingExplainableAction());
    EXPECT_EQ(state.pendingExplainableAction()->content.actionID, QStringLiteral("explainMode:intro"));
    EXPECT_EQ(state.pendingExplainableAction()->source, ExplainActionSource::toolbar);
    EXPECT_EQ(h.reread().optBool(QStringLiteral("ui_explainModeEnabled")), true);
    state.confirmExplainableAction();
    EXPECT_FALSE(state.pendingExplainableAction());
    state.setExplainModeEnabled(true, ExplainActionSource::menu);
    EXPECT_FALSE(state.pendingExplainableAction()) << "already on";

    int flips = 0;
    state.performExplainable(QStringLiteral("command:flipBoard"), ExplainActionSource::toolbar, [&] { ++flips; });
    state.performExplainable(QStringLiteral("command:truncateAfterCurrent"), ExplainActionSource::menu, [&] { flips += 10; });
    EXPECT_EQ(flips, 0);
    EXPECT_EQ(state.pendingExplainableAction()->content.actionID, QStringLiteral("command:truncateAfterCurrent"));
    state.setIsExplainModeEnabled(false);
    EXPECT_TRUE(state.pendingExplainableAction()) << "switching off leaves the request";
    state.confirmExplainableAction();
    state.confirmExplainableAction();
    EXPECT_EQ(flips, 10);
    state.performExplainable(QStringLiteral("command:flipBoard"), ExplainActionSource::toolbar, [&] { ++flips; });
    EXPECT_EQ(flips, 11) << "off: the command runs at once";

    // A command that asks for a new request keeps it.
    state.setIsExplainModeEnabled(true);
    state.performExplainable("showPane:help", ExplainActionSource::helpMenu, [&] {
        state.performExplainable("togglePane:openingTree", ExplainActionSource::menu, [] {});
    });
    state.confirmExplainableAction();
    EXPECT_EQ(state.pendingExplainableAction()->content.actionID, QStringLiteral("togglePane:openingTree"));
}

TEST(ExplainMode, EveryGuideRequestIsANewNavigation) {
    StoreHarness h;
    AppState& state = h.make();
    NotificationRecorder shown(NotificationName::workspaceShowPane);
    state.openHelpGuide(std::nullopt, std::nullopt);
    EXPECT_EQ(state.helpGuideSearchQuery(), QString());
    EXPECT_FALSE(state.helpGuideSelectedAnchor());
    const Uuid first = state.helpGuideNavigationToken();
    state.openHelpGuide(QStringLiteral("board"), QStringLiteral("flip"));
    state.openHelpGuide(QStringLiteral("board"), QStringLiteral("flip"));
    EXPECT_NE(state.helpGuideNavigationToken(), first);
    ASSERT_EQ(shown.posted.size(), 3u);
    EXPECT_EQ(shown.posted[2].object.toMap(), (QVariantMap{{"paneId", "help"}}));
}

TEST(ProgressRecords, BatchRecordsDecodeStrictlyAndCompareEveryField) {
    BatchAnalysisPuzzleExportProgress p;
    p.totalGames = 4;
    p.currentGameName = QStringLiteral("Preparing analysis...");
    p.startedAt = p.lastUpdated = QDateTime(QDate(2025, 5, 1), QTime(10, 0), Qt::UTC);
    JSON j = p.toJSON();
    EXPECT_FALSE(j.contains("error")) << "optionals are written only when present";
    EXPECT_EQ(BatchAnalysisPuzzleExportProgress::fromJSON(j), p);
    JSON missing = j;
    missing.erase("gamesSkipped");
    EXPECT_THROW(BatchAnalysisPuzzleExportProgress::fromJSON(missing), DecodingError);
    JSON unknown = j;
    unknown["status"] = "paused";
    EXPECT_THROW(BatchAnalysisPuzzleExportProgress::fromJSON(unknown), DecodingError);
    auto later = p;
    later.lastUpdated = later.lastUpdated.addSecs(1);
    EXPECT_NE(later, p);

    FeatureAnalysisProgress f;
    f.gameID = "G";
    f.status = FeatureAnalysisProgress::Status::saving;
    f.depth = 18;
    f.startedAt = f.lastUpdated = p.startedAt;
    EXPECT_EQ(FeatureAnalysisProgress::fromJSON(f.toJSON()), f);
    EXPECT_EQ(CurrentPositionFeatureSnapshot::scratchGameID("8/8/8/8/8/8/8/K6k w - - 0 1"), "scratch:8-8-8-8-8-8-8-K6k_w_-_-");
}

TEST(ProgressRecords, ReturningToTheAnalyzedPosition) {
    StoreHarness h;
    AppState& state = h.make();
    EXPECT_FALSE(state.canReturnToAnalyzedPosition());
    CurrentPositionFeatureSnapshot snapshot;
    snapshot.gameID = QString::fromStdString(state.scratchGame().id.uuidString());
    snapshot.fen = QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 5 9");
    snapshot.ply = 0;
    state.setCurrentPositionFeatureSnapshot(snapshot);
    EXPECT_TRUE(state.canReturnToAnalyzedPosition()) << "move counters are ignored";
    snapshot.ply = 3;
    state.setCurrentPositionFeatureSnapshot(snapshot);
    EXPECT_FALSE(state.canReturnToAnalyzedPosition()) << "beyond the end of the line";
    snapshot.ply = 0;
    snapshot.variationID = Uuid::random();
    state.setCurrentPositionFeatureSnapshot(snapshot);
    EXPECT_FALSE(state.canReturnToAnalyzedPosition()) << "a line that is gone";
}
