#pragma once
// Shared pieces of the game-list widget tests: a private settings file, small games and rows,
// a database loaded into a list model, and where pictures of the widgets are saved.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "browser/DatabaseViewModel.h"
#include "chess/PGNDate.h"
#include "platform/UserDefaults.h"
#include "support/DatabaseScratchTest.h"

namespace velmora::gamelisttest {

inline ChessGame game(std::string white, std::string black, GameResult result, std::optional<int64_t> plies = 40)
{
    ChessGame g;
    g.white = std::move(white);
    g.black = std::move(black);
    g.result = result;
    g.date = makeUTCDate(2024, 3, 10);
    g.event = "Wijk aan Zee";
    g.whiteElo = 2780;
    g.blackElo = 2750;
    g.eco = "C65";
    g.cachedPlyCount = plies;
    g.pgn = "1. e4 e5 2. Nf3 Nc6 3. Bb5 Nf6 *";
    return g;
}

inline GameListRows rows(int count)
{
    GameListRows out;
    const GameResult results[] = {GameResult::whiteWins, GameResult::draw, GameResult::blackWins, GameResult::ongoing};
    for (int i = 0; i < count; ++i)
        out.push_back(GameListRow::make(game("White " + std::to_string(i + 1), "Black " + std::to_string(i + 1),
                                             results[i % 4]),
                                        i + 1));
    return out;
}

// A scratch folder with its own settings file and a fresh database service.
class GameListTest : public testsupport::DatabaseScratchTest {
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
    // The database of a PGN file, loaded into the list model and waited for.
    void load(DatabaseViewModel& vm, const QString& file)
    {
        vm.loadGames(ChessDatabase(QFileInfo(file).completeBaseName(), file));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !vm.hasPendingWork() && !vm.isLoading() && !vm.isLoadingMore(); }, 60000));
    }

    std::unique_ptr<UserDefaults> defaults;
};

// Pictures go to $VELMORA_GRAB_DIR when set, else to the system's temporary folder.
inline QString grabPath(const QString& name)
{
    const QString dir = qEnvironmentVariable("VELMORA_GRAB_DIR", QDir::tempPath());
    QDir().mkpath(dir);
    return QDir(dir).filePath(name);
}

}  // namespace velmora::gamelisttest
