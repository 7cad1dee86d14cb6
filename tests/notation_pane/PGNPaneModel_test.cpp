#include "notation/pane/PGNPaneModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "game/InMemoryGameHosts.h"
#include "PaneFixture.h"
#include "notation/NotationLinks.h"
#include "notation/PGNPaneScanners.h"
#include "pgn/PGNPlayback.h"
#include "platform/AtomicFile.h"

using namespace velmora;
using namespace velmora::notation;

using namespace velmora::notation::testing;

namespace {

// The game model reads variations on the thread pool; let those reads end before the process does.
struct WaitForPool : ::testing::Environment {
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }
};
const auto* kWaitForPool = ::testing::AddGlobalTestEnvironment(new WaitForPool);

const std::string kGame = "[Event \"t\"]\n[White \"White Player\"]\n[Black \"Black Player\"]\n\n1. e4 e5 2. Nf3 $1 Nc6 (2... d6 3. d4) 3. Bb5 *";

}  // namespace

TEST(PGNPaneModel, ATypedClosingBraceNeverEndsTheComment) {
    app();
    Pane pane(kGame);
    const auto before = PGNPlayback::moves(pane.pgn()).size();
    pane.services.editorAnswer = "a } 1. e4 { b";
    ASSERT_EQ(pane.model.handlePGNLink("cmt://edit?ply=2&var=nil&kind=post"), PGNPaneModel::LinkResult::handled);
    EXPECT_EQ(pane.services.editorTitles, (std::vector<std::string>{"Edit Comment"}));
    const std::string pgn = pane.pgn();
    EXPECT_NE(pgn.find("a ) 1. e4 ( b"), std::string::npos) << pgn;
    EXPECT_EQ(PGNPlayback::moves(pgn).size(), before) << pgn;
    EXPECT_EQ(PGNPaneScanners::parseMainlineCommentsByPly(pgn).at(2), (std::vector<std::string>{"a ) 1. e4 ( b"}));
}

TEST(PGNPaneModel, LinkDispatchTable) {
    app();
    Pane pane(kGame);
    struct Row {
        std::string link;
        PGNPaneModel::LinkResult want;
    } rows[] = {
        {"velmora://edit?ply=2", PGNPaneModel::LinkResult::systemAction},
        {"velmora://jump", PGNPaneModel::LinkResult::systemAction},
        {"nag://x?ply=1", PGNPaneModel::LinkResult::systemAction},
        {"varctl://toggle", PGNPaneModel::LinkResult::systemAction},
        {"https://example.org", PGNPaneModel::LinkResult::systemAction},
        {"velmora://jump?ply=3&ply=x&var=nil", PGNPaneModel::LinkResult::handled},
    };
    for (const auto& r : rows) EXPECT_EQ(pane.model.handlePGNLink(r.link), r.want) << r.link;
    EXPECT_EQ(pane.vm.currentPly(), 3);
    pane.model.handlePGNLink("velmora://jump?ply=3&ply=1&var=nil");
    EXPECT_EQ(pane.vm.currentPly(), 1);

    // a toggle twice leaves the fold set as it was
    const std::string toggle = "varctl://toggle?key=nogame/root/4/X";
    pane.model.handlePGNLink(toggle);
    EXPECT_EQ(pane.model.expandedVarKeys().size(), 1u);
    pane.model.handlePGNLink(toggle);
    EXPECT_TRUE(pane.model.expandedVarKeys().empty());

    // an unknown line id is remembered, the board still jumps
    pane.model.handlePGNLink("velmora://jump?ply=2&var=NOT-A-LINE");
    EXPECT_EQ(pane.model.transientSelectedVarKey(), "NOT-A-LINE");
    EXPECT_EQ(pane.vm.currentPly(), 2);
}

TEST(PGNPaneModel, JumpIntoVariationUnfoldsItsPath) {
    app();
    Pane pane(kGame);
    ASSERT_FALSE(pane.vm.variations().empty());
    const auto line = pane.vm.variations().front();
    pane.model.handlePGNLink(PGNLinkBuilder::jumpLink(line.startPly, line.id, std::nullopt));
    EXPECT_EQ(pane.vm.activeVariationId(), line.id);
    EXPECT_EQ(pane.model.expandedVarKeys().size(), 1u);
    const auto rendered = pane.model.render();
    EXPECT_NE(rendered.text.plainText().find("\u25BE"), std::string::npos);
}

TEST(PGNPaneModel, RemoveSymbolRemovesThatNAG) {
    app();
    Pane pane("[Event \"t\"]\n\n1. e4 $1 $14 e5 *");
    pane.services.alertAnswers = {1};
    EXPECT_EQ(pane.model.handlePGNLink("nag://14?ply=1"), PGNPaneModel::LinkResult::handled);
    ASSERT_EQ(pane.services.alerts.size(), 1u);
    EXPECT_EQ(pane.services.alerts[0].rfind("NAG $14|", 0), 0u);
    EXPECT_EQ(PGNPaneScanners::parseMainlineNAGsByPly(pane.pgn()), (NAGsByPly{{1, {1}}})) << pane.pgn();
    // "OK" removes nothing
    pane.services.alertAnswers = {0};
    pane.model.handlePGNLink("nag://1?ply=1");
    EXPECT_EQ(PGNPaneScanners::parseMainlineNAGsByPly(pane.pgn()), (NAGsByPly{{1, {1}}}));
}

