#pragma once
// Shared fixture of the database tests: a fresh service state and a scratch folder per test.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <string>
#include <vector>

#include "database/DatabaseError.h"
#include "database/DatabaseService.h"
#include "dbformat/BinaryDatabaseError.h"
#include "database/PGNImportService.h"
#include "dbformat/BinaryDatabaseWriter.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/DatabaseScratchTest.h"
#include "support/TaskRunner.h"

namespace velmora::dbtest {

// Waits for a task on the event loop; its exception is rethrown here.
template <class T>
T run(QCoro::Task<T>&& task)
{
    return testsupport::runTask(std::move(task), [](auto& recorder, const bool&) {
        QCoro::waitFor(recorder);
        return true;
    });
}

// Reads an import run's events to their end.
inline std::vector<PGNImportEventValue> collectImportEvents(PGNImportHandle& handle)
{
    auto all = [](PGNImportEventStream* stream) -> QCoro::Task<std::vector<PGNImportEventValue>> {
        std::vector<PGNImportEventValue> out;
        while (auto e = co_await stream->next()) out.push_back(std::move(*e));
        co_return out;
    };
    return QCoro::waitFor(all(&handle.events()));
}

inline std::string pgnGame(const std::string& white, const std::string& black, const std::string& date,
                           const std::string& result, const std::string& moves, const std::string& extraTags = {})
{
    return "[Event \"Test\"]\n[White \"" + white + "\"]\n[Black \"" + black + "\"]\n[Date \"" + date +
           "\"]\n[Result \"" + result + "\"]\n" + extraTags + "\n" + moves + " " + result + "\n\n";
}

class DatabaseTest : public testsupport::DatabaseScratchTest {
protected:
    void SetUp() override
    {
        DatabaseScratchTest::SetUp();
        if (HasFatalFailure()) return;
        UserDefaults::standard().remove(QStringLiteral("db_binaryInitialStubLimit"));
    }

    DatabaseService& service() { return DatabaseService::shared(); }

    QString write(const QString& relative, const std::string& content) const
    {
        return writeBytes(relative, content.data(), qint64(content.size()));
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
