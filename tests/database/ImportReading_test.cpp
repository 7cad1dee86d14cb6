// What the PGN import takes from the text: tag values with escapes, and games the reader refuses.
#include "DatabaseTestSupport.h"

#include "pgn/PGNExporter.h"

using namespace velmora;
using namespace velmora::dbtest;

namespace {

class ImportReadingTest : public DatabaseTest {
protected:
    ChessDatabase target()
    {
        ChessDatabase d;
        d.name = QStringLiteral("target");
        d.filePath = path("target.pgn");
        return d;
    }
    // Runs an import of `text` to its end.
    PGNImportEvent::Finished import(const std::string& text, bool dedup, bool log)
    {
        PGNImportService service;
        auto handle = service.importFile(write("source.pgn", text),
                                         PGNImportOptions{false, false, 131072, dedup, DedupStrategy::default_, log, true},
                                         target());
        auto all = [](PGNImportEventStream* stream) -> QCoro::Task<PGNImportEventValue> {
            PGNImportEventValue last;
            while (auto e = co_await stream->next()) last = std::move(*e);
            co_return last;
        };
        return std::get<PGNImportEvent::Finished>(QCoro::waitFor(all(&handle->events())));
    }
};

// A tag value holding a backslash or a quote comes through import and export as it was meant.
TEST_F(ImportReadingTest, BackslashesAndQuotesSurviveImportAndExport)
{
    const std::string text = "[Event \"the \\\"Open\\\"\"]\n[Site \"C:\\\\games\\\\new\"]\n[White \"W\"]\n[Black \"B\"]\n"
                             "[Result \"*\"]\n[Annotator \"ends in \\\\\"]\n\n1. e4 *\n";
    ASSERT_EQ(import(text, true, false).gamesSaved, 1);
    const auto games = DatabaseService::shared().games(target());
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

// Games the reader refuses are skipped with their reason in the skipped-games log, never stored.
TEST_F(ImportReadingTest, UnreadableGamesAreSkippedWithTheirReason)
{
    std::string longGame;
    for (int i = 0; i < 20001; ++i) longGame += "a ";
    const std::string text = pgnGame("Alpha", "Beta", "2020.01.01", "1-0", "1. e4 e5") +
                             pgnGame("NoKing", "Beta", "2020.01.02", "*", "1. Ra2 Kd7",
                                     "[FEN \"4k3/8/8/8/8/8/8/R7 w - - 0 1\"]\n") +
                             pgnGame("Takes", "King", "2020.01.03", "*", "1. Rxe8",
                                     "[FEN \"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1\"]\n") +
                             pgnGame("Endless", "Line", "2020.01.04", "*", longGame) +
                             pgnGame("Gamma", "Delta", "2020.01.05", "0-1", "1. d4 d5");
    for (const bool dedup : {true, false}) {
        SCOPED_TRACE(dedup ? "with de-duplication" : "without de-duplication");
        DatabaseService::shared().resetForTesting();
        QDir(PGNImportService::importLogFolder()).removeRecursively();
        const auto f = import(text, dedup, true);
        EXPECT_EQ(f.gamesParsed, 5);
        EXPECT_EQ(f.gamesSaved, 2);
        EXPECT_EQ(f.gamesSkipped, 3);
        const auto games = DatabaseService::shared().games(target());
        ASSERT_EQ(games.size(), 2u);
        EXPECT_EQ(games[0].white, "Alpha");
        EXPECT_EQ(games[1].white, "Gamma");
        ASSERT_TRUE(f.logFile);
        QFile log(*f.logFile);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_EQ(log.readAll().toStdString(),
                  "NoKing vs Beta | 2020.01.02 | * | Invalid start position: White must have exactly one king\n"
                  "Takes vs King | 2020.01.03 | * | Invalid start position: Black cannot be in check when White is to move\n"
                  "Endless vs Line | 2020.01.04 | * | More than 20000 plies");
    }
}

}  // namespace
