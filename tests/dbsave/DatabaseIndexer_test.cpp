#include <gtest/gtest.h>

#include "database/DatabaseIndexer.h"
#include "pgn/PGNParser.h"
#include "pgn/VelmoraGameVisitor.h"
#include "DbSaveTestSupport.h"

namespace velmora::savetest {
namespace {

std::string game(int i, const std::string& extraTags = {})
{
    return "[Event \"E\"]\n[White \"W" + std::to_string(i) + "\"]\n[Black \"B\"]\n[Result \"1-0\"]\n" + extraTags +
           "\n1. e4 e5 2. Nf3 1-0\n\n";
}

std::string games(int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += game(i);
    return out;
}

PartialGame parse(const std::string& text)
{
    auto parser = PGNParser::fromMemory(text);
    VelmoraGameVisitor visitor(true, true);
    return parser.readGame(visitor).value();
}

class IndexerTest : public ScratchTest {};

TEST_F(IndexerTest, ProgressCallsAndContiguousSpans)
{
    struct Case {
        int games;
        std::string prefix;
        std::vector<std::pair<int64_t, int64_t>> calls;
    };
    const std::vector<Case> cases = {
        {0, "", {{0, 0}}},
        {250, "\xEF\xBB\xBF \n", {{100, 250}, {200, 250}, {250, 250}}},
        {1000, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.games);
        const QByteArray text = QByteArray::fromStdString(c.prefix + games(c.games));
        const QString p = write(QStringLiteral("g.pgn"), text);
        std::vector<std::pair<int64_t, int64_t>> calls;
        const DatabaseIndex index =
            DatabaseIndexer().buildIndex(p, [&](int64_t done, int64_t expected) { calls.emplace_back(done, expected); });
        if (c.games == 1000) {
            ASSERT_EQ(calls.size(), 11u);
            EXPECT_EQ(calls.front(), (std::pair<int64_t, int64_t>(100, 1000)));
            EXPECT_EQ(calls[9], calls[10]);
        } else {
            EXPECT_EQ(calls, c.calls);
        }
        ASSERT_EQ(index.gameCount, c.games);
        int64_t at = 0;
        for (const auto& e : index.gameEntries) {
            EXPECT_EQ(e.fileOffset, at);
            at += e.gameLength;
        }
        EXPECT_EQ(at, text.size());
        if (c.games > 1) {
            EXPECT_EQ(text.at(index.gameEntries[1].fileOffset), '[');
        }
        EXPECT_EQ(DatabaseIndexer::loadIndex(p)->gameCount, c.games);
        EXPECT_TRUE(DatabaseIndexer::hasValidIndex(p));
    }
}

TEST_F(IndexerTest, Latin1FileIsIndexed)
{
    const QString p = write(QStringLiteral("latin1.pgn"), QByteArray("[Event \"Z\xFCrich\"]\n[White \"Ren\xE9\"]\n\n1. d4 *\n"));
    const DatabaseIndex index = DatabaseIndexer().buildIndex(p);
    ASSERT_EQ(index.gameCount, 1);
    EXPECT_EQ(index.gameEntries[0].white, "Ren\xC3\xA9");
    EXPECT_EQ(index.gameEntries[0].event, std::optional<std::string>("Z\xC3\xBCrich"));
    EXPECT_EQ(DatabaseIndexer::expectedGameCount(p), 1);
}

// Escapes in tag values are resolved once, by the reader, whatever the encoding.
TEST_F(IndexerTest, TagEscapesAreResolvedOnce)
{
    const struct {
        QByteArray tag;   // the White tag's value as the file writes it
        std::string want;
    } cases[] = {
        {"Ren\xE9 \\\\\\\\ x", "Ren\xC3\xA9 \\\\ x"},     // Latin-1, two escaped backslashes
        {"Ren\xE9 \\\\\\\"q\\\"", "Ren\xC3\xA9 \\\"q\""},  // Latin-1, an escaped backslash then an escaped quote
        {"Ren\xC3\xA9 \\\\\\\\ x", "Ren\xC3\xA9 \\\\ x"},  // UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        const QString p = write(QStringLiteral("escapes.pgn"), "[White \"" + c.tag + "\"]\n[Black \"b\"]\n\n1. d4 *\n");
        const DatabaseIndex index = DatabaseIndexer().buildIndex(p);
        ASSERT_EQ(index.gameCount, 1);
        EXPECT_EQ(index.gameEntries[0].white, c.want);
    }
}

TEST_F(IndexerTest, EntryFields)
{
    const GameIndexEntry bare = GameIndexEntry::from(parse("1. e4 e5 *"), 0, 10);
    EXPECT_EQ(bare.white, "Unknown");
    EXPECT_EQ(bare.black, "Unknown");
    EXPECT_EQ(bare.result, "*");
    EXPECT_EQ(bare.date, "????.??.??");
    EXPECT_FALSE(bare.event || bare.site || bare.round || bare.eco || bare.whiteElo || bare.blackElo);
    EXPECT_EQ(bare.moveCount, 2);

    const GameIndexEntry cut = GameIndexEntry::from(
        parse("[Round \"1234567890123456789\"]\n[ECO \"ABCDEFGHIJ\"]\n[White \"" + std::string(63, 'a') +
              "e\xCC\x81x\"]\n\n*"),
        0, 10);
    EXPECT_EQ(cut.round, std::optional<std::string>("1234567890123456"));
    EXPECT_EQ(cut.eco, std::optional<std::string>("ABCDEFGH"));
    EXPECT_EQ(cut.white, std::string(63, 'a') + "e\xCC\x81");  // the accent stays with its letter

    const GameIndexEntry variationsOnly = GameIndexEntry::from(parse("(1. e4 e5) (1. d4) *"), 0, 10);
    EXPECT_EQ(variationsOnly.moveCount, 3);

    const std::vector<std::pair<std::string, std::optional<int16_t>>> elos = {
        {"2850", 2850}, {"+12", 12}, {"-5", -5}, {"?", std::nullopt}, {"", std::nullopt},
        {" 2850", std::nullopt}, {"2850.5", std::nullopt}, {"40000", std::nullopt}, {"32768", std::nullopt}};
    for (const auto& [text, value] : elos) EXPECT_EQ(PGNIndexText::parseElo(text), value) << text;
}

TEST_F(IndexerTest, ValuesBeyondTheFixedWidthsAreRefused)
{
    EXPECT_THROW(GameIndexEntry::from(parse("*"), 0, int64_t(1) << 31), IndexLimitError);
    // No main line reaches the limit (the reader refuses games over 20,000 plies); moves that are
    // all in a variation still count.
    std::string longGame = "[White \"x\"]\n\n(";
    for (int i = 0; i < 16'384; ++i) longGame += "Nf3 Nf6 ";
    longGame += ") *\n";
    // A failed build leaves the earlier index as it was.
    const QString p = write(QStringLiteral("long.pgn"), QByteArray::fromStdString(games(2)));
    DatabaseIndexer().buildIndex(p);
    const QByteArray before = readAll(DatabaseIndexer::indexFileURL(p));
    write(QStringLiteral("long.pgn"), QByteArray::fromStdString(games(2) + longGame));
    EXPECT_THROW(DatabaseIndexer().buildIndex(p), IndexLimitError);
    EXPECT_EQ(readAll(DatabaseIndexer::indexFileURL(p)), before);
    EXPECT_THROW(DatabaseIndexer().buildIndex(path(QStringLiteral("missing.pgn"))), std::system_error);
}

TEST_F(IndexerTest, JsonForm)
{
    DatabaseIndex index;
    index.pgnFilePath = QStringLiteral("/data/club games.pgn");
    index.pgnFileModified = QDateTime(QDate(2024, 3, 9), QTime(14, 5, 0, 700), Qt::UTC);
    index.indexCreated = index.pgnFileModified;
    index.gameEntries.push_back(GameIndexEntry::from(parse("[Date \"2024.03.09\"]\n\n1. e4 *"), 0, 30));
    index.gameCount = 1;
    const std::string text = index.encode();
    EXPECT_NE(text.find("\"\\/data\\/club games.pgn\""), std::string::npos);
    EXPECT_NE(text.find("\"2024-03-09T14:05:00Z\""), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find("null"), std::string::npos);
    EXPECT_NE(text.find("\"magic\":1447907913"), std::string::npos);
    const DatabaseIndex back = DatabaseIndex::decode(text);
    EXPECT_EQ(back.gameEntries, index.gameEntries);
    EXPECT_EQ(back.pgnFilePath, index.pgnFilePath);

    auto j = nlohmann::json::parse(text);
    j["gameEntries"][0]["eco"] = nullptr;
    EXPECT_NO_THROW(DatabaseIndex::fromJSON(j));
    for (const char* broken : {"moveCount", "white"}) {
        auto k = nlohmann::json::parse(text);
        k["gameEntries"][0].erase(broken);
        EXPECT_ANY_THROW(DatabaseIndex::fromJSON(k)) << broken;
    }
    auto wide = nlohmann::json::parse(text);
    wide["gameEntries"][0]["gameLength"] = int64_t(1) << 31;
    EXPECT_ANY_THROW(DatabaseIndex::fromJSON(wide));
}

}  // namespace
}  // namespace velmora::savetest
