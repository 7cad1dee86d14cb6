#pragma once
// Shared pieces of the game-list tests: a scratch folder with a fresh database service and
// settings file, small game and file builders, and waits on the event loop.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "browser/DatabaseViewModel.h"
#include "chess/ChessGame.h"
#include "chess/PGNDate.h"
#include "database/DatabaseService.h"
#include "dbformat/BinaryDatabaseWriter.h"
#include "platform/UserDefaults.h"
#include "support/DatabaseScratchTest.h"
#include "support/TaskRunner.h"

namespace velmora::browsertest {

// A game with the given headers and a short main line written into its PGN text.
inline ChessGame game(std::string white, std::string black, GameResult result = GameResult::draw,
                      std::string moves = "1. e4 e5 2. Nf3 Nc6", std::string date = "2020.01.01")
{
    ChessGame g;
    g.white = std::move(white);
    g.black = std::move(black);
    g.result = result;
    g.date = parsePGNDate(date).value_or(makeUTCDate(2020, 1, 1));
    g.pgn = "[White \"" + g.white + "\"]\n[Black \"" + g.black + "\"]\n[Result \"" + std::string(rawValue(result)) +
            "\"]\n[Date \"" + date + "\"]\n\n" + moves + " " + std::string(rawValue(result)) + "\n";
    return g;
}

// Ratings in the record and as tags of its PGN text.
inline void setRatings(ChessGame& g, std::optional<int64_t> white, std::optional<int64_t> black)
{
    g.whiteElo = white;
    g.blackElo = black;
    std::string tags;
    if (white) tags += "[WhiteElo \"" + std::to_string(*white) + "\"]\n";
    if (black) tags += "[BlackElo \"" + std::to_string(*black) + "\"]\n";
    g.pgn.insert(0, tags);
}

// PGN text of the games, one after another.
inline std::string pgnText(const std::vector<ChessGame>& games)
{
    std::string out;
    for (const auto& g : games) out += g.pgn + "\n";
    return out;
}

// Waits, pumping the event loop, until the predicate holds (false after `ms`).
template <class P>
bool waitUntil(P&& predicate, int ms = 60000)
{
    return QTest::qWaitFor(std::forward<P>(predicate), ms);
}

inline bool settled(const DatabaseViewModel& vm, int ms = 60000)
{
    return waitUntil([&] { return !vm.hasPendingWork() && !vm.isLoading() && !vm.isLoadingMore(); }, ms);
}

class BrowserTest : public testsupport::DatabaseScratchTest {
protected:
    void SetUp() override
    {
        DatabaseScratchTest::SetUp();
        defaults = std::make_unique<UserDefaults>(root + "/defaults.json");
        UserDefaults::setStandard(defaults.get());
    }
    void TearDown() override
    {
        UserDefaults::setStandard(nullptr);
        DatabaseScratchTest::TearDown();
    }
    QString writePGN(const QString& name, const std::vector<ChessGame>& games)
    {
        const std::string text = pgnText(games);
        return writeBytes(name, text.data(), qint64(text.size()));
    }
    ChessDatabase database(const QString& file) { return ChessDatabase(QFileInfo(file).completeBaseName(), file); }
    // The loaded list of the file, waited for.
    void load(DatabaseViewModel& vm, const ChessDatabase& db)
    {
        vm.loadGames(db);
        ASSERT_TRUE(settled(vm));
    }
    static std::vector<std::string> whites(const GameListRows& rows)
    {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.game().white);
        return out;
    }
    static std::vector<int64_t> numbers(const GameListRows& rows)
    {
        std::vector<int64_t> out;
        for (const auto& r : rows) out.push_back(r.sequenceNumber);
        return out;
    }

    std::unique_ptr<UserDefaults> defaults;
};

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Runs a list operation that reports by throwing; its error, if any.
template <class T>
std::optional<DatabaseViewModel::GameNumberAdjustmentError> refusal(QCoro::Task<T> task)
{
    try {
        testsupport::runTask(std::move(task), [](auto&, const bool& done) { return QTest::qWaitFor([&] { return done; }, 60000); });
    } catch (const DatabaseViewModel::GameNumberAdjustmentError& e) {
        return e;
    }
    return std::nullopt;
}

template <class T>
T result(QCoro::Task<T> task)
{
    return testsupport::runTask(std::move(task), [](auto&, const bool& done) { return QTest::qWaitFor([&] { return done; }, 60000); });
}

}  // namespace velmora::browsertest
