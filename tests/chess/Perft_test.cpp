#include <gtest/gtest.h>

#include "chess/Perft.h"

using namespace velmora;

TEST(Perft, StartDepth4) { EXPECT_EQ(perft(ChessBoard::kStartFEN, 4), 197281u); }
