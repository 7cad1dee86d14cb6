#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

using namespace velmora;

namespace {
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
QString linkText(const QString& path) {
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return n < 0 ? QString() : QFile::decodeName(QByteArray(buffer, int(n)));
}
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}
} // namespace

TEST(AtomicFile, WritesNewAndReplacesExisting) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.json");
    ASSERT_TRUE(writeFileAtomically(path, "one"));
    EXPECT_EQ(readAll(path), "one");
    ASSERT_TRUE(writeFileAtomically(path, "two, longer"));
    EXPECT_EQ(readAll(path), "two, longer");
    EXPECT_EQ(entries(dir.path()), QStringList{"a.json"}) << "no temporary file left behind";
}

TEST(AtomicFile, KeepsPermissionsOfReplacedFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("secret.json");
    ASSERT_TRUE(writeFileAtomically(path, "x"));
    ::chmod(QFile::encodeName(path).constData(), 0600);
    ASSERT_TRUE(writeFileAtomically(path, "y"));
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AtomicFile, FailureLeavesOldFileUntouched) {
    QTemporaryDir dir;
    const QString sub = dir.filePath("ro");
    QDir().mkpath(sub);
    const QString path = sub + "/keep.pgn";
    ASSERT_TRUE(writeFileAtomically(path, "original"));
    ::chmod(QFile::encodeName(sub).constData(), 0500);
    if (::access(QFile::encodeName(sub).constData(), W_OK) == 0) {
        ::chmod(QFile::encodeName(sub).constData(), 0700);
        GTEST_SKIP() << "running with permissions that ignore folder modes";
    }
    QString error;
    EXPECT_FALSE(writeFileAtomically(path, "replacement", &error));
    EXPECT_FALSE(error.isEmpty());
    ::chmod(QFile::encodeName(sub).constData(), 0700);
    EXPECT_EQ(readAll(path), "original");
    EXPECT_EQ(entries(sub), QStringList{"keep.pgn"});
}

TEST(AtomicFile, MissingFolderIsAnError) {
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(writeFileAtomically(dir.filePath("nope/x.json"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(AtomicFile, WritesThroughSymbolicLink) {
    QTemporaryDir dir;
    const QString real = dir.filePath("real.json");
    const QString link = dir.filePath("link.json");
    ASSERT_TRUE(writeFileAtomically(real, "a"));
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(writeFileAtomically(link, "b"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(real), "b");
}

TEST(AtomicFile, CorruptFileMovedAsideKeepsEarlierCopies) {
    QTemporaryDir dir;
    const QString path = dir.filePath("layout.json");
    const QDateTime when(QDate(2025, 3, 2), QTime(14, 5, 9), Qt::UTC);
    ASSERT_TRUE(writeFileAtomically(path, "{broken"));
    const auto first = moveCorruptFileAside(path, nullptr, when);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, path + ".corrupt-20250302-140509");
    EXPECT_FALSE(QFileInfo::exists(path));
    ASSERT_TRUE(writeFileAtomically(path, "{broken again"));
    const auto second = moveCorruptFileAside(path, nullptr, when);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, path + ".corrupt-20250302-140509-1");
    EXPECT_EQ(readAll(*first), "{broken");

    QString error;
    EXPECT_FALSE(moveCorruptFileAside(dir.filePath("missing.json"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(AtomicFile, FailedRenameRemovesTemporaryFile) {
    // A folder where the file should go: the rename fails after the data was written.
    QTemporaryDir dir;
    const QString path = dir.filePath("target");
    QDir().mkpath(path + "/child");
    QString error;
    EXPECT_FALSE(writeFileAtomically(path, "data", &error));
    EXPECT_TRUE(error.startsWith("Could not replace")) << error.toStdString();
    EXPECT_TRUE(QFileInfo(path + "/child").isDir());
    EXPECT_EQ(entries(dir.path()), QStringList{"target"});
}

// Users keep dotfiles as links into a dotfiles folder: a write goes to the final target, beside
// it, and every link on the way stays a link.
TEST(AtomicFile, WritesThroughLinksToTheFinalTarget) {
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QString>> links; // link name -> target as written
        QString finalTarget;                            // relative to the temp folder
    };
    const std::vector<Case> cases = {
        {"relative link into another folder", {{"home/defaults.json", "../dotfiles/defaults.json"}}, "dotfiles/defaults.json"},
        {"chain of two links", {{"home/a.json", "b.json"}, {"home/b.json", "../dotfiles/real.json"}}, "dotfiles/real.json"},
        {"link to a link in another folder", {{"home/a.json", "../dotfiles/inner.json"}, {"dotfiles/inner.json", "deep/real.json"}},
         "dotfiles/deep/real.json"},
        {"dangling link creates its target", {{"home/new.json", "../dotfiles/new.json"}}, "dotfiles/new.json"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString root = dir.path();
        for (const char* folder : {"home", "dotfiles", "dotfiles/deep"}) QDir().mkpath(root + "/" + folder);
        const QString finalPath = root + "/" + c.finalTarget;
        if (!QString(c.name).startsWith("dangling")) {
            ASSERT_TRUE(writeFileAtomically(finalPath, "old")) << c.name;
        }
        for (const auto& [link, target] : c.links)
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(root + "/" + link).constData()), 0) << c.name;

        const QString written = root + "/" + c.links.front().first;
        QString error;
        ASSERT_TRUE(writeFileAtomically(written, "new", &error)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(readAll(finalPath), "new") << c.name;
        for (const auto& [link, target] : c.links) {
            EXPECT_TRUE(QFileInfo(root + "/" + link).isSymLink()) << c.name << ": " << link.toStdString();
            EXPECT_EQ(linkText(root + "/" + link).toStdString(), target.toStdString()) << c.name;
        }
        EXPECT_FALSE(QFileInfo(finalPath).isSymLink()) << c.name;
        for (const char* folder : {"home", "dotfiles", "dotfiles/deep"})
            for (const QString& e : entries(root + "/" + folder))
                EXPECT_FALSE(e.contains(".tmp-")) << c.name << ": temporary file left: " << e.toStdString();
    }
}

TEST(AtomicFile, LinkLoopIsAnError) {
    QTemporaryDir dir;
    const QString a = dir.filePath("a.json");
    const QString b = dir.filePath("b.json");
    ASSERT_EQ(::symlink("b.json", QFile::encodeName(a).constData()), 0);
    ASSERT_EQ(::symlink("a.json", QFile::encodeName(b).constData()), 0);
    QString error;
    EXPECT_FALSE(writeFileAtomically(a, "x", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(a).isSymLink());
    EXPECT_TRUE(QFileInfo(b).isSymLink());
    EXPECT_EQ(entries(dir.path()), (QStringList{"a.json", "b.json"}));
}
