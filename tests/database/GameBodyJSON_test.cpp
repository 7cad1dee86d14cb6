// The game body's JSON is written directly; it must stay the text the JSON library writes.
#include "DatabaseTestSupport.h"

#include <QDirIterator>

#include "chess/CompactGameData.h"
#include "dbformat/GameBodyCoder.h"

using namespace velmora;
using namespace velmora::dbtest;

namespace {

std::string libraryJSON(const CompactGameData& r)
{
    return r.toJSON(DateCoding::iso8601).dump(-1, ' ', false, JSON::error_handler_t::replace);
}

}  // namespace

TEST(GameBodyJSON, WrittenAsTheJSONLibraryWritesIt)
{
    CompactGameData plain;
    plain.white = "Carlsen, Magnus";
    plain.black = "So, Wesley";
    plain.result = "1-0";
    plain.date = Instant(std::chrono::seconds(1'600'000'123));
    plain.pgn = "[White \"Carlsen, Magnus\"]\n\n1. e4 e5 1-0";
    plain.moveCount = 2;
    std::vector<std::pair<const char*, CompactGameData>> cases{{"plain", plain}};
    auto with = [&](const char* name, auto change) {
        CompactGameData r = plain;
        change(r);
        cases.emplace_back(name, r);
    };
    with("every optional field", [](CompactGameData& r) {
        r.event = "Event";
        r.site = "";
        r.round = "3.1";
        r.whiteElo = 2850;
        r.blackElo = -1;
        r.eco = "C65";
        r.opening = "Ruy Lopez";
    });
    with("escapes and control characters", [](CompactGameData& r) {
        r.white = std::string("quote \" backslash \\ slash / tab \t nl \n cr \r ff \f bs \b nul ") + '\0' + " \x01\x1f\x7f";
        r.pgn = "{comment with } and \\} \"} 1-0";
    });
    with("non-ASCII text", [](CompactGameData& r) { r.black = "Nepomniachtchi, Ян \xE2\x99\x9E \xF0\x9F\x98\x80"; });
    with("invalid UTF-8", [](CompactGameData& r) { r.event = std::string("Z\xFCrich \xC3 \xED\xA0\x80 \xF4\x90\x80\x80"); });
    with("dates far back and far on", [](CompactGameData& r) {
        r.date = Instant(std::chrono::seconds(-62'000'000'000));
        r.moveCount = -3;
    });
    with("a date before 1970 with a fraction", [](CompactGameData& r) {
        r.date = Instant(std::chrono::milliseconds(-1'500));
    });
    for (const auto& [name, record] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(GameBodyCoder::json(record), libraryJSON(record));
        const CompactGameData back = GameBodyCoder::decode(GameBodyCoder::encode(record));
        EXPECT_EQ(back.pgn, CompactGameData::fromJSON(JSON::parse(libraryJSON(record)), DateCoding::iso8601).pgn);
    }
}

TEST(GameBodyJSON, SharedFilesAgreeWithTheJSONLibrary)
{
    size_t games = 0;
    QDirIterator it(QStringLiteral(VELMORA_TESTDATA "/pgn"), {QStringLiteral("*.pgn")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (const auto& game : PGNImportService::parseGames(f.readAll().toStdString())) {
            const CompactGameData record(game);
            ASSERT_EQ(GameBodyCoder::json(record), libraryJSON(record)) << f.fileName().toStdString();
            ++games;
        }
    }
    EXPECT_GT(games, 10'000u);
}
