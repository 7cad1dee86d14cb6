#include "platform/FileDialogDirectoryManager.h"

#include "TestHome.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::TestHome;

namespace {
struct FakePanel {
    QString directory;
    void setDirectory(const QString& d) { directory = d; }
};
} // namespace

TEST(FileDialogDirectoryManager, RepeatedChoiceBecomesPreferred) {
    TestHome home;
    auto& m = FileDialogDirectoryManager::shared();
    const QString a = home.mkdir("A"), b = home.mkdir("B");
    const QString standard = home.sub("Documents/Velmora/Databases");
    const auto P = FileDialogPurpose::database;

    // Each step: the folder chosen, then the folder the next dialog opens in.
    struct Step {
        QString chosen;
        QString opensIn;
        qint64 count;
    };
    const Step steps[] = {
        {a + "/one.pgn", standard, 1}, {a + "/two.pgn", a, 2}, // A twice: preferred
        {b + "/x.pgn", a, 1},                                  // B once: A stays
        {b + "/y.pgn", b, 2},                                  // B twice: B preferred
        {standard + "/z.pgn", standard, 1},                    // the standard folder clears it
    };
    for (const auto& s : steps) {
        m.recordSelection(s.chosen, P, false);
        FakePanel panel;
        m.applyPreferredDirectory(panel, P);
        EXPECT_EQ(panel.directory, s.opensIn) << s.chosen.toStdString();
        EXPECT_EQ(home.defaults().integer("fileDialog.repeatCount.database"), s.count);
    }
    EXPECT_FALSE(home.defaults().contains("fileDialog.override.database"));
    EXPECT_EQ(home.defaults().string("fileDialog.lastDirectory.database"), standard);
}

TEST(FileDialogDirectoryManager, AlternatingChoicesNeverSetPreferred) {
    TestHome home;
    auto& m = FileDialogDirectoryManager::shared();
    const QString a = home.mkdir("A"), b = home.mkdir("B");
    for (const QString& f : {a, b, a}) m.recordSelection(f + "/g.pgn", FileDialogPurpose::pdfBook, false);
    EXPECT_FALSE(home.defaults().contains("fileDialog.override.pdfBook"));
}

TEST(FileDialogDirectoryManager, SelectedFolderForms) {
    TestHome home;
    const QString dir = home.mkdir("Some/Folder");
    EXPECT_EQ(FileDialogDirectoryManager::selectedDirectory(dir + "/file.pgn", false), dir);
    EXPECT_EQ(FileDialogDirectoryManager::selectedDirectory(dir, false), dir) << "the file system says folder";
    EXPECT_EQ(FileDialogDirectoryManager::selectedDirectory(home.sub("missing/"), false), home.sub("missing/"));
    EXPECT_EQ(FileDialogDirectoryManager::selectedDirectory(home.sub("missing"), true), home.sub("missing"));

    auto& m = FileDialogDirectoryManager::shared();
    m.recordSelection(home.sub("Some/./Folder/"), FileDialogPurpose::video, false);
    EXPECT_EQ(home.defaults().string("fileDialog.lastDirectory.video"), dir) << "stored standardised";
}

TEST(FileDialogDirectoryManager, DeletedPreferredFolderFallsBackAndIsForgotten) {
    TestHome home;
    auto& m = FileDialogDirectoryManager::shared();
    const QString gone = home.mkdir("gone");
    m.recordSelection(gone, FileDialogPurpose::backup, true);
    m.recordSelection(gone, FileDialogPurpose::backup, true);
    ASSERT_EQ(m.preferredDirectory(FileDialogPurpose::backup), gone);
    QDir(gone).removeRecursively();
    EXPECT_EQ(m.preferredDirectory(FileDialogPurpose::backup), home.sub("Documents/Velmora/Backups"));
    EXPECT_FALSE(home.defaults().contains("fileDialog.override.backup"));
}

TEST(FileDialogDirectoryManager, StandardFolders) {
    TestHome home;
    auto& m = FileDialogDirectoryManager::shared();
    using P = FileDialogPurpose;
    EXPECT_EQ(m.standardDirectory(P::generalOpen), home.sub("Documents"));
    EXPECT_EQ(m.standardDirectory(P::openingTree), home.sub("Documents/Velmora/OpeningBooks"));
    EXPECT_EQ(m.standardDirectory(P::engineExecutable), home.sub("Documents/Velmora/Engines"));
    FakePanel panel;
    m.applyPreferredDirectory(panel, std::nullopt);
    EXPECT_TRUE(panel.directory.isEmpty()) << "no purpose: the panel keeps its own default";
}

TEST(FileDialogDirectoryManager, InferPurpose) {
    using P = FileDialogPurpose;
    using T = FileContentType;
    struct Case {
        QList<T> types;
        bool dirs;
        bool files;
        std::optional<QString> message;
        std::optional<P> expected;
    };
    const Case cases[] = {
        {{T::fromExtension("pgn")}, false, true, std::nullopt, P::database},
        {{T::fromExtension("vmrdb")}, false, true, std::nullopt, P::database},
        {{T::fromMimeType("video/mp4"), T::fromExtension("pgn")}, false, true, std::nullopt, P::video},
        {{T::fromExtension("mov")}, false, true, std::nullopt, P::video},
        {{T::fromMimeType("application/pdf")}, false, true, std::nullopt, P::pdfBook},
        {{T::fromExtension("html")}, false, true, std::nullopt, P::webDocument},
        {{T::fromMimeType("application/json")}, false, true, QString("Choose Sites.json"), P::settings},
        {{T::fromExtension("bin")}, false, true, std::nullopt, P::openingBook},
        {{T::fromExtension("otb")}, false, true, std::nullopt, P::openingTree},
        {{}, false, true, QString("Select the Opening Tree to merge"), P::openingTree},
        {{}, false, true, QString("Pick a book"), P::openingBook},
        {{}, false, true, QString("Locate the Stockfish binary"), P::engineExecutable},
        {{}, true, false, std::nullopt, P::database},
        {{T::fromExtension("xyz")}, false, true, QString("Choose something"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileDialogDirectoryManager::inferPurpose(c.types, c.dirs, c.files, c.message), c.expected)
            << c.message.value_or("-").toStdString();
}
