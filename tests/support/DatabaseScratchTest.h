#pragma once
// Base fixture of the database tests: a scratch folder per test and a fresh service state.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

#include "chess/ChessGame.h"
#include "database/DatabaseService.h"
#include "dbformat/BinaryDatabaseWriter.h"

namespace velmora::testsupport {

class DatabaseScratchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = QDir(dir.path()).canonicalPath();
        DatabaseService::shared().resetForTesting();
    }
    void TearDown() override { DatabaseService::shared().resetForTesting(); }

    QString path(const QString& relative) const { return root + QLatin1Char('/') + relative; }

    // The full path of a file in the scratch folder, with its folders made.
    QString prepare(const QString& relative) const
    {
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).path());
        return full;
    }
    QString writeBytes(const QString& relative, const char* data, qint64 size) const
    {
        const QString full = prepare(relative);
        QFile f(full);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data, size);
        return full;
    }
    QString writeBinaryGames(const QString& relative, const std::vector<ChessGame>& games) const
    {
        const QString full = prepare(relative);
        BinaryDatabaseWriter().writeDatabase(games, full.toStdString());
        return full;
    }

    QTemporaryDir dir;
    QString root;
};

}  // namespace velmora::testsupport
