#include "DatabaseTestSupport.h"

#include "pgn/PGNExporter.h"

using namespace velmora;
using namespace velmora::dbtest;

namespace {

// Waits for the run's last event.
PGNImportEvent::Finished finish(PGNImportHandle& handle)
{
    auto all = [](PGNImportEventStream* stream) -> QCoro::Task<PGNImportEventValue> {
        PGNImportEventValue last;
        while (auto e = co_await stream->next()) last = std::move(*e);
        co_return last;
    };
    return std::get<PGNImportEvent::Finished>(QCoro::waitFor(all(&handle.events())));
}

class TagEscapesTest : public DatabaseTest {};

// A tag value holding a backslash or a quote comes through import and export as it was meant.
TEST_F(TagEscapesTest, BackslashesAndQuotesSurviveImportAndExport)
{
    const std::string text = "[Event \"the \\\"Open\\\"\"]\n[Site \"C:\\\\games\\\\new\"]\n[White \"W\"]\n[Black \"B\"]\n"
                             "[Result \"*\"]\n[Annotator \"ends in \\\\\"]\n\n1. e4 *\n";
    ChessDatabase target;
    target.name = QStringLiteral("target");
    target.filePath = path("target.pgn");
    PGNImportService service;
    auto handle = service.importFile(write("escapes.pgn", text), PGNImportOptions{false, false, 131072, true,
                                                                                  DedupStrategy::default_, false, true},
                                     target);
    ASSERT_EQ(finish(*handle).gamesSaved, 1);
    const auto games = DatabaseService::shared().games(target);
    ASSERT_EQ(games.size(), 1u);
    const ChessGame& g = games[0];
    EXPECT_EQ(g.event, "the \"Open\"");
    EXPECT_EQ(g.site, "C:\\games\\new");
    EXPECT_NE(g.pgn.find("[Annotator \"ends in \\\\\"]"), std::string::npos) << g.pgn;

    // Written out and read back: the same values, escaped once in the text.
    const std::string exported = PGNExporter::exportGame(g, false);
    EXPECT_NE(exported.find("[Site \"C:\\\\games\\\\new\"]"), std::string::npos) << exported;
    EXPECT_NE(exported.find("[Event \"the \\\"Open\\\"\"]"), std::string::npos) << exported;
    const auto back = PGNImportService::parseGames(exported);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].event, g.event);
    EXPECT_EQ(back[0].site, g.site);
    EXPECT_NE(back[0].pgn.find("[Annotator \"ends in \\\\\"]"), std::string::npos) << back[0].pgn;
}

}  // namespace
