#include "MainWindowTestSupport.h"

#include "ui/database/DatabaseWindow.h"
#include "ui/mainwindow/BoardStrip.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/workspace/AutoHiddenColumnHandles.h"
#include "ui/workspace/DockContainer.h"
#include "ui/workspace/PaneContentView.h"
#include "ui/workspace/PaneCard.h"
#include "ui/workspace/PaneStack.h"

#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::mainwindowtest;

namespace {

const std::string kGame =
    "[White \"W\"]\n[Black \"B\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *";

struct Window : Rig {
    std::unique_ptr<MainWindow> window;
    Window() {
        controller.reset(); // the window brings its own
        MainWindow::Options options;
        options.runStartupTask = false;
        options.withAnalysis = false;
        window = std::make_unique<MainWindow>(*app, *manager, *s.windows, options);
        window->resize(1200, 800);
        window->show();
        spin(5);
    }
    ~Window() { window.reset(); }
    void loadGame() {
        ChessGame g;
        g.white = "W";
        g.black = "B";
        g.pgn = kGame;
        app->setBoardDisplayMode(BoardDisplayMode::scratch);
        post(NotificationName::gameLoaded, QVariantMap{{"game", QVariant::fromValue(g)}, {"targetPly", 0}});
    }
    void key(QWidget* target, int key, Qt::KeyboardModifiers mods = {}) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(target, &press);
    }
};

TEST(ArrowKeys, StepUnlessTypingAndConsumeAtTheEnds) {
    Window w;
    w.loadGame();
    ASSERT_EQ(w.game().totalPly(), 6);
    QWidget other;
    auto* field = new QLineEdit(&other);
    auto* readOnly = new QTextEdit(&other);
    readOnly->setReadOnly(true);
    other.show();

    field->setFocus();
    spin();
    w.key(field, Qt::Key_Right);
    EXPECT_EQ(w.game().currentPly(), 0); // the caret moved, not the game

    readOnly->setFocus();
    spin();
    w.key(readOnly, Qt::Key_Right);
    EXPECT_EQ(w.game().currentPly(), 1);
    w.key(readOnly, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(w.game().currentPly(), 2);
    for (auto mod : {Qt::AltModifier, Qt::ControlModifier, Qt::MetaModifier}) {
        w.key(readOnly, Qt::Key_Right, mod);
        EXPECT_EQ(w.game().currentPly(), 2);
    }
    w.key(readOnly, Qt::Key_Up);
    EXPECT_EQ(w.game().currentPly(), 2);
    w.game().jumpTo(6);
    w.key(readOnly, Qt::Key_Right); // consumed at the end, nothing changes
    EXPECT_EQ(w.game().currentPly(), 6);
    w.game().jumpTo(0);
    w.key(readOnly, Qt::Key_Left);
    EXPECT_EQ(w.game().currentPly(), 0);
}

TEST(Toolbar, ButtonsFollowTheGameAndTheExplainGate) {
    Window w;
    w.loadGame();
    spin();
    QToolButton* first = w.window->toolbarButton("first");
    QToolButton* next = w.window->toolbarButton("next");
    ASSERT_TRUE(first && next);
    EXPECT_FALSE(first->isEnabled());
    next->click();
    EXPECT_EQ(w.game().currentPly(), 1);
    EXPECT_TRUE(first->isEnabled());

    // Explain mode: a gated command opens the explanation and runs only when confirmed.
    w.app->setExplainModeEnabled(true, ExplainActionSource::toolbar);
    w.app->setPendingExplainableAction(std::nullopt);
    EXPECT_TRUE(w.window->explainBanner()->isVisible());
    w.window->toolbarButton("flipBoard")->click();
    EXPECT_FALSE(w.app->isBoardFlipped());
    ASSERT_TRUE(w.app->pendingExplainableAction());
    w.window->toolbarButton("next")->click(); // navigation is not gated
    EXPECT_EQ(w.game().currentPly(), 2);
    w.app->confirmExplainableAction();
    EXPECT_TRUE(w.app->isBoardFlipped());
}

TEST(Sheets, FlagsOpenPlaceholdersAndClearOnClose) {
    Window w;
    w.app->setShowingEnginesManager(true);
    auto sheets = w.window->openSheets();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_TRUE(sheets.front()->findChildren<QLabel*>().back()->text().contains("not part of this build"));
    sheets.front()->reject();
    spin();
    EXPECT_FALSE(w.app->showingEnginesManager());
    // A window request is one-shot.
    w.app->setShowingGameWDLChart(true);
    EXPECT_FALSE(w.app->showingGameWDLChart());
    EXPECT_EQ(w.window->openSheets().size(), 1);
}

// The start-up request for the database window opens the real window, once: a second request
// raises the same window; closing it lets the next request make a new one.
TEST(DatabaseWindow, OpensOnceAsAWindowOfItsOwn) {
    Window w;
    QWidget* first = w.window->openDatabaseWindow();
    ASSERT_TRUE(qobject_cast<DatabaseWindow*>(first));
    EXPECT_TRUE(first->isWindow());
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(static_cast<DatabaseWindow*>(first)->isEmbeddedInPane());
    EXPECT_EQ(w.window->openDatabaseWindow(), first);
    QPointer<QWidget> closed = first;
    first->close();
    spin();
    EXPECT_TRUE(closed.isNull()) << "a closed window is gone, not hidden";
    QWidget* again = w.window->openDatabaseWindow();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isVisible());
    again->close();
    spin();
}

