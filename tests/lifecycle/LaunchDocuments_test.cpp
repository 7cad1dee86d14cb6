#include "lifecycle/FileOpenerTable.h"
#include "lifecycle/LaunchDocuments.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;
using K = URLRoute::Kind;

TEST(CustomURL, RoutesByTable) {
    struct Case {
        const char* url;
        K kind;
        bool engines;
        const char* detail;
    } cases[] = {
        {"velmora://settings", K::openSettings, false, ""},
        {"velmora://settings/", K::openSettings, false, ""},
        {"velmora://settings/engines", K::openSettings, true, ""},
        {"velmora://settings/engines/", K::openSettings, true, ""},
        {"velmora://settings//engines", K::openSettings, true, ""},
        {"velmora://settings/ENGINES", K::openSettings, false, ""},  // page names compare exactly
        {"velmora://settings/analysis", K::openSettings, false, ""},
        {"velmora://games/1", K::unknownHost, false, "games"},
        {"velmora:settings", K::unknownHost, false, "nil"},
        {"https://example.com/x.pgn", K::unknownScheme, false, "https"},
        {"relative/path", K::unknownScheme, false, "nil"},
        {"", K::malformed, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const URLRoute r = CustomURL::route(QUrl(QString::fromLatin1(c.url)));
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.enginesPage, c.engines);
        if (c.kind == K::unknownHost || c.kind == K::unknownScheme) {
            EXPECT_EQ(r.detail, QString::fromLatin1(c.detail));
        }
    }
    const URLRoute file = CustomURL::route(QUrl::fromLocalFile("/tmp/My Games.pgn"));
    EXPECT_EQ(file.kind, K::openFile);
    EXPECT_EQ(file.filePath, "/tmp/My Games.pgn");
}

TEST(CustomURL, HandleCallsOnlyTheMatchingHandler) {
    QStringList calls;
    CustomURL::Handlers h{[&](const QString& p) { calls << "file:" + p; },
                          [&](bool engines) { calls << (engines ? "settings:engines" : "settings"); }};
    CustomURL::handle(QUrl("velmora://settings/engines"), h);
    CustomURL::handle(QUrl("velmora://nothing"), h);
    CustomURL::handle(QUrl("mailto:a@b.c"), h);
    CustomURL::handle(QUrl::fromLocalFile("/x/y.pdf"), h);
    EXPECT_EQ(calls, (QStringList{"settings:engines", "file:/x/y.pdf"}));
}

TEST(LaunchArguments, KeepsDocumentsAndDescribesTheRest) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString games = dir.filePath("Games.pgn");
    QFile f(games);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QDir(dir.path()).mkdir("folder");

    const auto docs = LaunchArguments::documents(
        {"--verify", "Games.pgn", QUrl::fromLocalFile(games).toString(), "velmora://settings/engines", "missing.pgn",
         "https://example.com/feed.pgn", "velmora://bad host", "folder"},
        dir.path());
    ASSERT_EQ(docs.urls.size(), 4u);
    EXPECT_EQ(docs.urls[0], QUrl::fromLocalFile(games));
    EXPECT_EQ(docs.urls[1], QUrl::fromLocalFile(games));
    EXPECT_EQ(docs.urls[2], QUrl("velmora://settings/engines"));
    EXPECT_EQ(docs.urls[3], QUrl::fromLocalFile(dir.filePath("folder"))); // the opener explains folders
    ASSERT_EQ(docs.rejected.size(), 3);
    EXPECT_TRUE(docs.rejected[0].startsWith("No such file: ")) << docs.rejected[0].toStdString();
    EXPECT_EQ(docs.rejected[1], "Unknown URL scheme: https");
    EXPECT_TRUE(docs.rejected[2].startsWith("Malformed URL: ")) << docs.rejected[2].toStdString();
    EXPECT_EQ(LaunchArguments::localFiles(docs.urls), (QStringList{games, games, dir.filePath("folder")}));
}

