#pragma once
// Shared fixture of the database tests: a fresh service state and a scratch folder per test.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "database/DatabaseError.h"
#include "database/DatabaseService.h"
#include "dbformat/BinaryDatabaseError.h"
#include "database/PGNImportService.h"
#include "dbformat/BinaryDatabaseWriter.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

namespace velmora::dbtest {

// Waits for a task on the event loop; its exception is rethrown here (waiting on a task that
// throws would otherwise never end).
template <class T>
T run(QCoro::Task<T>&& task)
{
    std::exception_ptr error;
    auto guarded = [](QCoro::Task<T> t, std::exception_ptr* err) -> QCoro::Task<std::optional<T>> {
        try {
            co_return co_await std::move(t);
        } catch (...) {
            *err = std::current_exception();
        }
        co_return std::nullopt;
    };
    std::optional<T> value = QCoro::waitFor(guarded(std::move(task), &error));
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}
inline void run(QCoro::Task<void>&& task)
{
    std::exception_ptr error;
    auto guarded = [](QCoro::Task<void> t, std::exception_ptr* err) -> QCoro::Task<bool> {
        try {
            co_await std::move(t);
        } catch (...) {
            *err = std::current_exception();
        }
        co_return true;
    };
    QCoro::waitFor(guarded(std::move(task), &error));
    if (error) std::rethrow_exception(error);
}

inline std::string pgnGame(const std::string& white, const std::string& black, const std::string& date,
                           const std::string& result, const std::string& moves, const std::string& extraTags = {})
{
    return "[Event \"Test\"]\n[White \"" + white + "\"]\n[Black \"" + black + "\"]\n[Date \"" + date +
           "\"]\n[Result \"" + result + "\"]\n" + extraTags + "\n" + moves + " " + result + "\n\n";
}

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = QDir(dir.path()).canonicalPath();
        DatabaseService::shared().resetForTesting();
        UserDefaults::standard().remove(QStringLiteral("db_binaryInitialStubLimit"));
    }
    void TearDown() override { DatabaseService::shared().resetForTesting(); }

    DatabaseService& service() { return DatabaseService::shared(); }

    QString path(const QString& relative) const { return root + QLatin1Char('/') + relative; }

    QString write(const QString& relative, const std::string& content) const
    {
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content.data(), qint64(content.size()));
        return full;
    }

    // A copy of a shared test file in the scratch folder.
    QString copyShared(const QString& sharedRelative, const QString& as) const
    {
        const QString full = path(as);
        QDir().mkpath(QFileInfo(full).path());
        QFile::remove(full);
        EXPECT_TRUE(QFile::copy(QStringLiteral(VELMORA_TESTDATA "/") + sharedRelative, full));
        QFile::setPermissions(full, QFile::ReadOwner | QFile::WriteOwner);
        return full;
    }

    // A binary database of `count` small, distinct games.
    QString writeBinary(const QString& relative, int count) const
    {
        std::vector<ChessGame> games;
        for (int i = 0; i < count; ++i) {
            auto g = PGNImportService::parseGames(pgnGame("White" + std::to_string(i), "Black", "2020.01.02", "1-0",
                                                          "1. e4 e5 2. Nf3 Nc6"));
            games.push_back(g.at(0));
        }
        return writeBinaryGames(relative, games);
    }
    QString writeBinaryGames(const QString& relative, const std::vector<ChessGame>& games) const
    {
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).path());
        BinaryDatabaseWriter().writeDatabase(games, full.toStdString());
        return full;
    }

    QTemporaryDir dir;
    QString root;
};

// Records the notifications posted while it lives.
class NotificationRecorder {
public:
    NotificationRecorder()
    {
        id_ = NotificationCenter::defaultCenter().addObserver(QString(), nullptr,
                                                              [this](const Notification& n) { posted.push_back(n); });
    }
    ~NotificationRecorder() { NotificationCenter::defaultCenter().removeObserver(id_); }
    std::vector<Notification> named(const char* name) const
    {
        std::vector<Notification> out;
        for (const auto& n : posted)
            if (n.name == QLatin1String(name)) out.push_back(n);
        return out;
    }
    std::vector<Notification> posted;

private:
    NotificationCenter::ObserverId id_ = 0;
};

}  // namespace velmora::dbtest
