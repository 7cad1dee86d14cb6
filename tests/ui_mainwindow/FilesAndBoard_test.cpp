#include "MainWindowTestSupport.h"

#include "chess/ChessPosition.h"
#include "database/DatabaseService.h"
#include "ui/mainwindow/BoardActions.h"
#include "ui/mainwindow/MainWindowDrops.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::mainwindowtest;

namespace {

// Every save panel answers with this path (none: cancelled); the suggested name is kept.
struct SavePanel {
    std::optional<QString> answer;
    QStringList suggested;
    SavePanel() {
        DialogSeams::setFileDialogHandler([this](QFileDialog& d) -> std::optional<QStringList> {
            suggested << d.selectedFiles().value(0);
            if (!answer) return std::nullopt;
            return QStringList{*answer};
        });
    }
    ~SavePanel() { DialogSeams::setFileDialogHandler(nullptr); }
};

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const char* kAnnotated = VELMORA_SOURCE_DIR "/tests/ui_mainwindow/fixtures/annotated.pgn";
const char* kGolden = VELMORA_SOURCE_DIR "/tests/ui_mainwindow/fixtures/annotated.saved.pgn";

TEST(SavePGN, WritesTheGameWithMarksAndWithoutEngineLines) {
    Rig rig;
    Alerts alerts;
    SavePanel panel;
    QTemporaryDir dir;
    panel.answer = dir.filePath("out.pgn");
    ChessGame game;
    game.white = "Anna";
    game.black = "Boris";
    game.event = "Club Championship";
    game.site = "Velmora";
    game.round = "3";
    game.result = GameResult::whiteWins;
    game.date = Instant(std::chrono::seconds(1709380800)); // 2 March 2024
    game.pgn = readFile(QString::fromLatin1(kAnnotated)).toStdString();
    // The game opened from a database, as the database window opens it.
    const ChessDatabase database = DatabaseService::shared().createDatabase(QStringLiteral("SaveTest"));
    DatabaseService::shared().replaceGames(database, {game});
    rig.app->loadGameAsActive(game, database);
    ASSERT_TRUE(waitUntil([&] { return !rig.game().isPlaybackLoading() && rig.game().totalPly() == 9; }));
    rig.game().jumpTo(4);
    rig.game().toggleNAG(1, 4); // a mark of the user, committed by the save
    rig.controller->savePGN();
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(panel.suggested.value(0).section('/', -1), "game.pgn");
    const QByteArray saved = readFile(*panel.answer);
    const QByteArray golden = readFile(QString::fromLatin1(kGolden));
    if (golden != saved) { // the text written, for a look when it changes
        QFile out(QString::fromLatin1(kGolden) + ".new");
        if (out.open(QIODevice::WriteOnly)) out.write(saved);
    }
    EXPECT_EQ(saved.toStdString(), golden.toStdString());
}

TEST(SavePGN, CancelledPanelWritesNothing) {
    Rig rig;
    SavePanel panel;
    Alerts alerts;
    rig.controller->savePGN();
    rig.controller->saveBoardImage();
    EXPECT_TRUE(alerts.shown.empty());
}

TEST(SaveFailures, AlertNamesTheFileAndKeepsWhatWasThere) {
    QTemporaryDir dir;
    const QString file = dir.filePath("plain.txt");
    QFile(file).open(QIODevice::WriteOnly);
    QDir().mkpath(dir.filePath("aFolder"));
    const QString rows[] = {file + "/game.pgn", dir.filePath("aFolder")};
    for (const QString& target : rows) {
        SCOPED_TRACE(target.toStdString());
        WorkspaceController::Services services;
        services.renderBoardPNG = [](QSize) { return QByteArray("png"); };
        Rig rig(std::nullopt, services);
        rig.app->setScratchGame(ChessGame{});
        Alerts alerts;
        SavePanel panel;
        panel.answer = target;
        LogCapture log;
        rig.controller->savePGN();
        rig.controller->saveBoardImage();
        ASSERT_EQ(alerts.shown.size(), 2u);
        EXPECT_EQ(alerts.shown[0].messageText, "Could Not Save PGN");
        EXPECT_EQ(alerts.shown[1].messageText, "Could Not Save Board Image");
        EXPECT_TRUE(alerts.shown[0].informativeText.contains(target));
        EXPECT_EQ(alerts.shown[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(log.has("[WORKSPACE] Failed to save PGN"));
        EXPECT_TRUE(QFileInfo(dir.filePath("aFolder")).isDir());
        EXPECT_TRUE(QFileInfo(file).isFile());
    }
}

TEST(SaveBoardImage, TwelveHundredSquarePNG) {
    // The board rendered as the main window renders it.
    Rig rig;
    Alerts alerts;
    SavePanel panel;
    QTemporaryDir dir;
    panel.answer = dir.filePath("board.png");
    WorkspaceController::Services services;
    // Size asked for, as the window's renderer receives it.
    QSize asked;
    services.renderBoardPNG = [&asked](QSize s) {
        asked = s;
        QImage image(s, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QByteArray data;
        QBuffer b(&data);
        b.open(QIODevice::WriteOnly);
        image.save(&b, "PNG");
        return data;
    };
    Rig withRenderer(std::nullopt, services);
    withRenderer.controller->saveBoardImage();
    EXPECT_EQ(asked, QSize(1200, 1200));
    EXPECT_EQ(panel.suggested.value(0).section('/', -1), "board.png");
    EXPECT_EQ(QImage(*panel.answer).size(), QSize(1200, 1200));
    EXPECT_TRUE(alerts.shown.empty());
}

TEST(SaveGameAlert, Texts) {
    struct Row {
        SaveGameResult result;
        bool scratch;
        const char* message;
        const char* informative;
        bool warning;
    };
    const Row rows[] = {
        {{true, true, "My Games", std::nullopt}, true, "Already in Database", "The game already exists in My Games.", false},
        {{true, false, "My Games", std::nullopt}, true, "Added to My Games", "The current scratch game was added to My Games.", false},
        {{true, false, "Club", std::nullopt}, false, "Added to Club", "The game was added to Club.", false},
        {{false, false, "", std::nullopt}, false, "Couldn't Add Game", "An unknown error occurred.", true},
        {{false, false, "", QString("No moves to save")}, true, "Couldn't Add Game", "No moves to save", true},
    };
    for (const Row& r : rows) {
        const SaveGameAlert a = saveGameAlert(r.result, r.scratch);
        EXPECT_EQ(a.message, r.message);
        EXPECT_EQ(a.informativeText, r.informative);
        EXPECT_EQ(a.warning, r.warning);
    }
}

TEST(Drops, FileWinsOverText) {
    QTemporaryDir dir;
    auto mime = [](QList<QUrl> urls, QString text, bool pgnOnly = false) {
        auto m = std::make_unique<QMimeData>();
        if (!urls.isEmpty()) m->setUrls(urls);
        if (!text.isEmpty()) m->setText(text);
        if (pgnOnly) m->setData("application/x-chess-pgn", "1. e4 *");
        return m;
    };
    using K = MainWindowDrops::DropAction::Kind;
    const QUrl a = QUrl::fromLocalFile(dir.filePath("a.pgn")), b = QUrl::fromLocalFile(dir.filePath("b.txt"));
    auto both = mime({a, b}, "1. e4 e5 *");
    auto d = MainWindowDrops::decide(both.get());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->kind, K::openFile);
    EXPECT_EQ(d->payload, dir.filePath("a.pgn"));
    auto text = mime({}, "[White \"a\"]\n\n1. e4 *");
    ASSERT_TRUE(MainWindowDrops::decide(text.get()));
    EXPECT_EQ(MainWindowDrops::decide(text.get())->kind, K::openPGNText);
    auto pgnOnly = mime({}, {}, true);
    EXPECT_TRUE(MainWindowDrops::acceptsDrag(pgnOnly.get()));
    EXPECT_FALSE(MainWindowDrops::decide(pgnOnly.get()));
    QMimeData empty;
    EXPECT_FALSE(MainWindowDrops::decide(&empty));
    EXPECT_FALSE(MainWindowDrops::decide(nullptr));
}

TEST(PasteFEN, OnlyValidPositionsReachTheBoardAndTheEngine) {
    std::vector<std::string> analysed;
    WorkspaceController::Services services;
    services.analysis.analyze = [&](const ChessPosition& p) { analysed.push_back(p.toFEN()); };
    services.analysis.stop = [] {};
    Rig rig(std::nullopt, services);
    Alerts alerts;
    LogCapture log;
    const std::string before = rig.game().board().toFEN();
    struct Row {
        const char* text;
        bool loads;
    };
    const Row rows[] = {
        {"hello", false},
        {"8/8/8/8/8/8/8/8 w - - 0 1", false},               // no kings
        {"4k3/8/8/8/8/8/8/P3K3 w - - 0 1", false},           // a pawn on the first rank
        {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", false},          // Black, not to move, in check
        {"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        alerts.shown.clear();
        QGuiApplication::clipboard()->setText(QString::fromLatin1(r.text));
        rig.post(NotificationName::chessGameChanged, QVariantMap{{"action", "pasteFEN"}});
        rig.post(NotificationName::chessEngineStatusChanged, QVariantMap{{"action", "startAnalysis"}});
        ASSERT_FALSE(analysed.empty());
        if (r.loads) {
            EXPECT_EQ(rig.game().board().toFEN(), r.text);
            EXPECT_TRUE(alerts.shown.empty());
            EXPECT_EQ(analysed.back(), r.text);
        } else {
            EXPECT_EQ(rig.game().board().toFEN(), before);
            EXPECT_EQ(alerts.shown.size(), 1u);
            EXPECT_NE(analysed.back(), r.text);
        }
    }
    EXPECT_TRUE(log.has("[WORKSPACE] Invalid FEN in clipboard: hello"));
}

TEST(CopyFEN, StartPosition) {
    Rig rig;
    QGuiApplication::clipboard()->setText("something else");
    rig.post(NotificationName::chessGameChanged, QVariantMap{{"action", "copyFEN"}});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    // The action in the user info instead of the object does nothing.
    QGuiApplication::clipboard()->setText("x");
    rig.post(NotificationName::chessGameChanged, QVariant(), {{"action", "copyFEN"}});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "x");
}

TEST(SetupPosition, StartsASessionOnTheScratchBoard) {
    Rig rig;
    rig.app->setBoardDisplayMode(BoardDisplayMode::active);
    const QString fen = QString::fromStdString(rig.game().board().toFEN());
    rig.post(NotificationName::chessGameChanged, QVariantMap{{"action", "setupPosition"}});
    EXPECT_TRUE(rig.app->isPositionSetupMode());
    EXPECT_EQ(rig.app->boardDisplayMode(), BoardDisplayMode::scratch);
    ASSERT_TRUE(rig.app->setupSession());
    EXPECT_EQ(rig.app->setupSession()->originalFEN, fen);
    EXPECT_EQ(rig.app->setupSession()->workingFEN, fen);
}

TEST(VideoRequests, PresetAndRecording) {
    Rig rig;
    BoardActions& b = rig.controller->boardActions();
    rig.post(NotificationName::boardVideoExportRequest, QVariantMap{{"mode", "record live"}, {"capture", "Velmora Window"}});
    EXPECT_TRUE(b.showBoardVideoExport());
    EXPECT_EQ(b.videoExportConfig().mode, "Batch Export");
    EXPECT_EQ(b.videoExportConfig().liveCaptureTarget, "Velmora Window");
    QUrl recorded;
    b.setRecorder([&](const QUrl& u) { recorded = u; });
    rig.post(NotificationName::boardVideoStartAppWindowRecording, QUrl::fromLocalFile("/tmp/out.mov"));
    EXPECT_FALSE(b.showBoardVideoExport());
    EXPECT_TRUE(recorded.isEmpty()); // 0.2 s later
    EXPECT_TRUE(waitUntil([&] { return !recorded.isEmpty(); }));
}

} // namespace
