// "Select Game": one row per game of the game manager, and the chosen game handed to the analysis.
#include <QListView>
#include <QTest>

#include "PaneTestSupport.h"
#include "platform/GameHolders.h"
#include "ui/analysis/GamePickerDialog.h"

namespace velmora::test {
namespace {

using namespace analysispane;
using namespace std::chrono_literals;

class FixedGameStore final : public GameStoreAccess {
public:
    explicit FixedGameStore(std::vector<ChessGame> games) : games_(std::move(games)) {}
    std::vector<ChessGame> games() const override { return games_; }

private:
    std::vector<ChessGame> games_;
};

ChessGame game(std::string white, std::string black, GameResult result) {
    ChessGame g;
    g.white = std::move(white);
    g.black = std::move(black);
    g.result = result;
    return g;
}

// A game manager whose history holds these games.
std::unique_ptr<GameManager> managerOver(std::vector<ChessGame> games) {
    GameStoreAccess::setShared(std::make_shared<FixedGameStore>(std::move(games)));
    auto manager = std::make_unique<GameManager>();
    bool loaded = false;
    QObject::connect(manager.get(), &GameManager::gameHistoryChanged, [&loaded] { loaded = true; });
    pumpUntil([&] { return loaded; }, 5s);
    GameStoreAccess::setShared(nullptr);
    return manager;
}

TEST(GamePicker, RowsAndTheTappedGame) {
    const std::vector<ChessGame> games = {game("Carlsen", "Nakamura", GameResult::whiteWins),
                                          game("Carlsen", "Nakamura", GameResult::ongoing),
                                          game("", "", GameResult::draw)};
    auto manager = managerOver(games);
    std::vector<ChessGame> chosen;
    GamePickerDialog picker(*manager, 1.0, [&](const ChessGame& g) { chosen.push_back(g); });
    picker.resize(360, 420);
    picker.show();
    QApplication::processEvents();
    QAbstractItemModel& model = *picker.list()->model();
    ASSERT_EQ(model.rowCount(), 3);
    const struct {
        const char* players;
        const char* result;
    } rows[] = {{"Carlsen vs Nakamura", "1-0"}, {"Carlsen vs Nakamura", "*"}, {" vs ", "1/2-1/2"}};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(model.index(row, 0).data(Qt::DisplayRole).toString(), QString::fromLatin1(rows[row].players)) << row;
        EXPECT_EQ(model.index(row, 0).data(Qt::UserRole + 1).toString(), QString::fromLatin1(rows[row].result)) << row;
    }
    // Two games of the same players are separate rows: the click passes the very game of its row.
    QTest::mouseClick(picker.list()->viewport(), Qt::LeftButton, {}, picker.list()->visualRect(model.index(1, 0)).center());
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].id, games[1].id);
    EXPECT_EQ(chosen[0].result, GameResult::ongoing);
}

TEST(GamePicker, AnEmptyHistoryOffersNothing) {
    auto manager = managerOver({});
    int calls = 0;
    GamePickerDialog picker(*manager, 1.0, [&](const ChessGame&) { ++calls; });
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("Select Game"));
    EXPECT_EQ(picker.list()->model()->rowCount(), 0);
    picker.choose(0);
    picker.choose(-1);
    EXPECT_EQ(calls, 0);
}

TEST(GamePicker, ThePaneLoadsTheChosenGameAndClosesThePicker) {
    PaneHarness h;
    const std::vector<ChessGame> games = {game("Anand", "Kramnik", GameResult::draw), game("Topalov", "Kramnik", GameResult::blackWins)};
    auto manager = managerOver(games);
    AnalysisPaneServices services = h.services();
    services.games = manager.get();
    AnalysisPaneView pane(services);
    pane.resize(640, 360);
    pane.show();
    pumpFor(50ms);
    pane.showGamePicker();
    QPointer<GamePickerDialog> picker = pane.findChild<GamePickerDialog*>();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->isVisible());
    picker->choose(1);
    ASSERT_TRUE(h.analysis->currentGame());
    EXPECT_EQ(h.analysis->currentGame()->id, games[1].id);
    EXPECT_TRUE(!picker || !picker->isVisible()) << "the picker stayed open";
}

} // namespace
} // namespace velmora::test
