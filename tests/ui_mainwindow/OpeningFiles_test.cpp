#include "MainWindowTestSupport.h"

#include "ui/mainwindow/FileController.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::mainwindowtest;

namespace {

const char* kAnnotated = VELMORA_SOURCE_DIR "/tests/ui_mainwindow/fixtures/annotated.pgn";

void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Whatever is opened badly, the game and the working database the user had stay.
TEST(OpeningFiles, BadInputSaysSoAndKeepsWhatWasOpen) {
    QTemporaryDir dir;
    const QString good = dir.filePath("good.pgn");
    ASSERT_TRUE(QFile::copy(QString::fromLatin1(kAnnotated), good));
    writeFile(dir.filePath("notes.txt"), "hello");
    writeFile(dir.filePath("book.bin"), QByteArray(16, '\0'));
    writeFile(dir.filePath("study.pdf"), "%PDF-1.4");
    QDir(dir.path()).mkdir("folder.pgn");

    struct Row {
        const char* name;
        QString path;       // a file to open, or empty for the text
        QString text;       // text dropped or pasted
        const char* alert;  // the alert's message, or null for none
    };
    const Row rows[] = {
        {"unknown type is ignored", dir.filePath("notes.txt"), {}, nullptr},
        {"folder, even named .pgn", dir.filePath("folder.pgn"), {}, "Cannot Open a Folder"},
        {"opening book", dir.filePath("book.bin"), {}, "Cannot Open “book.bin”"},
        {"pdf book", dir.filePath("study.pdf"), {}, "Cannot Open “study.pdf”"},
        {"missing pgn", dir.filePath("gone.pgn"), {}, "Open Failed"},
        {"text that is not PGN", {}, "just some words, no moves", "No Games Found"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Rig rig;
        Alerts alerts;
        auto open = FileController::openDatabase(good, *rig.app);
        ASSERT_TRUE(waitUntil([&] { return rig.app->workingDatabase().has_value(); }));
        ASSERT_TRUE(waitUntil([&] { return rig.game().totalPly() > 0; }));
        const QString before = rig.app->workingDatabase()->name;
        const int plies = rig.game().totalPly();

        if (r.path.isEmpty()) EXPECT_FALSE(FileController::openPGNText(r.text, *rig.app));
        else FileController::openItem(r.path, std::nullopt, *rig.app);
        if (r.alert) {
            ASSERT_TRUE(waitUntil([&] { return !alerts.shown.empty(); }, 3000));
            EXPECT_EQ(alerts.shown.front().messageText, QString::fromUtf8(r.alert));
            EXPECT_FALSE(alerts.shown.front().informativeText.isEmpty());
        } else {
            spin(20);
            EXPECT_TRUE(alerts.shown.empty());
        }
        ASSERT_TRUE(rig.app->workingDatabase());
        EXPECT_EQ(rig.app->workingDatabase()->name, before);
        EXPECT_EQ(rig.game().totalPly(), plies);
    }
}

} // namespace

namespace {

// Two files opened at once (a drop of two, or a second launch handing one over while the first
// still loads) open in the order given: the later one ends up shown and heads the recent list,
// whichever is quicker to read.
TEST(OpeningFiles, TwoAtOnceOpenInTheOrderGiven) {
    QTemporaryDir dir;
    // The first is much larger, so it would finish last if both were read at the same time.
    QByteArray large;
    for (int i = 0; i < 3000; ++i)
        large += "[White \"Big" + QByteArray::number(i) + "\"]\n[Black \"B\"]\n[Result \"*\"]\n\n1. e4 e5 2. Nf3 Nc6 *\n\n";
    writeFile(dir.filePath("large.pgn"), large);
    writeFile(dir.filePath("small.pgn"), "[White \"Small\"]\n[Black \"B\"]\n[Result \"*\"]\n\n1. d4 d5 *\n");
    Rig rig;
    FileController::openItem(dir.filePath("large.pgn"), std::nullopt, *rig.app);
    FileController::openItem(dir.filePath("small.pgn"), std::nullopt, *rig.app);
    ASSERT_TRUE(waitUntil([&] {
        return rig.app->recentDatabases().size() >= 2 && rig.app->workingDatabase() &&
               rig.app->workingDatabase()->filePath.endsWith("small.pgn");
    }, 20000));
    spin(50);
    EXPECT_TRUE(rig.app->workingDatabase()->filePath.endsWith("small.pgn"));
    EXPECT_TRUE(rig.app->recentDatabases()[0].toLocalFile().endsWith("small.pgn"));
    EXPECT_TRUE(rig.app->recentDatabases()[1].toLocalFile().endsWith("large.pgn"));
    ASSERT_TRUE(waitUntil([&] { return rig.game().currentGame().has_value(); }));
    EXPECT_EQ(rig.game().currentGame()->white, "Small");
}

} // namespace
