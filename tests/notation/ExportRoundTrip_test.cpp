#include "pgn/PGNExporter.h"
#include "pgn/PGNNormalizer.h"

#include "chess/PGNDate.h"
#include "pgn/PGNParser.h"
#include "pgn/PGNPlayback.h"
#include "pgn/VelmoraGameVisitor.h"

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct StoredGame {
    std::map<std::string, std::string> headers;
    std::string text;
};

std::vector<StoredGame> splitGames(const std::string& content, std::size_t limit) {
    std::vector<StoredGame> games;
    PGNParser parser = PGNParser::fromMemory(content);
    VelmoraGameVisitor visitor;
    while (games.size() < limit) {
        const auto before = static_cast<std::size_t>(parser.currentOffset());
        auto game = parser.readGame(visitor);
        if (!game) break;
        const auto after = static_cast<std::size_t>(parser.currentOffset());
        games.push_back({game->headers, content.substr(before, after - before)});
    }
    return games;
}

std::optional<std::string> tag(const std::map<std::string, std::string>& h, const char* name) {
    auto it = h.find(name);
    return it == h.end() ? std::nullopt : std::optional<std::string>(it->second);
}

std::optional<std::int64_t> rating(const std::map<std::string, std::string>& h, const char* name) {
    const auto v = tag(h, name);
    std::int64_t n = 0;
    if (!v || v->empty() || std::from_chars(v->data(), v->data() + v->size(), n).ptr != v->data() + v->size())
        return std::nullopt;
    return n;
}

ChessGame recordOf(const StoredGame& g) {
    ChessGame r;
    r.white = tag(g.headers, "White").value_or("");
    r.black = tag(g.headers, "Black").value_or("");
    r.result = parseGameResult(tag(g.headers, "Result").value_or("*")).value_or(GameResult::ongoing);
    r.date = parsePGNDate(tag(g.headers, "Date").value_or("")).value_or(makeUTCDate(2000, 1, 1));
    r.event = tag(g.headers, "Event");
    r.site = tag(g.headers, "Site");
    r.round = tag(g.headers, "Round");
    r.whiteElo = rating(g.headers, "WhiteElo");
    r.blackElo = rating(g.headers, "BlackElo");
    r.eco = tag(g.headers, "ECO");
    r.opening = tag(g.headers, "Opening");
    r.timeControl = tag(g.headers, "TimeControl");
    r.pgn = g.text;
    return r;
}

std::vector<std::string> mainline(std::string_view pgn) {
    std::vector<std::string> out;
    for (const ChessMove& m : PGNPlayback::moves(pgn)) out.push_back(m.uciString());
    return out;
}

// Tags the record decides: the export writes them from its fields.
std::map<std::string, std::string> expectedTags(const StoredGame& g, const ChessGame& r) {
    static const std::set<std::string> core{"Event", "Site", "Date", "Round", "White", "Black", "Result",
                                            "WhiteElo", "BlackElo", "ECO", "Opening", "TimeControl"};
    std::map<std::string, std::string> tags;
    for (const auto& [k, v] : g.headers)
        if (!core.count(k)) tags[k] = v;
    auto put = [&](const char* k, const std::optional<std::string>& v) {
        if (v && !v->empty()) tags[k] = *v;
    };
    put("Event", r.event.value_or("?"));
    put("Site", r.site.value_or("?"));
    put("Date", pgnDate(r.date));
    put("Round", r.round.value_or("?"));
    put("White", r.white);
    put("Black", r.black);
    put("Result", std::string(rawValue(r.result)));
    if (r.whiteElo) put("WhiteElo", std::to_string(*r.whiteElo));
    if (r.blackElo) put("BlackElo", std::to_string(*r.blackElo));
    put("ECO", r.eco);
    put("Opening", r.opening);
    put("TimeControl", r.timeControl);
    return tags;
}

void roundTrip(const fs::path& file, std::size_t limit, std::size_t& checked) {
    const std::string content = readFile(file);
    for (const StoredGame& g : splitGames(content, limit)) {
        const ChessGame record = recordOf(g);
        for (bool preserve : {false, true}) {
            const std::string exported = PGNExporter::exportGame(record, preserve);
            const std::string where = file.filename().string() + " game " + std::to_string(checked) + "\n" + exported;
            ASSERT_EQ(mainline(exported), mainline(g.text)) << where;
            const auto again = splitGames(exported, 2);
            ASSERT_EQ(again.size(), 1u) << where;
            EXPECT_EQ(again[0].headers, expectedTags(g, record)) << where;

            ChessGame second = record;
            second.pgn = exported;
            ASSERT_EQ(PGNExporter::exportGame(second, preserve), exported) << where;
        }
        ++checked;
    }
}

TEST(ExportRoundTrip, TrickyFiles) {
    std::size_t checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(VELMORA_TESTDATA) / "pgn" / "tricky")) {
        if (!entry.is_regular_file()) continue;
        roundTrip(entry.path(), 1000, checked);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(checked, 900u);
}

// Tag values holding a backslash or a quote: read as meant, written escaped once, read back the same.
TEST(ExportRoundTrip, TagEscapes) {
    const std::string stored = "[Event \"the \\\"Open\\\"\"]\n[Site \"C:\\\\games\\\\new\"]\n[White \"W\"]\n"
                               "[Black \"B\"]\n[Annotator \"ends in \\\\\"]\n\n1. e4 *";
    const auto games = splitGames(stored, 2);
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].headers.at("Event"), "the \"Open\"");
    EXPECT_EQ(games[0].headers.at("Site"), "C:\\games\\new");
    EXPECT_EQ(games[0].headers.at("Annotator"), "ends in \\");
    const std::string exported = PGNExporter::exportGame(recordOf(games[0]), false);
    for (const char* line : {"[Event \"the \\\"Open\\\"\"]", "[Site \"C:\\\\games\\\\new\"]", "[Annotator \"ends in \\\\\"]"})
        EXPECT_NE(exported.find(line), std::string::npos) << line << "\n" << exported;
    const auto again = splitGames(exported, 2);
    ASSERT_EQ(again.size(), 1u);
    for (const char* name : {"Event", "Site", "Annotator"}) EXPECT_EQ(again[0].headers.at(name), games[0].headers.at(name)) << name;
}

TEST(ExportRoundTrip, MediumFiles) {
    std::size_t checked = 0;
    for (const char* name : {"masters-sample-10k.pgn", "lichess-user-3970.pgn"}) {
        roundTrip(fs::path(VELMORA_TESTDATA) / "pgn" / "medium" / name, 250, checked);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(checked, 500u);
}

}  // namespace
}  // namespace velmora

namespace velmora {

struct PGNNormalizerTestAccess {
    static PGNNormalizer::Result everyStep(std::string_view pgn, bool remove) { return PGNNormalizer::normalize(pgn, remove, false); }
};

namespace {

// Skipping the steps that have nothing to do gives the same bytes and issues as running all ten.
TEST(ExportRoundTrip, NormaliserShortcutsChangeNothing) {
    std::size_t games = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(VELMORA_TESTDATA) / "pgn")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".pgn") continue;
        for (const StoredGame& g : splitGames(readFile(entry.path()), 300)) {
            for (bool remove : {false, true}) {
                const auto fast = PGNNormalizer::normalize(g.text, remove);
                const auto full = PGNNormalizerTestAccess::everyStep(g.text, remove);
                ASSERT_EQ(fast.pgn, full.pgn) << entry.path();
                ASSERT_TRUE(fast.issues == full.issues) << entry.path();
            }
            ++games;
        }
    }
    EXPECT_GT(games, 1000u);
}

}  // namespace
}  // namespace velmora