TEST(DocumentQueue, HoldsDocumentsUntilTheReceiverThenOpensInArrivalOrder) {
    DocumentQueue queue;
    QSignalSpy activations(&queue, &DocumentQueue::activationNeeded);
    queue.receive({QUrl::fromLocalFile("/a/1.pgn"), QUrl::fromLocalFile("/a/2.pdf")});
    queue.receiveFiles({"/a/3.otb"});
    queue.receive({QUrl("velmora://settings")});
    EXPECT_EQ(queue.pending().size(), 4u);
    EXPECT_EQ(activations.count(), 0);

    std::vector<QUrl> opened;
    queue.setReceiver([&](const QUrl& url) { opened.push_back(url); });
    EXPECT_EQ(opened, (std::vector<QUrl>{QUrl::fromLocalFile("/a/1.pgn"), QUrl::fromLocalFile("/a/2.pdf"),
                                         QUrl::fromLocalFile("/a/3.otb"), QUrl("velmora://settings")}));
    EXPECT_TRUE(queue.pending().empty());
    EXPECT_EQ(activations.count(), 1);

    queue.receiveFiles({"/a/4.pgn"});
    EXPECT_EQ(opened.back(), QUrl::fromLocalFile("/a/4.pgn"));
    EXPECT_EQ(activations.count(), 2);

    // Without a receiver (the state went away) documents wait again.
    queue.setReceiver({});
    queue.receiveFiles({"/a/5.pgn"});
    EXPECT_EQ(opened.size(), 5u);
    EXPECT_EQ(queue.pending().size(), 1u);
}

TEST(DocumentQueue, EmptyArrivalsQueueNothing) {
    DocumentQueue queue;
    queue.receive({});
    queue.receiveFiles({});
    EXPECT_TRUE(queue.pending().empty());
}

TEST(FileOpenerTable, RowsByLowerCasedExtension) {
    using O = FileOpenerTable::Operation;
    using P = FileDialogPurpose;
    struct Case {
        const char* path;
        O op;
        std::optional<QString> pane;
        std::optional<P> purpose;
    } cases[] = {
        {"/b/book.bin", O::openingBook, "openingBook", P::openingBook},
        {"/b/book.CTG", O::openingBook, "openingBook", P::openingBook},
        {"/t/rep.otb", O::repertoireTree, "openingTree", P::openingTree},
        {"/d/Report.PGN", O::database, std::nullopt, P::database},
        {"/d/big.vmrdb", O::database, std::nullopt, P::database},
        {"/w/page.htm", O::webPage, "browser", P::webDocument},
        {"/w/page.html", O::webPage, "browser", P::webDocument},
        {"/p/guide.pdf", O::pdf, "pdfChessbook", P::pdfBook},
        {"/v/a.mov", O::video, "video", P::video},
        {"/v/a.mkv", O::video, "video", P::video},
        {"/v/voice.m4a", O::video, "video", std::nullopt},
        {"/x/settings.json", O::none, std::nullopt, std::nullopt},
        {"/x/noextension", O::none, std::nullopt, std::nullopt},
        {"/x/archive.pgn.gz", O::none, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto row = FileOpenerTable::rowFor(c.path);
        EXPECT_EQ(row.operation, c.op);
        EXPECT_EQ(row.paneId, c.pane);
        EXPECT_EQ(row.purpose, c.purpose);
        EXPECT_EQ(FileOpenerTable::dialogPurpose(c.path), c.purpose);
    }
}

TEST(FileOpenerTable, LargePGNQuestionAndConversionTarget) {
    EXPECT_FALSE(FileOpenerTable::isLargePGN(20971520));
    EXPECT_TRUE(FileOpenerTable::isLargePGN(20971521));
    EXPECT_EQ(FileOpenerTable::largePGNMessage(20971521), "Large PGN (20.0 MB)");
    EXPECT_EQ(FileOpenerTable::largePGNMessage(157286400), "Large PGN (150.0 MB)");
    EXPECT_EQ(FileOpenerTable::conversionTarget("/data/twic.1500.PGN"), "/data/twic.1500.vmrdb");
}

// Links the application cannot follow leave an error line naming what was wrong, and open nothing.
TEST(CustomURL, BadLinksAreLoggedAndOpenNothing) {
    std::vector<std::string> errors;
    Log::setObserver([&](Log::Category, LogKind kind, const std::string& message) {
        if (kind == LogKind::Error) errors.push_back(message);
    });
    const std::pair<QUrl, const char*> cases[] = {
        {QUrl("velmora://games/12"), "Unknown URL host: games"},
        {QUrl("velmora:settings"), "Unknown URL host: nil"},
        {QUrl("ftp://example.com/a.pgn"), "Unknown URL scheme: ftp"},
        {QUrl("no scheme at all"), "Unknown URL scheme: nil"},
        {QUrl("http://[::1"), "Malformed URL: "},
        {QUrl(), "Malformed URL: "},
    };
    int opened = 0;
    const CustomURL::Handlers handlers{[&](const QString&) { ++opened; }, [&](bool) { ++opened; }};
    for (const auto& [url, line] : cases) {
        SCOPED_TRACE(url.toString().toStdString());
        errors.clear();
        CustomURL::handle(url, handlers);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors.front().find(line), std::string::npos) << errors.front();
    }
    Log::setObserver(nullptr);
    EXPECT_EQ(opened, 0);
}
