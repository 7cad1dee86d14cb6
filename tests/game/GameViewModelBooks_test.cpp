// The book panes get the shown position after moves and jumps, only while one is visible.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "game/GameTestSupport.h"
#include "game/InMemoryGameHosts.h"
#include "pgn/PGNPlayback.h"

namespace velmora {
namespace {

using namespace gametest;
using Manager = GameOpeningBooks::Manager;

TEST(GameBooks, ThePositionReachesTheBooksInUseOnceTheEventLoopRuns) {
    InMemoryOpeningBooks books;
    books.activeBooks[Manager::white] = std::make_shared<InMemoryOpeningBook>();
    InMemoryGameAppState app;
    app.books = &books;
    InMemoryPaneVisibility panes;
    GameViewModel vm(&app);
    vm.setPaneManager(&panes);

    play(vm, {"e2e4"});
    QCoreApplication::processEvents();
    EXPECT_TRUE(books.receivedFENs.empty());  // no book pane visible
    EXPECT_EQ(vm.bookUpdateCounter(), 0);

    panes.visibleKinds = {"openingBookWhite"};
    play(vm, {"e7e5"});
    vm.jumpTo(1);
    EXPECT_TRUE(books.receivedFENs.empty());  // scheduled, not run
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();  // Black is to move: White's book follows a turn later
    // Both requests are served by one refresh that reads the board as it is then.
    ASSERT_EQ(books.receivedFENs[Manager::white].size(), 1u);
    EXPECT_EQ(books.receivedFENs[Manager::white][0], vm.board().toFEN());
    EXPECT_FALSE(books.receivedFENs.count(Manager::black));
    EXPECT_EQ(vm.bookUpdateCounter(), 1);

    vm.setPaneManager(nullptr);
    play(vm, {"g8f6"});
    QCoreApplication::processEvents();
    EXPECT_EQ(vm.bookUpdateCounter(), 1);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

using namespace gametest;
using Manager = GameOpeningBooks::Manager;

// Books that log the order of their updates and, when asked, answer only when told to.
class RecordingBooks : public InMemoryOpeningBooks {
public:
    std::vector<std::string> order;
    bool holdAnswers = false;
    std::vector<std::function<void()>> held;
    std::vector<std::string> published;

    void updateSuggestions(Manager manager, const ChessBoard& board, std::function<bool()> isCurrent,
                           std::function<void()> done) override {
        order.push_back(manager == Manager::white ? "white" : manager == Manager::black ? "black" : "shared");
        auto answer = [this, board, isCurrent, done] {
            if (isCurrent()) published.push_back(board.positionKey());
            done();
        };
        if (holdAnswers)
            held.push_back(answer);
        else
            answer();
    }
};

TEST(GameBooks, TheSideToMoveFirstTheSharedBookOnlyWithItsPaneTheOtherSideAfterATurn) {
    const struct {
        const char* name;
        std::set<std::string> panes;
        std::set<Manager> active;
        std::vector<std::string> moves;
        std::vector<std::string> order;
    } cases[] = {
        {"all three, White to move", {"openingBook"}, {Manager::white, Manager::black, Manager::shared}, {}, {"white", "shared", "black"}},
        {"all three, Black to move", {"openingBook"}, {Manager::white, Manager::black, Manager::shared}, {"e2e4"}, {"black", "shared", "white"}},
        {"only the tree pane: no shared book", {"openingTree"}, {Manager::white, Manager::shared}, {"e2e4"}, {"white"}},
        {"no book in use", {"openingBook"}, {}, {}, {}},
        {"no book pane", {"database"}, {Manager::white}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingBooks books;
        for (auto m : c.active) books.activeBooks[m] = std::make_shared<InMemoryOpeningBook>();
        InMemoryGameAppState app;
        app.books = &books;
        InMemoryPaneVisibility panes;
        panes.visibleKinds = c.panes;
        GameViewModel vm(&app);
        vm.setPaneManager(&panes);
        play(vm, c.moves);
        vm.updateOpeningBookPosition();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(books.order, c.order);
        EXPECT_EQ(vm.bookUpdateCounter(), int(c.order.size()));
    }
}

TEST(GameBooks, AnAnswerThatComesAfterANewerOneIsDropped) {
    RecordingBooks books;
    books.holdAnswers = true;
    books.activeBooks[Manager::white] = std::make_shared<InMemoryOpeningBook>();
    InMemoryGameAppState app;
    app.books = &books;
    InMemoryPaneVisibility panes;
    panes.visibleKinds = {"openingBookWhite"};
    GameViewModel vm(&app);
    vm.setPaneManager(&panes);
    vm.updateOpeningBookPosition();
    QCoreApplication::processEvents();
    const std::string first = vm.board().positionKey();
    play(vm, {"e2e4", "e7e5"});
    QCoreApplication::processEvents();
    ASSERT_EQ(books.held.size(), 2u);
    books.held[1]();  // the newer position answers first
    books.held[0]();  // then the older one
    EXPECT_EQ(books.published, std::vector<std::string>{vm.board().positionKey()});
    EXPECT_NE(first, vm.board().positionKey());
    EXPECT_EQ(vm.bookUpdateCounter(), 1);
}

ChessMove bookMove(const std::string& pgnMoves) { return PGNPlayback::moves("[Event \"b\"]\n\n" + pgnMoves).back(); }

TEST(GameBooks, LeavingTheBookAddsItsTopMoveAsALine) {
    auto book = std::make_shared<InMemoryOpeningBook>();
    InMemoryOpeningBooks books;
    books.activeBooks[Manager::shared] = book;
    InMemoryGameAppState app;
    app.books = &books;
    InMemoryPaneVisibility panes;
    panes.visibleKinds = {"openingBook"};
    GameViewModel vm(&app);
    vm.setPaneManager(&panes);
    const ChessBoard start;
    book->addMoves(start.positionKey(), {bookMove("1. e4"), bookMove("1. d4")});
    book->setPosition(start);

    play(vm, {"d2d4"});  // in book: nothing suggested
    EXPECT_TRUE(vm.variations().empty());
    vm.jumpTo(0);
    QCoreApplication::processEvents();
    play(vm, {"c2c4"});  // out of book, inside the mainline: a user line, then the book's line under it
    ASSERT_EQ(vm.variations().size(), 2u);
    const auto& suggestion = vm.variations()[1];
    EXPECT_EQ(suggestion.moves[0].notation, "e4");
    EXPECT_EQ(suggestion.startPly, 1);
    EXPECT_EQ(suggestion.parentId, vm.variations()[0].id);
    EXPECT_EQ(lookup<bool>(suggestion.moves[0].metadata, "isBookSuggestion"), true);
    EXPECT_EQ(lookup<std::string>(suggestion.moves[0].metadata, "variationId"), suggestion.id.uuidString());

    // A castling suggestion moves the rook in its position.
    GameViewModel castle(&app);
    castle.setPaneManager(&panes);
    play(castle, {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "f8c5"});
    QCoreApplication::processEvents();
    const ChessBoard here = castle.board();
    ChessMove oo = bookMove("1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. O-O");
    book->addMoves(here.positionKey(), {oo});
    book->setPosition(here);
    play(castle, {"d2d3"});
    ASSERT_EQ(castle.variations().size(), 1u);
    EXPECT_EQ(castle.variations()[0].startPly, 7);
    EXPECT_EQ(castle.variations()[0].moves[0].fen, oo.fen);
    QCoreApplication::processEvents();  // the book now stands after 4. d3, where it has no moves
    play(castle, {"d7d6"});
    EXPECT_EQ(castle.variations().size(), 1u);
}

TEST(GameBooks, TheBuiltTreeAnswersWhenNoBookDoesAndOnlyWhenAllowed) {
    InMemoryOpeningBooks books;
    books.builtTree = std::make_shared<InMemoryOpeningBook>();
    books.builtTree->addMoves(ChessBoard().positionKey(), {bookMove("1. e4")});
    InMemoryGameAppState app;
    app.books = &books;
    InMemoryPaneVisibility panes;
    panes.visibleKinds = {"openingTree"};
    GameViewModel vm(&app);
    vm.setPaneManager(&panes);
    EXPECT_EQ(vm.getActiveOpeningBookProvider(false), nullptr);
    GameMoveProvider* tree = vm.getActiveOpeningBookProvider(true);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(sans(tree->getApprovedMoves()), std::vector<std::string>{"e4"});
}

TEST(GameBooks, TheGameAnswersAsAMoveSource) {
    GameViewModel vm;
    play(vm, {"e2e4", "e7e5", "g1f3"});
    vm.jumpTo(1);
    play(vm, {"c7c5"});
    vm.setActiveVariation(std::nullopt);
    vm.jumpTo(1);
    EXPECT_EQ(sans(vm.getApprovedMoves()), (std::vector<std::string>{"e5", "c5"}));
    EXPECT_TRUE(vm.hasMovesAvailable());
    const auto meta = vm.getMoveMetadata(vm.mainlineMoves()[2]);
    EXPECT_EQ(lookup<int64_t>(meta, "ply"), 3);
    EXPECT_EQ(lookup<int64_t>(meta, "moveNumber"), 2);
    EXPECT_EQ(lookup<std::string>(meta, "color"), "white");
    EXPECT_EQ(lookup<bool>(meta, "isVariation"), false);
    vm.jumpTo(3);
    EXPECT_TRUE(vm.getApprovedMoves().empty());
    EXPECT_FALSE(vm.hasMovesAvailable());
}

}  // namespace
}  // namespace velmora
