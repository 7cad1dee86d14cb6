// The book panes get the shown position after moves and jumps, only while one is visible.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "game/GameTestSupport.h"
#include "game/InMemoryGameHosts.h"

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
