#include "pgn/ECOClassifier.h"
#include "pgn/ECODatabase.h"
#include "pgn/OpeningLabels.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using Moves = std::vector<std::string>;

TEST(ECODatabase, DeepestLineThatIsAPrefix) {
    const ECODatabase db(std::filesystem::path(VELMORA_DATA) / "eco");
    ASSERT_GT(db.openings().size(), 3000u);
    struct Case {
        Moves moves;
        const char* code;
        const char* name;
    };
    const Case cases[] = {
        {{"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "h3", "h6"}, "C70", "Ruy Lopez: Morphy Defense"},
        {{"e4", "c5", "Nf3+", "d6!?"}, "B50", "Sicilian Defense: Modern Variations"},  // marks ignored
        {{"e4"}, "B00", "King's Pawn Game"},
        {{"d4", "d5"}, "D00", "Queen's Pawn Game"},
    };
    for (const Case& c : cases) {
        const auto found = db.findBestMatchingOpening(c.moves);
        ASSERT_TRUE(found) << c.code;
        EXPECT_EQ(found->ecoCode, c.code);
        EXPECT_EQ(found->name, c.name);
    }
    EXPECT_FALSE(db.findBestMatchingOpening({}));
    EXPECT_FALSE(db.findBestMatchingOpening({"h5", "a5"}));  // no line starts like this
}

TEST(ECODatabase, SharedCatalogueFindsTheShippedData) {
    EXPECT_FALSE(ECODatabase::dataDirectory().empty());
    EXPECT_EQ(ECODatabase::shared().openings().size(), ECODatabase(std::filesystem::path(VELMORA_DATA) / "eco").openings().size());
}

TEST(ECODatabase, DataFolderFromTheEnvironmentComesFirst) {
    const fs::path dir = fs::temp_directory_path() / ("velmora-eco-" + std::to_string(::getpid()));
    fs::create_directories(dir / "eco");
    std::ofstream(dir / "eco" / "x.tsv") << "eco\tname\tpgn\nA00\tTest Opening\t1. h4 h5\n";
    ::setenv("VELMORA_DATA_DIR", dir.c_str(), 1);
    EXPECT_EQ(ECODatabase::dataDirectory(), dir);
    ::setenv("VELMORA_DATA_DIR", (dir / "missing").c_str(), 1);
    EXPECT_NE(ECODatabase::dataDirectory(), dir / "missing");  // falls back when the folder has no lists
    ::unsetenv("VELMORA_DATA_DIR");
    const ECODatabase db(dir / "eco");
    ASSERT_EQ(db.openings().size(), 1u);
    EXPECT_EQ(db.findBestMatchingOpening({"h4", "h5", "a4"})->name, "Test Opening");
    fs::remove_all(dir);
}

TEST(ECODatabase, MoveListDropsMoveNumbers) {
    const DetailedOpening o{"C70", "x", "1. e4 e5 2. Nf3 Nc6 3... a6  12.Bb5"};
    EXPECT_EQ(o.moveList(), (Moves{"e4", "e5", "Nf3", "Nc6", "a6", "12.Bb5"}));
}

TEST(ECOClassifier, LongestPrefixInTheClassicalTable) {
    const auto winawer = ECOClassifier::classify({"e4", "e6", "d4", "d5", "Nc3", "Bb4", "Ne2"});
    ASSERT_TRUE(winawer);
    EXPECT_EQ(winawer->code, "C15");
    EXPECT_EQ(winawer->ply, 6);
    const auto french = ECOClassifier::classify({"e4", "e6", "Nf3"});
    ASSERT_TRUE(french);
    EXPECT_EQ(french->code, "C00");
    EXPECT_EQ(french->name, "French Defense");
    EXPECT_EQ(french->ply, 2);
    const auto kingsPawn = ECOClassifier::classify({"e4", "h6"});
    ASSERT_TRUE(kingsPawn);
    EXPECT_EQ(kingsPawn->code, "B00");
    EXPECT_FALSE(ECOClassifier::classify({}));
    EXPECT_FALSE(ECOClassifier::classify({"Nh4"}));
}

TEST(OpeningLabels, ResolveRules) {
    using S = std::optional<std::string>;
    struct Case {
        const char* name;
        S eco, opening;
        std::optional<EnhancedOpeningMatch> match;
        std::optional<std::int64_t> plies;
        std::optional<OpeningLabel> expected;
    };
    const EnhancedOpeningMatch shortMatch{"b20", "Sicilian Defense", 2};
    const EnhancedOpeningMatch deepMatch{"C70", "Ruy Lopez: Morphy Defense", 6};
    const Case cases[] = {
        {"stored only", S{" c15 "}, S{"French\n"}, std::nullopt, 4, OpeningLabel{"C15", "French"}},
        {"stored code without name", S{"C15"}, std::nullopt, std::nullopt, 4, OpeningLabel{"C15", ""}},
        {"name without code", std::nullopt, S{"French"}, std::nullopt, 4, std::nullopt},
        {"blank code", S{"  "}, S{"French"}, std::nullopt, 4, std::nullopt},
        {"invalid code kept as is", S{"a1"}, S{"x"}, std::nullopt, 4, OpeningLabel{"a1", "x"}},
        {"short match keeps stored label", S{"C15"}, S{"French"}, shortMatch, 8, OpeningLabel{"C15", "French"}},
        {"unknown length keeps stored label", S{"C15"}, S{"French"}, shortMatch, std::nullopt, OpeningLabel{"C15", "French"}},
        {"nine plies take the match", S{"C15"}, S{"French"}, shortMatch, 9, OpeningLabel{"B20", "Sicilian Defense"}},
        {"empty name takes the match", S{"C15"}, S{""}, shortMatch, 4, OpeningLabel{"B20", "Sicilian Defense"}},
        {"same code takes the match", S{"b20"}, S{"Sicilian"}, shortMatch, 4, OpeningLabel{"B20", "Sicilian Defense"}},
        {"deep match wins", S{"C15"}, S{"French"}, deepMatch, 8, OpeningLabel{"C70", "Ruy Lopez: Morphy Defense"}},
        {"invalid stored code never wins", S{"XYZ"}, S{"French"}, shortMatch, 4, OpeningLabel{"B20", "Sicilian Defense"}},
        {"match without stored values", std::nullopt, std::nullopt, shortMatch, 30, OpeningLabel{"B20", "Sicilian Defense"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveOpeningInfo(c.eco, c.opening, c.match, c.plies), c.expected) << c.name;
}

TEST(OpeningLabels, OpeningInfoWeighsTheSources) {
    ChessGame game;
    game.eco = "c15";
    game.opening = "French";
    const Moves sicilian{"e4", "c5", "Nf3", "d6", "d4", "cxd4", "Nxd4", "Nf6", "Nc3"};
    EXPECT_EQ(openingInfo(game, sicilian, OpeningLookupMode::standard), (OpeningLabel{"C15", "French"}));
    EXPECT_EQ(openingInfo(game, sicilian, OpeningLookupMode::enhanced)->eco, "B54");

    ChessGame noCode;
    noCode.opening = "Whatever";
    EXPECT_EQ(openingInfo(noCode, Moves{"e4", "e6", "d4"}, OpeningLookupMode::standard),
              (OpeningLabel{"C00", "French Defense"}));
    EXPECT_EQ(openingInfo(ChessGame{}, Moves{}, OpeningLookupMode::standard), std::nullopt);
    EXPECT_EQ(openingInfo(ChessGame{}, Moves{}, OpeningLookupMode::enhanced), std::nullopt);

    // Without a move list the stored text is replayed.
    ChessGame stored;
    stored.pgn = "[Event \"x\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *";
    EXPECT_EQ(openingInfo(stored), (OpeningLabel{"C70", "Ruy Lopez: Morphy Defense"}));
}

TEST(OpeningLabels, SubLines) {
    struct Case {
        OpeningLabel a, b;
        bool moreSpecific;
    };
    const Case cases[] = {
        {{"C15", "French Defense: Winawer Variation"}, {"C15", "French Defense"}, true},
        {{"c15", "French Defense, Winawer"}, {"C15", "French Defense"}, true},
        {{"C15", "French Defense"}, {"C15", "French Defense"}, false},
        {{"C15", "French-Winawer"}, {"C15", "French Winawer"}, false},
        {{"C16", "French Defense: Winawer Variation"}, {"C15", "French Defense"}, false},
        {{"C15", "French Defenses"}, {"C15", "French Defense"}, false},
        {{"C15", "French"}, {"C15", ""}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isMoreSpecificOpeningInfo(c.a, c.b), c.moreSpecific) << c.a.opening << " / " << c.b.opening;
        EXPECT_EQ(preferDisplayOpeningInfo(c.b, c.a), c.moreSpecific ? c.a : c.b);
    }
    const OpeningLabel l{"A00", "x"};
    EXPECT_EQ(preferDisplayOpeningInfo(std::nullopt, l), l);
    EXPECT_EQ(preferDisplayOpeningInfo(l, std::nullopt), l);
    EXPECT_EQ(preferDisplayOpeningInfo(std::nullopt, std::nullopt), std::nullopt);
}

TEST(OpeningLabels, ComparableNames) {
    EXPECT_EQ(normalizedOpeningNameForSpecificity("Réti Opening: King's Indian Attack"), "reti opening king's indian attack");
    EXPECT_EQ(normalizedOpeningNameForSpecificity("  Nimzo_Indian -- ÉCOLE\t(Main)  "), "nimzo indian ecole main");
    EXPECT_EQ(normalizedOpeningNameForSpecificity(""), "");
}

}  // namespace
}  // namespace velmora