TEST(PGNPaneModel, CommandsStepAndTruncate) {
    app();
    Pane pane(kGame);
    pane.model.handleChessGameChanged("lastMove");
    EXPECT_EQ(pane.vm.currentPly(), 5);
    pane.model.handleChessGameChanged("firstMove");
    pane.model.handleChessGameChanged("nextMove");
    pane.model.handleChessGameChanged("nextMove");
    EXPECT_EQ(pane.vm.currentPly(), 2);
    pane.services.alertAnswers = {1};  // Cancel
    pane.model.handleChessGameChanged("truncateAfterCurrent");
    EXPECT_EQ(pane.services.alerts.back(),
              "Delete moves after current?|This will remove all mainline moves after ply 2. You can undo this via Edit \u2192 Undo or Cmd\u2013Z.");
    pane.model.handleChessGameChanged("unknownAction");
    EXPECT_EQ(pane.vm.currentPly(), 2);
}

TEST(PGNPaneModel, FailedSaveShowsAnAlertAndKeepsTheFile) {
    app();
    Pane pane(kGame);
    QTemporaryDir dir;
    const QString target = dir.filePath("game.pgn");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old content");
    }
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    pane.services.panelAnswer = target.toStdString();
    pane.model.handleSaveGameAs();
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (::geteuid() != 0) {  // root writes anywhere
        ASSERT_EQ(pane.services.alerts.size(), 1u);
        EXPECT_EQ(pane.services.alerts[0].rfind("Save Failed|", 0), 0u);
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "old content");
        EXPECT_FALSE(pane.model.statusMessage());
    }
    // a folder that does not exist fails the same way
    pane.services.alerts.clear();
    pane.services.panelAnswer = dir.filePath("missing/sub/game.pgn").toStdString();
    pane.model.handleExportPGN();
    ASSERT_EQ(pane.services.alerts.size(), 1u);
    EXPECT_EQ(pane.services.alerts[0].rfind("Export Failed|", 0), 0u);
    EXPECT_EQ(pane.services.panelNames.back().find('/'), std::string::npos);
}

TEST(PGNPaneModel, SaveAndExportSucceed) {
    app();
    Pane pane(kGame);
    QTemporaryDir dir;
    pane.services.panelAnswer = dir.filePath("out.pgn").toStdString();
    pane.model.handleSaveGameAs();
    EXPECT_EQ(pane.model.statusMessage(), "Game saved");
    EXPECT_EQ(pane.services.panelNames.back(), "White_Player_vs_Black_Player.pgn");
    QFile f(dir.filePath("out.pgn"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_NE(f.readAll().indexOf("3. Bb5"), -1);
    pane.services.panelAnswer = dir.filePath("out.html").toStdString();
    pane.model.handleSaveGameAsHTML();
    EXPECT_EQ(pane.model.statusMessage(), "HTML exported");
    EXPECT_EQ(pane.services.panelNames.back(), "White_Player_vs_Black_Player.html");
}

TEST(PGNPaneModel, PrintingCommitsTheMarksFirst) {
    app();
    Pane pane(kGame);
    pane.vm.jumpTo(1);
    pane.vm.toggleNAG(3, 1);
    const auto game = pane.model.gameToPrint();
    ASSERT_TRUE(game);
    EXPECT_EQ(PGNPaneScanners::parseMainlineNAGsByPly(game->pgn).count(1), 1u) << game->pgn;
    pane.app.active.reset();
    EXPECT_FALSE(pane.model.gameToPrint());
    EXPECT_EQ(pane.services.alerts.back(), "No Game to Print|There is no active game to print.");
}

TEST(PGNPaneModel, RenderedTextCarriesTheResultAndTokens) {
    app();
    Pane pane(kGame);
    pane.vm.jumpTo(3);
    const auto r = pane.model.render();
    EXPECT_TRUE(r.gameLayout);
    EXPECT_EQ(r.text.plainText().substr(r.text.plainText().size() - 3), "  *");
    EXPECT_EQ(r.commentScrollLink, "cmt://edit?ply=3&var=nil&kind=post");
    EXPECT_NE(r.scrollToken.find("active|"), std::string::npos);
    EXPECT_NE(r.scrollToken.find("|3|mainline|none|"), std::string::npos);
    const auto hl = r.text.firstHighlighted();
    ASSERT_TRUE(hl);
    EXPECT_EQ(r.text.runs[*hl].text, "Nf3");
}
