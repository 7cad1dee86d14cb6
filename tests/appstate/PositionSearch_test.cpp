// Searching a database for the position on the board: the index against a replay of every ply on
// real games, the cases that decide what counts as the same position, binary files with a damaged
// game, the limits, and the store's search with its alerts.
#include <QDir>
#include <QFile>

#include <filesystem>
#include <fstream>

#include "AppStateTestSupport.h"
#include "appstate/PositionSearch.h"
#include "appstate/ScratchPGN.h"
#include "dbformat/BinaryDatabaseReader.h"
#include "dbformat/BinaryDatabaseWriter.h"
#include "game/GameViewModel.h"
#include "pgn/PGNPlayback.h"

using namespace velmora;
using namespace velmora::testing;

namespace {

std::vector<ChessGame> gamesOf(const QString& path, std::size_t limit = std::size_t(-1)) {
    auto games = DatabaseService::parsePGNGames(path, false, false, nullptr, {});
    if (games.size() > limit) games.resize(limit);
    return games;
}

QString testdata(const char* relative) { return QStringLiteral(VELMORA_TESTDATA "/pgn/") + QString::fromLatin1(relative); }

// Every position key of a game's mainline, from its start, the plain way.
std::vector<std::string> keysOf(const ChessGame& game) {
    ChessBoard board;
    if (auto fen = PGNPlayback::initialFEN(game.pgn)) {
        try {
            board = ChessBoard(*fen);
        } catch (...) {
        }
    }
    std::vector<std::string> keys{board.positionKey()};
    for (const ChessMove& m : game.moves.empty() ? PGNPlayback::moves(game.pgn) : game.moves) {
        board = board.makeMove(m);
        keys.push_back(board.positionKey());
    }
    return keys;
}

ChessBoard boardAt(const ChessGame& game, int ply) {
    ChessBoard board;
    if (auto fen = PGNPlayback::initialFEN(game.pgn)) board = ChessBoard(*fen);
    const auto moves = PGNPlayback::moves(game.pgn);
    for (int i = 0; i < ply && i < int(moves.size()); ++i) board = board.makeMove(moves[std::size_t(i)]);
    return board;
}

ChessGame pgnGame(const std::string& pgn) {
    ChessGame g;
    g.pgn = pgn;
    return g;
}

ChessDatabase databaseAt(const QString& path, const QString& name) {
    ChessDatabase db;
    db.name = name;
    db.filePath = path;
    return db;
}

// A binary database of the games; the body of game `damaged` (when given) overwritten with junk.
QString writeBinary(const QString& path, const std::vector<ChessGame>& games, std::optional<std::size_t> damaged = std::nullopt) {
    const auto records = BinaryDatabaseWriter().writeDatabase(games, path.toStdString());
    if (damaged) {
        std::fstream f(path.toStdString(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(records[*damaged].locator.offset + 4));
        const std::string junk(std::min<std::size_t>(records[*damaged].locator.length, 64), '\xAB');
        f.write(junk.data(), std::streamsize(junk.size()));
    }
    return path;
}

}  // namespace

TEST(PositionSearchIndex, FindsWhatAReplayOfEveryPlyFinds) {
    std::vector<ChessGame> games = gamesOf(testdata("medium/masters-sample-10k.pgn"), 600);
    for (const char* tricky : {"tricky/scalachess/FWWRC.pgn", "tricky/tcec/TCEC_Cup_6_Bronze.pgn",
                               "tricky/python-chess/molinari-bordais-1979.pgn", "tricky/rbitr/undetected_stalemate.pgn",
                               "tricky/pychess-lichess-studies/lichess_study_beta-lichess-practice-queen-vs-7th-rank-pawn_by_arex_2018.04.02.pgn"})
        for (ChessGame& g : gamesOf(testdata(tricky))) games.push_back(std::move(g));
    ASSERT_GT(games.size(), 600u);
    std::vector<std::vector<std::string>> keys;
    for (const ChessGame& g : games) keys.push_back(keysOf(g));
    const auto index = PositionSearchIndex::fromGames(games);

    // Targets from the games themselves, early, middle and last plies, and the start position.
    std::vector<ChessBoard> targets{ChessBoard()};
    for (std::size_t i = 0; i < games.size(); i += games.size() / 14) {
        const int plies = int(keys[i].size()) - 1;
        for (int ply : {std::min(plies, 7), plies / 2, plies}) targets.push_back(boardAt(games[i], ply));
    }
    for (const ChessBoard& target : targets) {
        const std::string key = target.positionKey();
        std::vector<PositionMatch> expected;
        for (std::size_t g = 0; g < games.size(); ++g) {
            const auto& k = keys[g];
            if (auto it = std::find(k.begin(), k.end(), key); it != k.end()) expected.push_back({std::int64_t(g), int(it - k.begin())});
        }
        const auto found = index->search(target, index->gamesIndexed(), std::size_t(-1));
        EXPECT_EQ(found.matches, expected) << key;
        EXPECT_EQ(found.gamesSearched, std::int64_t(games.size()));
        ASSERT_FALSE(expected.empty()) << key;
    }
}

// Plain SAN games are read straight onto the index's squares, every other game through
// PGNPlayback; either way the moves must be PGNPlayback's, token for token.
TEST(PositionSearchIndex, ReadsEveryMainlineAsPGNPlaybackDoes) {
    auto playback = [](const std::string& pgn) {
        std::vector<std::uint16_t> out;
        for (const ChessMove& m : PGNPlayback::movesWithoutFEN(pgn)) out.push_back(PackedPosition::encode(m));
        return out;
    };
    const std::vector<std::string> texts{
        // The d7 knight is pinned by Bb5: "Nf6" is the g8 knight's.
        "1. e4 d6 2. Bb5+ Nd7 3. Nf3 Nf6 4. O-O a6 5. Bxd7+ Bxd7 *",
        // En passant, castling both ways, marks after the moves.
        "1. e4 Nf6 2. e5 d5 3. exd6 cxd6! 4. d4 Nc6 5. Nc3 Bf5 6. Be3 Qd7 7. Qd2 O-O-O 8. Nf3 e6 9. Be2 Be7 10. O-O!? Kb8+ *",
        // A capture that promotes to a knight, then the same step without a piece letter.
        "1. h4 g5 2. hxg5 h6 3. gxh6 Nf6 4. h7 Rg8 5. hxg8=N Nxg8 6. Rh8 *",
        "1. h4 g5 2. hxg5 h6 3. gxh6 Nf6 4. h7 Rg8 5. hxg8 Nxg8 *",
        // A promotion short of the last rank; castling with the king gone from home.
        "1. e4 d5 2. e5=Q Nc6 *",
        "1. e4 e5 2. Ke2 Ke7 3. O-O Nf6 4. Nf3 *",
        // Tokens that do not resolve, and notation that is not plain SAN.
        "1. e4 e5 2. Nf3 Zz9 Nc6 3. Bxe5 Bb5 a6 *",
        "1. e4 e5 2. Ng1-f3 nc6 3. Bb5 a6 4. 0-0 Nf6 5. \xE2\x99\x98" "c3 Bc5 *",
        // File and rank disambiguation.
        "1. Nf3 Nf6 2. Nc3 Nc6 3. Nd4 Nd5 4. Ndb5 Ncb4 5. a4 a5 6. Ra3 Ra6 7. h4 h5 8. Rh3 Rh6 9. R3h2 R6h7 *",
        // A FEN start, and no moves at all.
        "[SetUp \"1\"]\n[FEN \"4k3/P7/8/8/8/8/8/4K3 w - - 0 1\"]\n\n1. a8=Q+ Kd7 *",
        "[Event \"none\"]\n\n*",
    };
    for (const std::string& pgn : texts) EXPECT_EQ(PositionSearchIndex::mainlineMoves(pgn), playback(pgn)) << pgn;
    ASSERT_GE(PositionSearchIndex::mainlineMoves(texts[0]).size(), 6u);
    EXPECT_EQ(PositionSearchIndex::mainlineMoves(texts[0])[5] & 63, 62) << "Nf6 from g8";

    std::vector<ChessGame> games = gamesOf(testdata("medium/masters-sample-10k.pgn"), 3000);
    for (ChessGame& g : gamesOf(testdata("medium/lichess-user-3970.pgn"), 2000)) games.push_back(std::move(g));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(VELMORA_TESTDATA "/pgn/tricky"))
        if (entry.path().extension() == ".pgn")
            for (ChessGame& g : gamesOf(QString::fromStdString(entry.path().string()))) games.push_back(std::move(g));
    ASSERT_GT(games.size(), 5000u);
    for (const ChessGame& g : games) EXPECT_EQ(PositionSearchIndex::mainlineMoves(g.pgn), playback(g.pgn)) << g.pgn;
}

