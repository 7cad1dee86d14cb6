// Engine lines to SAN, the legality check, and the SAN cache.
#include <gtest/gtest.h>

#include "engine/PVToSANConverter.h"
#include "engine/SANConversionCache.h"
#include "platform/Log.h"

namespace velmora {
namespace {

using Moves = std::vector<std::string>;

struct ConversionCase {
    const char* name;
    std::optional<std::string> fen;
    Moves uci;
    Moves san;
};

TEST(PVToSANConverter, Conversions) {
    const std::vector<ConversionCase> cases = {
        {"from the start", std::nullopt, {"e2e4", "e7e5", "g1f3"}, {"e4", "e5", "Nf3"}},
        {"four-field FEN", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3", {"e7e5"}, {"e5"}},
        {"five-field FEN", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0", {"e2e4"}, {}},
        {"unreadable text stops", std::nullopt, {"e2e4", "e2", "d2d4"}, {"e4"}},
        // An illegal move stops the line instead of being written as if it were played.
        {"illegal move stops", std::nullopt, {"e2e4", "e2e4", "d2d4"}, {"e4"}},
        {"piece that cannot move there", std::nullopt, {"g1g3"}, {}},
        {"queen promotion", "8/4P3/8/8/8/8/k7/4K3 w - - 0 1", {"e7e8q"}, {"e8=Q"}},
        {"knight promotion", "8/4P3/8/8/8/8/k7/4K3 w - - 0 1", {"e7e8n"}, {"e8=N"}},
        {"castling", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", {"e1g1"}, {"O-O"}},
        {"king onto rook is not castling", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", {"e1h1"}, {}},
        {"mate mark", std::nullopt, {"f2f3", "e7e5", "g2g4", "d8h4"}, {"f3", "e5", "g4", "Qh4#"}},
        {"empty", std::nullopt, {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(PVToSANConverter::convertToSAN(c.uci, c.fen), c.san) << c.name;
}

TEST(PVToSANConverter, InvalidMoveIsLoggedWithThePositionReached) {
    std::vector<std::string> errors;
    Log::setObserver([&](Log::Category, LogKind kind, const std::string& m) {
        if (kind == LogKind::Error) errors.push_back(m);
    });
    PVToSANConverter::convertToSAN({"e2e4", "e2", "d2d4"}, std::nullopt);
    Log::setObserver(nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Invalid UCI move: e2 in position: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"),
              std::string::npos);
}

TEST(PVToSANConverter, LimitValidationAndDiagnostics) {
    EXPECT_EQ(PVToSANConverter::convertToSAN({"e2e4", "e7e5", "g1f3", "b8c6"}, std::nullopt, 2), (Moves{"e4", "e5"}));
    EXPECT_TRUE(PVToSANConverter::convertToSAN({"e2e4"}, std::nullopt, 0).empty());

    EXPECT_EQ(PVToSANConverter::validateUCIMoves({"e2e4", "e2e4"}, std::nullopt), 1);
    EXPECT_EQ(PVToSANConverter::validateUCIMoves({}, std::nullopt), std::nullopt);
    EXPECT_EQ(PVToSANConverter::validateUCIMoves({"e2e4"}, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"), 0);

    auto good = PVToSANConverter::diagnosticInfo({"e2e4", "e7e5", "g1f3"}, std::nullopt);
    EXPECT_EQ(good.description(), "All 3 moves converted successfully");
    auto bad = PVToSANConverter::diagnosticInfo({"e2e4", "e7e5", "e4e5", "g1f3", "b8c6"}, std::nullopt);
    EXPECT_EQ(bad.firstInvalidIndex, 2);
    EXPECT_EQ(bad.description(), "2/5 moves converted (40.0%)");
    EXPECT_DOUBLE_EQ(bad.conversionRate(), 0.4);
}

TEST(SANConversionCache, KeysIgnoreMoveCountersButNotMoves) {
    SANConversionCache cache;
    cache.set("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {"e2e4", "e7e5"}, {"e4", "e5"});
    EXPECT_EQ(cache.get("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR  w KQkq - 7 30", {"e2e4", "e7e5"}),
              (Moves{"e4", "e5"}));
    EXPECT_FALSE(cache.get("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {"e2e4"}));
    cache.set("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {"e2e4", "e7e5"}, {"x"});
    EXPECT_EQ(cache.get("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {"e2e4", "e7e5"}), Moves{"x"});
}

TEST(SANConversionCache, EvictsTheLeastRecentlyUsedFifth) {
    SANConversionCache cache;
    auto key = [](int i) { return Moves{"m" + std::to_string(i)}; };
    for (int i = 0; i < 500; ++i) cache.set("f", key(i), {"s"});
    EXPECT_TRUE(cache.get("f", key(0))); // a hit counts as a use: entry 0 survives
    cache.set("f", key(499), {"again"}); // an existing key never evicts
    EXPECT_EQ(cache.size(), 500u);
    cache.set("f", key(500), {"s"});
    EXPECT_EQ(cache.size(), 401u);
    EXPECT_TRUE(cache.get("f", key(0)));
    EXPECT_FALSE(cache.get("f", key(1)));
    EXPECT_FALSE(cache.get("f", key(100)));
    EXPECT_TRUE(cache.get("f", key(101)));
}

} // namespace
} // namespace velmora

#include <thread>

namespace velmora {
namespace {

// Long lines are converted off the GUI thread while the GUI thread converts short ones.
TEST(PVToSANConverter, ConcurrentConversionsAgree) {
    const std::vector<std::string> pv = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1", "f8e7"};
    const auto expected = PVToSANConverter::convertToSAN(pv, std::nullopt);
    ASSERT_EQ(expected.size(), pv.size());
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i)
                if (PVToSANConverter::convertToSAN(pv, std::nullopt) != expected) ++mismatches;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, 0);
}

} // namespace
} // namespace velmora