TEST(PaneCards, HidePostsOneCommandAndBoardStripFollowsSetup) {
    Window w;
    std::vector<Notification> posted;
    auto id = NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(NotificationName::workspaceHidePane), nullptr,
                                                              [&](const Notification& n) { posted.push_back(n); });
    auto* pgn = qobject_cast<workspace::PaneItemWidget*>(w.window->dock().stack(DockSlot::center)->itemWidget("pgn"));
    ASSERT_TRUE(pgn);
    EXPECT_EQ(pgn->card()->hideButton()->toolTip(), "Hide Game Pane");
    pgn->card()->hideButton()->click();
    NotificationCenter::defaultCenter().removeObserver(id);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].object.toMap(), (QVariantMap{{"paneId", "pgn"}}));
    EXPECT_TRUE(posted[0].userInfo.isEmpty());
    EXPECT_EQ(w.manager->activePaneId(), QString("pgn"));
    EXPECT_FALSE(w.manager->pane("pgn")->isVisible);

    auto* strip = w.window->findChild<BoardStrip*>();
    ASSERT_TRUE(strip);
    EXPECT_FALSE(strip->doneButton()->isVisible());
    w.post(NotificationName::chessGameChanged, QVariantMap{{"action", "setupPosition"}});
    EXPECT_TRUE(strip->setupBanner()->isVisible());
    EXPECT_TRUE(strip->doneButton()->isEnabled());
    w.game().clearBoard(true); // no kings: the position cannot be used
    EXPECT_FALSE(strip->doneButton()->isEnabled());
    EXPECT_TRUE(strip->cancelButton()->isEnabled());
    strip->cancelButton()->click();
    EXPECT_FALSE(w.app->isPositionSetupMode());
    EXPECT_EQ(w.game().board().toFEN(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}

TEST(PaneCards, DatabaseTitles) {
    Rig rig;
    PaneState db = pane("db", DockSlot::bottom, 1);
    db.kind = "database";
    db.title = "Database";
    EXPECT_EQ(databaseHeaderTitle(db, *rig.app), "Database");
    ChessDatabase chosen;
    chosen.name = "Club";
    rig.app->setSelectedDatabase(chosen, "db");
    EXPECT_EQ(databaseHeaderTitle(db, *rig.app), "Database: Club 0/0");
    rig.app->setDatabasePaneStats("db", DatabasePaneHeaderStats{"Club", 12, 340});
    EXPECT_EQ(databaseHeaderTitle(db, *rig.app), "Database: Club 12/340");
    PaneState other = pane("pgn", DockSlot::center, 0);
    other.title = "Game";
    EXPECT_EQ(databaseHeaderTitle(other, *rig.app), "Game");
}

TEST(HiddenColumnHandles, VisibilityTable) {
    using workspace::hiddenColumnHandles;
    struct Row {
        int count;
        bool right, tabs;
        double width;
        bool tabsHandle, rightHandle;
    };
    const Row rows[] = {
        {4, true, true, 1500, true, false}, {4, true, true, 1200, true, true}, {3, true, true, 1000, false, true},
        {2, true, true, 600, false, false}, {4, false, true, 900, true, false}, {3, true, false, 1276, false, false},
        {3, true, false, 1275, false, true},
    };
    for (const Row& r : rows) {
        const auto h = hiddenColumnHandles(r.count, r.right, r.tabs, r.width);
        EXPECT_EQ(h.tabs, r.tabsHandle) << r.count << " " << r.width;
        EXPECT_EQ(h.right, r.rightHandle) << r.count << " " << r.width;
    }
}

TEST(HiddenColumnHandles, NarrowClickShowsTheWidthWideClickReopens) {
    Window w;
    w.window->resize(1000, 700);
    w.app->setColumnCount(3);
    w.window->controller().paneCommands().showPane("chat");
    spin(5);
    w.window->dock().relayoutNow();
    auto* handles = w.window->dock().hiddenColumnHandles();
    ASSERT_TRUE(handles);
    if (!handles->rightHandle()->isVisibleTo(handles)) GTEST_SKIP() << "the dock shows the right column at this width";
    handles->rightHandle()->click();
    EXPECT_TRUE(handles->rightHint()->isVisibleTo(handles));
    EXPECT_EQ(handles->rightHint()->text(), QString::fromUtf8("Increase width to \u2265 1276 px"));
    EXPECT_EQ(w.app->columnCount(), 3);
}

} // namespace

namespace {

TEST(FileImporter, TheStoresRequestIsAnswered) {
    Window w;
    DialogSeams::setFileDialogHandler([](QFileDialog& d) -> std::optional<QStringList> {
        EXPECT_EQ(d.fileMode(), QFileDialog::ExistingFile);
        return QStringList{"/tmp/chosen.pgn"};
    });
    std::optional<AppState::FileImporterResult> result;
    w.app->fileImporterAllowedTypes = {"pgn"};
    w.app->fileImporterCompletion = [&](const AppState::FileImporterResult& r) { result = r; };
    w.app->setShowFileImporter(true);
    DialogSeams::setFileDialogHandler(nullptr);
    ASSERT_TRUE(result);
    ASSERT_TRUE(std::holds_alternative<QList<QUrl>>(*result));
    EXPECT_EQ(std::get<QList<QUrl>>(*result).value(0), QUrl::fromLocalFile("/tmp/chosen.pgn"));
    EXPECT_FALSE(w.app->showFileImporter());
    EXPECT_FALSE(w.app->fileImporterCompletion);
}

} // namespace