// Read from a binary file (bodies read a run of games at a time, their texts read straight onto
// the index's squares, on several threads) the index finds what the index of the same games
// holding PGNPlayback's moves finds.
TEST(PositionSearchIndex, ABinaryFileIsIndexedAsItsGames) {
    QTemporaryDir dir;
    const auto games = gamesOf(testdata("medium/masters-sample-10k.pgn"), 2500);
    const QString path = writeBinary(dir.filePath("games.vmrdb"), games);
    const auto fromFile = PositionSearchIndex::fromBinaryFile(path.toStdString(), 10'000);
    auto withMoves = games;
    for (ChessGame& g : withMoves) g.moves = PGNPlayback::movesWithoutFEN(g.pgn);
    const auto inMemory = PositionSearchIndex::fromGames(withMoves);
    ASSERT_EQ(fromFile->gamesIndexed(), std::int64_t(games.size()));
    EXPECT_FALSE(fromFile->failedAt());
    std::vector<ChessBoard> targets{ChessBoard()};
    for (std::size_t i = 0; i < games.size(); i += 97) targets.push_back(boardAt(games[i], 9 + int(i % 40)));
    for (const ChessBoard& target : targets) {
        const auto a = fromFile->search(target, 10'000, std::size_t(-1));
        const auto b = inMemory->search(target, 10'000, std::size_t(-1));
        EXPECT_EQ(a.matches, b.matches) << target.toFEN();
        EXPECT_EQ(a.gamesReplayed, b.gamesReplayed) << target.toFEN();
        EXPECT_FALSE(a.matches.empty()) << target.toFEN();
    }
}

TEST(PositionSearchIndex, WhatCountsAsTheSamePosition) {
    const std::vector<ChessGame> games{
        // 0: Nf3 Nf6 Ng1 Ng8: the start position twice, reported at ply 0; its final position is the start.
        pgnGame("1. Nf3 Nf6 2. Ng1 Ng8 *"),
        // 1: a set-up start (Black to move).
        pgnGame("[SetUp \"1\"]\n[FEN \"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\"]\n\n1... e5 *"),
        // 2: a FEN tag that does not read: scanned from the standard start.
        pgnGame("[SetUp \"1\"]\n[FEN \"not a position\"]\n\n1. e4 e5 *"),
        // 3: 1.e4 e5 only inside a variation.
        pgnGame("1. d4 (1. e4 e5) d5 *"),
        // 4: 1.e4 e5 reached by a transposition whose last move is a single step (same key).
        pgnGame("1. e3 e6 2. e4 e5 *"),
        // 5: the same placement as after 1.e4 e5 2.Nf3 Nf6 3.Ng1 Ng8 but reached in one more tempo.
        pgnGame("1. e4 e5 2. Nf3 Nf6 3. Ng1 Ng8 *"),
    };
    const auto index = PositionSearchIndex::fromGames(games);
    auto found = [&](const char* fen) {
        std::vector<std::pair<std::int64_t, int>> out;
        for (const auto& m : index->search(ChessBoard(fen), 99, 99).matches) out.emplace_back(m.gameIndex, m.ply);
        return out;
    };
    using Matches = std::vector<std::pair<std::int64_t, int>>;
    // The start: games 0, 2 (unreadable FEN tag), 3, 4, 5 at ply 0; game 0 not again at ply 4.
    EXPECT_EQ(found(scratchpgn::kStandardStartFEN), (Matches{{0, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}));
    // After 1.e4 e5: the double step leaves e6 as en-passant square; game 4 reached it by single
    // steps (no en-passant square), so it is another position; the variation does not count.
    EXPECT_EQ(found("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"), (Matches{{1, 1}, {2, 2}, {5, 2}}));
    EXPECT_EQ(found("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3"), (Matches{{4, 4}, {5, 6}}))
        << "counters differ, the key does not";
    // Same placement, other side to move, or other castling rights: no match.
    EXPECT_TRUE(found("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3").empty());
    EXPECT_TRUE(found("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w Kkq - 0 3").empty());
    // The set-up start itself, which games starting with 1.e4 reach at ply 1.
    EXPECT_EQ(found("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"), (Matches{{1, 0}, {2, 1}, {5, 1}}));
}

TEST(PositionSearchIndex, ABinaryFileIsReadUpToItsFirstDamagedGame) {
    QTemporaryDir dir;
    const auto games = gamesOf(testdata("medium/masters-sample-10k.pgn"), 20);
    const QString path = writeBinary(dir.filePath("damaged.vmrdb"), games, 10);
    const auto index = PositionSearchIndex::fromBinaryFile(path.toStdString(), 1000);
    EXPECT_EQ(index->gamesIndexed(), 10);
    EXPECT_EQ(index->failedAt(), 10);
    EXPECT_FALSE(index->failure().empty());
    EXPECT_EQ(index->sourceGameCount(), 20);
    const auto found = index->search(ChessBoard(), 1000, 1000);
    ASSERT_EQ(found.matches.size(), 10u);
    EXPECT_EQ(found.matches.back().gameIndex, 9);
    // A limit below the game count reads only that many games.
    EXPECT_EQ(PositionSearchIndex::fromBinaryFile(path.toStdString(), 4)->gamesIndexed(), 4);
    EXPECT_THROW(PositionSearchIndex::fromBinaryFile(dir.filePath("missing.vmrdb").toStdString(), 10), std::exception);
}

// The index records are read in blocks on several threads; a record whose metadata length runs
// past the index ends the games read at the start of its block, as a reading in order does.
TEST(PositionSearchIndex, ADamagedIndexRecordEndsTheGamesReadAtItsBlock) {
    QTemporaryDir dir;
    auto games = gamesOf(testdata("medium/masters-sample-10k.pgn"), 9000);
    ASSERT_EQ(games.size(), 9000u);
    const std::string path = writeBinary(dir.filePath("index.vmrdb"), games).toStdString();
    {
        const std::uint64_t indexOffset = BinaryDatabaseReader(path).header().indexOffset;
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        std::uint64_t at = indexOffset;
        for (int record = 0; record < 5000; ++record) {  // fixed part: offset, length, fingerprint, metadata length
            f.seekg(std::streamoff(at + 16));
            unsigned char bytes[4];
            f.read(reinterpret_cast<char*>(bytes), 4);
            at += 20 + (std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24);
        }
        f.seekp(std::streamoff(at + 16));
        f.write("\xFF\xFF\xFF\x7F", 4);
    }
    const auto index = PositionSearchIndex::fromBinaryFile(path, 100'000);
    EXPECT_EQ(index->gamesIndexed(), 4096);
    EXPECT_EQ(index->failedAt(), 4096);
    EXPECT_FALSE(index->failure().empty());
    EXPECT_EQ(index->search(ChessBoard(), 100'000, std::size_t(-1)).matches.size(), 4096u);
}

TEST(PositionSearchIndex, AMatchLimitKeepsTheFirstGamesInOrder) {
    const auto games = gamesOf(testdata("medium/masters-sample-10k.pgn"), 1500);
    const auto index = PositionSearchIndex::fromGames(games);
    const auto capped = index->search(ChessBoard(), index->gamesIndexed(), 200);
    ASSERT_EQ(capped.matches.size(), 200u);
    for (std::size_t i = 0; i < capped.matches.size(); ++i) EXPECT_EQ(capped.matches[i].gameIndex, std::int64_t(i));
    EXPECT_EQ(capped.gamesSearched, 200);
    EXPECT_EQ(index->search(ChessBoard(), 50, 200).matches.size(), 50u) << "a game limit below the match limit";
}

class StoreSearch : public ::testing::Test {
protected:
    void SetUp() override {
        PositionSearchCache::clear();
        state = &h.make();
    }
    void showPosition(const std::string& fen) { state->setScratchPosition(QString::fromStdString(fen)); }
    void search() { await(state->findPositionSearch()); }
    StoreHarness h;
    AppState* state = nullptr;
};

TEST_F(StoreSearch, TheFirstMatchOpensAtItsPlyAndTheListHoldsAtMostTwoHundred) {
    const auto games = gamesOf(testdata("medium/masters-sample-10k.pgn"), 260);
    const ChessDatabase db = databaseAt(writeBinary(h.home() + "/games.VMRDB", games), "Masters");
    state->setWorkingDatabase(db);
    NotificationRecorder loaded(NotificationName::gameLoaded);
    NotificationRecorder shown(NotificationName::workspaceShowPane);
    showPosition(scratchpgn::kStandardStartFEN);
    search();
    ASSERT_EQ(state->positionSearchMatches().size(), 200u);
    EXPECT_EQ(state->positionSearchIndex(), 0);
    EXPECT_EQ(state->positionSearchOutcome()->reachedMatchLimit, true);
    EXPECT_EQ(state->activeGame()->white, games[0].white) << "the file is read whole again for the match";
    EXPECT_FALSE(state->activeGame()->pgn.empty());
    EXPECT_EQ(state->activeGameCurrentPly(), 0);
    EXPECT_EQ(state->boardDisplayMode(), BoardDisplayMode::active);
    EXPECT_EQ(loaded.posted.back().object.toMap().value("targetPly").toInt(), 0);
    EXPECT_EQ(shown.posted.back().object.toMap().value("paneId").toString(), QStringLiteral("pgn"));
    EXPECT_TRUE(h.alerts.empty());

    // A position of game 37 at ply 30, searched from the scratch board.
    state->handleBoardDisplayModeSelection(BoardDisplayMode::scratch);
    showPosition(boardAt(games[37], 30).toFEN());
    search();
    ASSERT_FALSE(state->positionSearchMatches().empty());
    EXPECT_EQ(state->positionSearchMatches().front().ply, 30);
    EXPECT_EQ(state->positionSearchMatches().front().game.white, games[37].white);
}

TEST_F(StoreSearch, FailuresAndLimitsAreSaidAsSuch) {
    const auto games = gamesOf(testdata("medium/masters-sample-10k.pgn"), 20);
    const QString damaged = writeBinary(h.home() + "/damaged.vmrdb", games, 10);
    const QString whole = writeBinary(h.home() + "/whole.vmrdb", games);
    struct Row {
        const char* what;
        QString path;
        std::optional<qint64> stubLimit;
        std::string fen;
        std::size_t matches;
        const char* alert;        // message of the alert, or none
        const char* mentions;     // a part of its text
    };
    const std::string late = boardAt(games[12], 20).toFEN();
    const Row rows[] = {
        {"no selection", QString(), std::nullopt, scratchpgn::kStandardStartFEN, 0, "No database selected",
         "Open or select a database to search."},
        {"damaged game 11: matches before it kept", damaged, std::nullopt, scratchpgn::kStandardStartFEN, 10,
         "Position search stopped early", "stopped at game 11"},
        {"damaged game 11: nothing before it", damaged, std::nullopt, late, 0, "Position search failed", "stopped at game 11"},
        {"missing file", h.home() + "/missing.vmrdb", std::nullopt, late, 0, "Position search failed", "(missing)"},
        {"game limit", whole, 5, late, 0, "No matching position found", "first 5 of the 20 games"},
        {"limit of zero means the default", whole, 0, late, 1, nullptr, nullptr},
        {"not there at all", whole, std::nullopt, "8/8/8/4k3/8/8/8/4K2R w K - 0 1", 0, "No matching position found",
         "The active database (whole) has no games containing the current position."},
    };
    for (const Row& r : rows) {
        h.alerts.clear();
        PositionSearchCache::clear();
        if (r.path.isEmpty()) state->setWorkingDatabase(std::nullopt);
        else state->setWorkingDatabase(databaseAt(r.path, QFileInfo(r.path).completeBaseName()));
        if (r.stubLimit) state->settingsStore().setInteger("db_binaryInitialStubLimit", *r.stubLimit);
        else state->settingsStore().remove("db_binaryInitialStubLimit");
        state->handleBoardDisplayModeSelection(BoardDisplayMode::scratch);
        showPosition(r.fen);
        search();
        if (r.path.isEmpty()) {
            ASSERT_EQ(h.alerts.size(), 1u) << r.what;
            EXPECT_EQ(h.alerts[0].message, QString::fromLatin1(r.alert)) << r.what;
            continue;
        }
        EXPECT_EQ(state->positionSearchMatches().size(), r.matches) << r.what;
        EXPECT_EQ(state->positionSearchIndex(), r.matches ? 0 : -1) << r.what;
        if (!r.alert) {
            EXPECT_TRUE(h.alerts.empty()) << r.what;
            continue;
        }
        ASSERT_EQ(h.alerts.size(), 1u) << r.what;
        EXPECT_EQ(h.alerts[0].message, QString::fromLatin1(r.alert)) << r.what;
        EXPECT_TRUE(h.alerts[0].informativeText.contains(QString::fromLatin1(r.mentions)))
            << r.what << ": " << h.alerts[0].informativeText.toStdString();
    }
    // The list stays as it was when no database is selected.
    state->setWorkingDatabase(databaseAt(whole, "whole"));
    showPosition(scratchpgn::kStandardStartFEN);
    search();
    state->setWorkingDatabase(std::nullopt);
    search();
    EXPECT_EQ(state->positionSearchMatches().size(), 20u);
}

TEST_F(StoreSearch, APGNDatabaseIsSearchedThroughTheDatabaseService) {
    QFile::copy(testdata("tricky/python-chess/kasparov-deep-blue-1997.pgn"), h.home() + "/kdb.pgn");
    const ChessDatabase db = databaseAt(h.home() + "/kdb.pgn", "kdb");
    state->setWorkingDatabase(db);
    const auto games = gamesOf(db.filePath);
    showPosition(boardAt(games.back(), 11).toFEN());
    search();
    ASSERT_FALSE(state->positionSearchMatches().empty());
    EXPECT_EQ(state->positionSearchMatches().front().ply, 11);
    EXPECT_TRUE(h.alerts.empty());

    // A PGN database that cannot be read: an error naming it, not "no matching position".
    h.alerts.clear();
    state->setWorkingDatabase(databaseAt(h.home() + "/gone.pgn", "gone"));
    search();
    ASSERT_EQ(h.alerts.size(), 1u);
    EXPECT_EQ(h.alerts[0].message, QStringLiteral("Position search failed"));
    EXPECT_TRUE(h.alerts[0].informativeText.contains(QStringLiteral("(gone)")));
}

TEST_F(StoreSearch, ANewerSearchTakesOverAndTheOlderResultIsDropped) {
    const auto games = gamesOf(testdata("medium/masters-sample-10k.pgn"), 60);
    state->setWorkingDatabase(databaseAt(writeBinary(h.home() + "/games.vmrdb", games), "games"));
    NotificationRecorder loaded(NotificationName::gameLoaded);
    showPosition(scratchpgn::kStandardStartFEN);
    auto older = state->findPositionSearch();  // suspended on its scan
    EXPECT_TRUE(state->isPositionSearchRunning());
    showPosition(boardAt(games[40], 25).toFEN());
    const std::size_t before = loaded.posted.size();
    auto newer = state->findPositionSearch();
    QCoro::waitFor(std::move(older));
    QCoro::waitFor(std::move(newer));
    EXPECT_FALSE(state->isPositionSearchRunning());
    ASSERT_FALSE(state->positionSearchMatches().empty());
    EXPECT_EQ(state->positionSearchMatches().front().ply, 25) << "the newer search's result";
    EXPECT_EQ(loaded.posted.size(), before + 1) << "only the newer search opens its match";
}
