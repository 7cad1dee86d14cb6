// Developer tool: pictures of the main window at 1600 x 1000 for looking at the program without a
// desktop. scripts/screenshots runs it under Xvfb with a private HOME. Each picture is one entry
// of the table in main(): a name and what to do before it is taken.
#include "app/MainWindowStartup.h"

#include "appstate/AppState.h"
#include "database/DatabaseService.h"
#include "game/GameViewModel.h"
#include "model/Color.h"
#include "panes/PaneManager.h"
#include "panes/WindowManager.h"
#include "platform/NotificationCenter.h"
#include "browser/DatabaseViewModel.h"
#include "ui/gamelist/ECOFilterSheet.h"
#include "ui/gamelist/GameListView.h"
#include "ui/gamelist/HeaderSearchView.h"
#include "ui/gamelist/MotifSheets.h"
#include "ui/gamelist/MotifToggleList.h"
#include "ui/analysis/AnalysisPaneView.h"
#include "ui/analysis/AnalysisSettingsWindow.h"
#include "ui/database/DatabaseWindow.h"
#include "ui/mainwindow/FileController.h"
#include "ui/workspace/DetachedPaneWindow.h"
#include "ui/workspace/PaneContentView.h"
#include "ui/workspace/Workspace.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <cstdio>
#include <functional>
#include <memory>

using namespace velmora;

