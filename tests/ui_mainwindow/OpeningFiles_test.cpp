#include "MainWindowTestSupport.h"

#include "support/TaskRunner.h"
#include "ui/mainwindow/FileController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

namespace {

// A PGN chosen in the open panel over 20 MiB asks whether to convert it first; "Convert and Open"
// writes the binary database beside it (asking before replacing one) and opens that instead.
TEST(OpeningFiles, LargePGNFromThePanelAsksAndConvertsBesideIt) {
    QTemporaryDir dir;
    const QString large = dir.filePath("huge.pgn");
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(20 * 1024 * 1024 + 1024 * 100)); // 20.1 MB, read only for its size
    }
    const QString small = dir.filePath("club.pgn");
    writeFile(small, "[White \"Club\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 1-0\n\n"
                     "[White \"Second\"]\n[Black \"B\"]\n[Result \"*\"]\n\n1. d4 d5 *\n");

    struct Answered {
        std::vector<DialogSeams::AlertRequest> shown;
        std::vector<int> answers;
        Answered() {
            DialogSeams::setAlertHandler([this](const DialogSeams::AlertRequest& r) {
                shown.push_back(r);
                const int a = answers.empty() ? -1 : answers.front();
                if (!answers.empty()) answers.erase(answers.begin());
                return a;
            });
        }
        ~Answered() { DialogSeams::setAlertHandler(nullptr); }
    };

    Rig rig;
    {
        Answered alerts;
        alerts.answers = {2}; // Cancel
        FileController::openChosenFile(large, *rig.app);
        spin(20);
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].messageText, QStringLiteral("Large PGN (20.1 MB)"));
        EXPECT_EQ(alerts.shown[0].buttons, (QStringList{"Convert and Open", "Open As PGN", "Cancel"}));
        EXPECT_FALSE(rig.app->workingDatabase());
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("huge.vmrdb")));
    }
    {
        Answered alerts; // a small PGN opens without a question
        FileController::openChosenFile(small, *rig.app);
        ASSERT_TRUE(waitUntil([&] { return rig.app->workingDatabase().has_value(); }));
        EXPECT_TRUE(alerts.shown.empty());
    }
    const QString target = dir.filePath("club.vmrdb");
    {
        Answered alerts;
        const bool opened = testsupport::runTask(FileController::convertAndOpen(small, rig.app.get()),
                                                 [](auto&, const bool& done) { return waitUntil([&] { return done; }, 30000); });
        EXPECT_TRUE(opened);
        EXPECT_TRUE(alerts.shown.empty());
        ASSERT_TRUE(QFileInfo::exists(target));
        ASSERT_TRUE(rig.app->workingDatabase());
        EXPECT_TRUE(rig.app->workingDatabase()->filePath.endsWith("club.vmrdb"));
        ASSERT_TRUE(waitUntil([&] { return rig.game().currentGame().has_value(); }));
        EXPECT_EQ(rig.game().currentGame()->white, "Club");
    }
    const QByteArray before = [&] { QFile f(target); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    {
        Answered alerts;
        alerts.answers = {1}; // an existing target, not replaced
        const bool opened = testsupport::runTask(FileController::convertAndOpen(small, rig.app.get()),
                                                 [](auto&, const bool& done) { return waitUntil([&] { return done; }, 30000); });
        EXPECT_FALSE(opened);
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].messageText, QStringLiteral("Replace Existing File?"));
        EXPECT_EQ(alerts.shown[0].informativeText, QStringLiteral("club.vmrdb already exists. Do you want to replace it?"));
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }
    {
        Answered alerts; // a source that does not read: the alert says so and nothing is written
        QFile::remove(dir.filePath("gone.pgn"));
        const bool opened = testsupport::runTask(FileController::convertAndOpen(dir.filePath("gone.pgn"), rig.app.get()),
                                                 [](auto&, const bool& done) { return waitUntil([&] { return done; }, 30000); });
        EXPECT_FALSE(opened);
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].messageText, QStringLiteral("Conversion Failed"));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("gone.vmrdb")));
    }
}

} // namespace
