#include "DatabaseTestSupport.h"

#include <QDirIterator>

using namespace velmora;
using namespace velmora::dbtest;

namespace {

PGNImportEvent::Finished finishOf(PGNImportHandle& handle)
{
    auto all = [](PGNImportEventStream* stream) -> QCoro::Task<PGNImportEventValue> {
        PGNImportEventValue last;
        while (auto e = co_await stream->next()) last = std::move(*e);
        co_return last;
    };
    return std::get<PGNImportEvent::Finished>(QCoro::waitFor(all(&handle.events())));
}

class ImportSkipsTest : public DatabaseTest {};

// Games the reader refuses are skipped with their reason in the skipped-games log, never stored.
TEST_F(ImportSkipsTest, UnreadableGamesAreSkippedWithTheirReason)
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
        ChessDatabase target;
        target.name = QStringLiteral("target");
        target.filePath = path("target.pgn");
        PGNImportService service;
        auto handle = service.importFile(write("mixed.pgn", text),
                                         PGNImportOptions{false, false, 131072, dedup, DedupStrategy::default_, true, true},
                                         target);
        const auto f = finishOf(*handle);
        EXPECT_EQ(f.gamesParsed, 5);
        EXPECT_EQ(f.gamesSaved, 2);
        EXPECT_EQ(f.gamesSkipped, 3);
        const auto games = DatabaseService::shared().games(target);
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