namespace {

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool openDatabase(const QString& path, AppState& app) {
    bool done = false, ok = false;
    auto run = [&]() -> QCoro::Task<void> {
        auto open = FileController::openDatabase(path, app);
        ok = co_await std::move(open);
        done = true;
    };
    auto task = run();
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return ok;
}

struct Driver {
    MainWindowApplication& app;
    QString gamePath;
    GameViewModel& game() { return app.appState->gameViewModel(); }
    // Windows and models made for a picture, gone before the application.
    std::vector<std::unique_ptr<QObject>> kept{};
    template <class T> T* keep(std::unique_ptr<T> object) {
        T* raw = object.get();
        kept.push_back(std::move(object));
        return raw;
    }
};

QWidget* showAlone(QWidget* w, int width, int height) {
    w->resize(width, height);
    w->show();
    settle(400);
    return w;
}

struct Shot {
    const char* name;
    // Prepares the window; the returned widget is pictured (null: the whole screen).
    std::function<QWidget*(Driver&)> prepare;
};

} // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("Velmora");
    QApplication::setOrganizationName("Velmora");
    const QStringList args = QApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: velmora_screenshots OUTPUT_DIR GAME.pgn\n");
        return 2;
    }
    const QString outDir = args.at(1);
    QDir().mkpath(outDir);

    MainWindow::Options options;
    options.runStartupTask = false; // the onboarding sheet would cover the pictures
    auto app = createMainWindowApplication(options);
    MainWindow& window = *app->window;
    window.resize(1600, 1000);
    window.move(0, 0);
    window.show();
    settle(600);
    Driver driver{*app, args.at(2)};

    const std::vector<Shot> shots{
        {"01-factory-layout",
         [](Driver& d) -> QWidget* {
             if (!openDatabase(d.gamePath, *d.app.appState)) std::fprintf(stderr, "could not open %s\n", qPrintable(d.gamePath));
             // The longest game of the file (the most moves and annotations to look at).
             if (auto db = d.app.appState->workingDatabase()) {
                 std::optional<ChessGame> longest;
                 for (const ChessGame& g : DatabaseService::shared().games(*db))
                     if (!longest || g.pgn.size() > longest->pgn.size()) longest = g;
                 if (longest) d.app.appState->loadGameAsActive(*longest, *db);
             }
             settle(800);
             return d.app.window.get();
         }},
        {"02-game-middle-arrows-marks",
         [](Driver& d) -> QWidget* {
             GameViewModel& g = d.game();
             g.jumpTo(g.totalPly() / 2);
             g.addUserArrow(ChessSquare(4, 1), ChessSquare(4, 3), Color{21, 120, 27, 204});
             g.addUserArrow(ChessSquare(6, 0), ChessSquare(5, 2), Color{180, 30, 30, 204});
             g.addUserSquare(ChessSquare(3, 4), Color{21, 120, 27, 140});
             g.addUserSquare(ChessSquare(4, 4), Color{200, 160, 20, 140});
             settle(500);
             return d.app.window.get();
         }},
        {"03-position-setup",
         [](Driver& d) -> QWidget* {
             NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::chessGameChanged),
                                                      QVariantMap{{QStringLiteral("action"), QStringLiteral("setupPosition")}});
             settle(500);
             return d.app.window.get();
         }},
        {"04-detached-pane",
         [](Driver& d) -> QWidget* {
             d.app.appState->setIsPositionSetupMode(false);
             if (auto record = WindowManager::shared().detachPane(QStringLiteral("pgn"), *d.app.paneManager)) {
                 auto* detached = d.app.window->workspace().openDetachedWindow(record->id);
                 if (detached) {
                     detached->setGeometry(900, 160, 620, 700);
                     detached->raise();
                 }
             }
             settle(800);
             return nullptr;
         }},
        {"05-game-table",
         [](Driver& d) -> QWidget* {
             auto* vm = d.keep(std::make_unique<DatabaseViewModel>());
             if (auto db = d.app.appState->workingDatabase()) vm->loadGames(*db);
             QElapsedTimer t;
             t.start();
             while ((vm->hasPendingWork() || vm->isLoading()) && t.elapsed() < 20000) settle(50);
             auto* view = d.keep(std::make_unique<GameListView>());
             view->setViewModel(vm);
             view->setAppState(d.app.appState.get());
             if (vm->filteredRows().size() > 2) view->setSelectedRowIds({vm->filteredRows()[2].id});
             return showAlone(view, 1000, 420);
         }},
        {"06-eco-sheet",
         [](Driver& d) -> QWidget* {
             auto* sheet = d.keep(std::make_unique<ECOFilterSheet>(ECOFilterSheet::constant(QStringLiteral("C65, D40")), nullptr, nullptr));
             sheet->quickButton(QStringLiteral("Semi-Slav"))->click();
             sheet->section(0)->chip(4)->click();
             return showAlone(sheet, 560, 700);
         }},
        {"07-header-search",
         [](Driver& d) -> QWidget* {
             auto* form = d.keep(std::make_unique<HeaderSearchView>([](const QVariantMap&) {}));
             form->field(QStringLiteral("whiteName"))->setText(QStringLiteral("Carlsen, Magnus"));
             form->field(QStringLiteral("whiteEloMin"))->setText(QStringLiteral("2700"));
             form->field(QStringLiteral("ecoCodes"))->setText(QStringLiteral("C65,C67"));
             form->toggle(QStringLiteral("From date"))->setChecked(true);
             form->toggle(QStringLiteral("0-1"))->setChecked(false);
             return showAlone(form, 600, 700);
         }},
        {"08-motif-picker",
         [](Driver& d) -> QWidget* {
             using M = MotifInstance::Motif;
             auto* picker = d.keep(std::make_unique<MotifSelectionSheet>(std::set<M>{M::greekGift, M::iqpStructure, M::endgameRook}, nullptr));
             return showAlone(picker, picker->width(), picker->height());
         }},
        {"09-motif-filter",
         [](Driver& d) -> QWidget* {
             auto* filter = d.keep(std::make_unique<MotifFilterView>(nullptr));
             filter->list()->itemFor(MotifInstance::Motif::pin)->setCheckState(Qt::Checked);
             return showAlone(filter, filter->width(), filter->height());
         }},
        // The engine analysis pane with Stockfish (when installed) analysing the shown position.
        {"10-analysis-pane",
         [](Driver& d) -> QWidget* {
             d.game().jumpTo(d.game().totalPly() / 2);
             settle(300);
             if (auto* pane = d.app.window->findChild<analysispane::AnalysisPaneView*>()) {
                 pane->toggleAnalysis();
                 settle(4000);
             }
             return d.app.window.get();
         }},
        {"11-analysis-settings",
         [](Driver& d) -> QWidget* {
             auto* pane = d.app.window->findChild<analysispane::AnalysisPaneView*>();
             if (!pane) return d.app.window.get();
             pane->showAnalysisSettings();
             settle(500);
             QWidget* window = analysispane::AnalysisSettingsWindowController::shared().window();
             return window ? window : d.app.window.get();
         }},
        // The database window standing alone, on the database just opened.
        {"12-database-window",
         [](Driver& d) -> QWidget* {
             // A child window of the main window, so it goes before the application state.
             auto* w = new DatabaseWindow(*d.app.appState, std::nullopt, false, {}, d.app.window.get());
             w->setWindowFlag(Qt::Window);
             w->resize(1100, 620);
             w->show();
             QElapsedTimer t;
             t.start();
             while ((w->controller().hasPendingWork() || w->viewModel().isLoading()) && t.elapsed() < 20000) settle(50);
             if (!w->viewModel().filteredRows().empty()) w->controller().setSelectedRowIds({w->viewModel().filteredRows()[0].id});
             settle(400);
             return w;
         }},
    };

    int failures = 0;
    for (const Shot& shot : shots) {
        QWidget* target = shot.prepare(driver);
        QPixmap picture = target ? target->grab() : QGuiApplication::primaryScreen()->grabWindow(0);
        const QString path = QDir(outDir).filePath(QString::fromLatin1(shot.name) + ".png");
        if (!picture.save(path, "PNG")) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            ++failures;
        } else {
            std::printf("%s\n", qPrintable(path));
        }
    }
    // Detached windows are remembered in the private home only.
    WindowManager::shared().closeDetachedWindowsForTermination();
    driver.kept.clear();
    app.reset();
    return failures == 0 ? 0 : 1;
}
