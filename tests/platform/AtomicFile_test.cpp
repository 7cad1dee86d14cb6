#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace velmora;

namespace {
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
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
