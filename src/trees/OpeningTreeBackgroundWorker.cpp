#include "trees/OpeningTreeBackgroundWorker.h"

#include <QDir>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>
#include <xxhash.h>

#include <deque>
#include <unordered_set>

#include "books/BooksLog.h"
#include "books/CancellationError.h"
#include "books/FenKey.h"
#include "books/OpeningTreeMoves.h"
#include "chess/PGNDate.h"
#include "pgn/ChessNotation.h"
#include "pgn/PGNGameScan.h"
#include "pgn/PGNParser.h"
#include "pgn/VelmoraGameVisitor.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "trees/OrderedPipeline.h"
#include "trees/TreeAggregation.h"
#include "trees/TreeGameMoves.h"

namespace velmora {

namespace {

constexpr int64_t kDatabaseCheckpointEvery = 5000;
constexpr int64_t kDatabaseProgressEvery = 50;
constexpr int64_t kPGNCheckpointEvery = 1000;
constexpr int64_t kPGNProgressEvery = 25;
constexpr int64_t kPGNBufferCapacity = 262144;
constexpr int64_t kCTGYieldEvery = 1000;
constexpr size_t kBatchGames = 250;

// The book layer's log lines go to the program's log ("App").
void routeBookLogging() {
    static std::once_flag once;
    std::call_once(once, [] {
        bookslog::setSink({[](bookslog::Level level) {
                               return Log::passes(level == bookslog::Level::debug ? LogKind::Debug : LogKind::Error);
                           },
                           [](bookslog::Level level, const char* file, int line, std::string_view message) {
                               Log::write(Log::Category::App, level == bookslog::Level::debug ? LogKind::Debug : LogKind::Error,
                                          file, line, message);
                           }});
    });
}

// Size and modification time of a source file, kept with its checkpoint.
struct SourceIdentity {
    int64_t size = 0;
    int64_t modificationTime = 0;  // nanoseconds since 1970
};

std::optional<SourceIdentity> identityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return SourceIdentity{int64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// A checkpoint belongs to the source as it is now only when what it noted of the source still holds.
bool sameSource(const OTBCheckpoint& c, const std::optional<SourceIdentity>& now, std::optional<int64_t> gameCount) {
    if (c.sourceSize && (!now || *c.sourceSize != now->size)) return false;
    if (c.sourceModificationTime && (!now || *c.sourceModificationTime != now->modificationTime)) return false;
    if (c.sourceGameCount && (!gameCount || *c.sourceGameCount != *gameCount)) return false;
    return true;
}

void stamp(OTBCheckpoint& c, const std::optional<SourceIdentity>& now, std::optional<int64_t> gameCount) {
    if (now) {
        c.sourceSize = now->size;
        c.sourceModificationTime = now->modificationTime;
    }
    c.sourceGameCount = gameCount;
}

bool cancelled(const OpeningTreeCancelToken* token) { return token && token->isCancelled(); }

std::optional<int64_t> averageOf(std::optional<int64_t> white, std::optional<int64_t> black) {
    if (!white || !black) return std::nullopt;
    return int64_t((__int128(*white) + *black) / 2);
}

// ---- the PGN reader's batch of games ------------------------------------------------------------

// Games as the reader leaves them: the tokens of every game of the batch in one list, their texts
// in one string, so that reading a game allocates nothing of its own.
struct GameBatch {
    enum Kind : uint8_t { san, open, close, comment };
    struct Token {
        uint32_t offset;
        uint32_t length;
        Kind kind;
    };
    struct Game {
        size_t firstToken = 0, endToken = 0;
        std::optional<std::string> fen, whiteElo, blackElo, date, result;
        int64_t bytesRead = 0;
        int64_t offsetAfter = 0;
    };
    std::string text;
    std::vector<Token> tokens;
    std::vector<Game> games;
};

struct TreeGameVisitor : PGNVisitorDefaults {
    using Result = bool;
    GameBatch* batch = nullptr;
    bool keepComments = false;

    GameBatch::Game& game() { return batch->games.back(); }
    void add(std::string_view text, GameBatch::Kind kind) {
        batch->tokens.push_back({uint32_t(batch->text.size()), uint32_t(text.size()), kind});
        batch->text.append(text);
    }
    void beginGame() {
        batch->games.emplace_back();
        game().firstToken = batch->tokens.size();
    }
    void header(ByteSlice key, ByteSlice value) {
        const std::string_view k = key.view();
        if (k == "FEN") game().fen = value.toUnescapedString();
        else if (k == "WhiteElo") game().whiteElo = value.toUnescapedString();
        else if (k == "BlackElo") game().blackElo = value.toUnescapedString();
        else if (k == "Date") game().date = value.toUnescapedString();
    }
    void sanToken(ByteSlice token) {
        if (isAllNumeric(token.view())) return;
        add(token.view(), GameBatch::san);
    }
    void commentToken(ByteSlice text) {
        if (keepComments) add("{" + text.toString() + "}", GameBatch::comment);
    }
    void beginVariation() { add("(", GameBatch::open); }
    void endVariation() { add(")", GameBatch::close); }
    void outcomeToken(ByteSlice text) { game().result = std::string(text.view()); }
    Result endGame() {
        game().endToken = batch->tokens.size();
        return true;
    }
};

// ---- what the games of a batch contribute, worked out off the merging thread ---------------------

// What the games of a batch contribute, worked out off the merging thread: their totals, and for
// each game what the progress reports and checkpoints need.
struct Contributions {
    struct Game {
        int64_t bytesRead = 0;
        int64_t offsetAfter = 0;
    };
    std::vector<Game> games;
    BatchTotals totals;
    // PGN batches: the parsed games, walked again when a checkpoint falls inside the batch.
    std::shared_ptr<const GameBatch> source;
};

// The line-stack walk over one game's movetext, main line and variations.
void walkPGNGame(const GameBatch& batch, const GameBatch::Game& game, int64_t maxDepth, bool includeComments,
                 const OpeningTreeCancelToken* token, Contributions& out) {
    out.games.push_back({game.bytesRead, game.offsetAfter});
    GameFacts facts;
    facts.result = game.result ? parseGameResult(*game.result).value_or(GameResult::ongoing) : GameResult::ongoing;
    facts.averageElo = averageOf(treebuild::elo(game.whiteElo), treebuild::elo(game.blackElo));
    if (game.date)
        if (const auto d = parsePGNDate(*game.date)) facts.year = treebuild::yearOf(*d);

    struct Frame {
        TreeBoard board;
        std::optional<TreeBoard> previous;
        bool mainline = true;
        int64_t ply = 0;
        bool stopped = false;       // a move of this line did not resolve: the line ends there
        int64_t movesAfterStop = 0;  // later moves of the stopped line, not played
    };
    thread_local std::vector<Frame> stack;
    stack.clear();
    // The game starts from its own set-up position.
    std::optional<TreeBoard> start = TreeBoard();
    if (game.fen) {
        std::optional<ChessBoard> parsed;
        try {
            parsed.emplace(*game.fen);
        } catch (const std::exception&) {
        }
        if (parsed) start = TreeBoard::fromBoard(*parsed);
    }
    stack.push_back(Frame{start.value_or(TreeBoard()), std::nullopt, true, 0, !start.has_value(), 0});

    for (size_t i = game.firstToken; i < game.endToken; ++i) {
        if (cancelled(token)) break;
        const GameBatch::Token& t = batch.tokens[i];
        const std::string_view text = std::string_view(batch.text).substr(t.offset, t.length);
        bool endOfGame = false;
        switch (t.kind) {
            case GameBatch::open: {
                if (stack.empty()) break;
                const Frame& top = stack.back();
                Frame branch;
                branch.mainline = false;
                branch.ply = top.ply;
                if (top.stopped) {
                    // An alternative to the move that did not resolve starts where that move stood;
                    // an alternative to a later move cannot be placed.
                    branch.board = top.board;
                    branch.stopped = top.movesAfterStop > 0;
                } else {
                    branch.board = top.previous.value_or(top.board);
                }
                stack.push_back(std::move(branch));
                break;
            }
            case GameBatch::close:
                if (!stack.empty()) stack.pop_back();
                break;
            case GameBatch::comment:
                if (includeComments && !stack.empty()) {
                    const PositionKey key = stack.back().board.key();
                    out.totals.comment(key, key.hash(), text);
                }
                break;
            case GameBatch::san: {
                if (stack.empty()) {
                    endOfGame = true;
                    break;
                }
                Frame& top = stack.back();
                if (top.stopped) {
                    ++top.movesAfterStop;
                    break;
                }
                if (top.ply >= maxDepth) break;
                const auto move = top.board.resolveSAN(text);
                if (!move) {
                    top.stopped = true;
                    break;
                }
                const PositionKey key = top.board.key();
                out.totals.count(key, key.hash(), top.board.code(*move), text, facts, top.mainline);
                top.previous = top.board;
                top.board.play(*move);
                ++top.ply;
                break;
            }
        }
        if (endOfGame) break;
    }
}

// The run's games walked into one contribution.
Contributions walkPGNGames(const std::shared_ptr<const GameBatch>& batch, size_t first, size_t end, int64_t maxDepth,
                           bool includeComments, const OpeningTreeCancelToken* token) {
    Contributions out;
    out.games.reserve(end - first);
    for (size_t i = first; i < end && !cancelled(token); ++i)
        walkPGNGame(*batch, batch->games[i], maxDepth, includeComments, token, out);
    out.source = batch;
    return out;
}

// The games one parser of the shared scan read in one go, with what they contribute. The parser's
// visitor and the per-game walk fill it on the same thread; the sink gets it whole, in file order.
struct ScanRun {
    std::shared_ptr<GameBatch> batch = std::make_shared<GameBatch>();
    Contributions contributions;
};

struct ScannedGame {
    std::shared_ptr<ScanRun> run;
    size_t index = 0;  // in run->batch->games
};

struct ScanGameVisitor : TreeGameVisitor {
    using Result = ScannedGame;
    std::shared_ptr<ScanRun> run;

    explicit ScanGameVisitor(bool comments) : run(std::make_shared<ScanRun>()) {
        batch = run->batch.get();
        keepComments = comments;
        run->contributions.source = run->batch;
    }
    Result endGame() {
        TreeGameVisitor::endGame();
        return {run, batch->games.size() - 1};
    }
};

}  // namespace

// ---- worker --------------------------------------------------------------------------------------

OpeningTreeBackgroundWorker::OpeningTreeBackgroundWorker() : OpeningTreeBackgroundWorker(Options{}) {}

OpeningTreeBackgroundWorker::OpeningTreeBackgroundWorker(Options options) : options_(std::move(options)) {
    routeBookLogging();
    executor_.setMaxThreadCount(1);
    executor_.setExpiryTimeout(-1);
}

OpeningTreeBackgroundWorker::~OpeningTreeBackgroundWorker() { executor_.waitForDone(); }

size_t OpeningTreeBackgroundWorker::threads() const { return options_.threads ? options_.threads : pipelineWorkers(); }

MovesCacheService& OpeningTreeBackgroundWorker::movesCache() const {
    return options_.movesCache ? *options_.movesCache : MovesCacheService::shared();
}

QFuture<OTBFileModel> OpeningTreeBackgroundWorker::buildOTBTree(ChessPosition from, ChessDatabase database,
                                                                std::optional<FilterIdSet> filteredGameIds, int64_t maxDepth,
                                                                CancelToken token, Progress progress, bool includeVariations,
                                                                bool includeComments) {
    return QtConcurrent::run(&executor_, [=, this] {
        return runDatabaseBuild(from, database, filteredGameIds, maxDepth, token.get(), progress, includeVariations,
                                includeComments);
    });
}

QFuture<OTBFileModel> OpeningTreeBackgroundWorker::convertCTGToOTB(std::filesystem::path input,
                                                                   std::optional<std::string> startFEN, int64_t maxDepth,
                                                                   CancelToken token, Progress progress) {
    return QtConcurrent::run(&executor_,
                             [=, this] { return runCTGConversion(input, startFEN, maxDepth, token.get(), progress); });
}

QFuture<OTBFileModel> OpeningTreeBackgroundWorker::convertPGNToOTB(std::filesystem::path input, int64_t maxDepth,
                                                                   bool includeComments, CancelToken token,
                                                                   bool resumeFromCheckpoint, PGNProgress progress) {
    return QtConcurrent::run(&executor_, [=, this] {
        return runPGNConversion(input, maxDepth, includeComments, token.get(), resumeFromCheckpoint, progress);
    });
}

// ---- checkpoints ---------------------------------------------------------------------------------

std::filesystem::path OpeningTreeBackgroundWorker::getCheckpointURL(const std::string& sourcePath) {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
    const QString folder = base + QStringLiteral("/Velmora/Checkpoints");
    QDir().mkpath(folder);
    // The magnitude of the signed hash, the same for a path in every run.
    const int64_t h = int64_t(XXH3_64bits(sourcePath.data(), sourcePath.size()));
    const uint64_t magnitude = h < 0 ? uint64_t(-(h + 1)) + 1 : uint64_t(h);
    return std::filesystem::path(folder.toStdString()) / ("checkpoint_" + std::to_string(magnitude) + ".json");
}

std::optional<OTBCheckpoint> OpeningTreeBackgroundWorker::loadCheckpoint(const std::string& sourcePath) {
    const auto file = getCheckpointURL(sourcePath);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return std::nullopt;
    OTBCheckpoint c;
    try {
        c = OTBCheckpoint::read(file);
    } catch (const std::exception& e) {
        VLOG_ERROR(Log::Category::App, std::string("[OTB] Failed to load checkpoint: ") + e.what());
        return std::nullopt;
    }
    const auto stored = pathFromFileURL(c.sourceURL).value_or(std::filesystem::path(c.sourceURL));
    if (stored.filename() != std::filesystem::path(sourcePath).filename()) return std::nullopt;
    return c;
}

void OpeningTreeBackgroundWorker::deleteCheckpoint(const std::string& sourcePath) {
    std::error_code ec;
    std::filesystem::remove(getCheckpointURL(sourcePath), ec);
}

void OpeningTreeBackgroundWorker::startCheckpointClock() {
    lastSaveEndMs_ = Clock::instance().monotonicMs();
    lastSaveDurationMs_ = 0;
    lastSaveNodes_ = 0;
}

bool OpeningTreeBackgroundWorker::checkpointDue(size_t nodes) {
    constexpr double kMinimumIntervalMs = 1000;
    // Until a save has been timed, one is taken to cost about what saving a large tree costs per
    // node on an ordinary machine.
    constexpr double kAssumedMsPerNode = 0.002;
    const double expected = lastSaveNodes_ ? double(lastSaveDurationMs_) * double(nodes) / double(lastSaveNodes_)
                                           : kAssumedMsPerNode * double(nodes);
    return double(Clock::instance().monotonicMs() - lastSaveEndMs_) >= std::max(kMinimumIntervalMs, 20 * expected);
}

void OpeningTreeBackgroundWorker::saveCheckpoint(const std::function<OTBCheckpoint()>& make, const std::string& sourcePath) {
    const int64_t started = Clock::instance().monotonicMs();
    size_t nodes = 0;
    try {
        const OTBCheckpoint checkpoint = make();
        nodes = checkpoint.nodes.size();
        checkpoint.write(getCheckpointURL(sourcePath));
        VLOG_DEBUGF(Log::Category::App, "[OTB] Saved checkpoint at game {} (offset: {})", checkpoint.gameIndex,
                    checkpoint.fileOffset.value_or(0));
    } catch (const std::exception& e) {
        VLOG_ERROR(Log::Category::App, std::string("[OTB] Failed to save checkpoint: ") + e.what());
    }
    lastSaveEndMs_ = Clock::instance().monotonicMs();
    lastSaveDurationMs_ = lastSaveEndMs_ - started;
    lastSaveNodes_ = std::max<size_t>(nodes, 1);
}

// ---- database build ------------------------------------------------------------------------------

OTBFileModel OpeningTreeBackgroundWorker::runDatabaseBuild(const ChessPosition& from, const ChessDatabase& database,
                                                           const std::optional<FilterIdSet>& filteredGameIds,
                                                           int64_t maxDepth, const OpeningTreeCancelToken* token,
                                                           const Progress& progress, bool includeVariations,
                                                           bool includeComments) {
    if (includeVariations)
        throw OpeningTreeError::conversionFailed("Tree builds with variations are not available yet");
    if (isBinaryDatabase(database))
        throw OpeningTreeError::conversionFailed("Tree builds from binary databases are not available yet");

    const std::vector<ChessGame> games = options_.games ? options_.games(database) : std::vector<ChessGame>{};
    // Games on record that the service does not hold mean the database is not loaded: that is no
    // empty tree, and the work saved in a checkpoint stays.
    if (games.empty() && database.gameCount > 0) throw OpeningTreeError::databaseUnavailable();
    const int64_t total = int64_t(games.size());
    const std::string sourcePath = database.filePath.toStdString();
    const auto identity = identityOf(sourcePath);
    const std::optional<TreeBoard> root = TreeBoard::fromFEN(from.toFEN());

    TreeAccumulator acc;
    int64_t start = 0;
    if (const auto checkpoint = loadCheckpoint(sourcePath)) {
        const bool usable = checkpoint->maxDepth == maxDepth && !checkpoint->includeVariations &&
                            checkpoint->gameIndex >= 0 && checkpoint->gameIndex <= total &&
                            sameSource(*checkpoint, identity, total) && acc.restore(checkpoint->nodes);
        if (usable) {
            start = checkpoint->gameIndex;
            VLOG_DEBUGF(Log::Category::App, "[OTB BUILD] Resuming build from game {}", start);
        } else {
            acc = TreeAccumulator();
            deleteCheckpoint(sourcePath);
        }
    }

    MovesCacheService& cache = movesCache();
    startCheckpointClock();
    auto contribute = [&](const ChessGame& game, Contributions& batch) {
        batch.games.emplace_back();
        if (filteredGameIds && !filteredGameIds->count(OpeningDatabaseFilterBridge::filterId(game))) return;
        GameFacts facts;
        facts.result = game.result;
        facts.averageElo = averageOf(game.whiteElo, game.blackElo);
        facts.year = treebuild::yearOf(game.date);
        const std::optional<TreeBoard> startBoard = gameStartBoard(game.pgn);
        if (!startBoard || !root || maxDepth < 1) return;
        // The moves up to the root, then up to maxDepth moves after it.
        bool found = false;
        int64_t recorded = 0;
        auto visit = [&](const TreeBoard& before, fast::Move move, std::string_view san) {
            if (!found && before.samePositionAs(*root)) found = true;
            if (!found) return true;
            const PositionKey key = before.key();
            batch.totals.count(key, key.hash(), before.code(move), san, facts, true);
            return ++recorded < maxDepth;
        };
        bool anyMove = false;
        if (const auto codes = cache.cachedMoveCodes(MovesCacheService::gameKey(game), database)) {
            TreeBoard board = *startBoard;
            for (MoveCode code : *codes) {
                const auto move = board.resolveCode(code);
                if (!move) break;
                anyMove = true;
                if (!visit(board, *move, board.san(*move))) break;
                board.play(*move);
            }
        }
        if (!anyMove) replayMainline(game.pgn, *startBoard, visit);
    };

    // Batches end where a checkpoint falls, so that a checkpoint holds whole batches.
    using Batch = std::pair<int64_t, int64_t>;  // games [first, end)
    int64_t next = start;
    std::function<std::optional<Batch>()> produce = [&]() -> std::optional<Batch> {
        if (next >= total) return std::nullopt;
        int64_t end = std::min(total, next + int64_t(kBatchGames));
        const int64_t boundary = (next + 1) / kDatabaseCheckpointEvery * kDatabaseCheckpointEvery + kDatabaseCheckpointEvery - 1;
        end = std::min(end, boundary);
        const Batch b{next, end};
        next = end;
        return b;
    };
    std::function<Contributions(Batch&)> transform = [&](Batch& b) {
        Contributions out;
        out.games.reserve(size_t(b.second - b.first));
        for (int64_t i = b.first; i < b.second && !cancelled(token); ++i) contribute(games[size_t(i)], out);
        return out;
    };
    int64_t i = start;
    std::function<void(Contributions&)> consume = [&](Contributions& batch) {
        for (size_t k = 0; k < batch.games.size(); ++k) {
            if (cancelled(token)) throw OpeningTreeError::cancelled();
            const int64_t n = i + 1;
            if (progress && (n % kDatabaseProgressEvery == 0 || n == total)) progress(n, total);
            // Saved before game i is counted: the batch starts with it, so nothing of it is counted yet.
            if (n % kDatabaseCheckpointEvery == 0 && checkpointDue(acc.nodeCount())) {
                saveCheckpoint(
                    [&] {
                        OTBCheckpoint c;
                        c.sourceURL = fileURLString(sourcePath);
                        c.gameIndex = i;
                        c.totalGames = total;
                        c.nodes = acc.nodes(false);
                        c.nodeComments = acc.comments();
                        c.maxDepth = maxDepth;
                        c.includeVariations = false;
                        c.includeComments = includeComments;
                        stamp(c, identity, total);
                        return c;
                    },
                    sourcePath);
            }
            ++i;
        }
        if (cancelled(token)) throw OpeningTreeError::cancelled();
        acc.add(batch.totals);
    };
    runOrderedPipeline<Batch, Contributions>(threads(), 4 * threads(), produce, transform, consume);
    deleteCheckpoint(sourcePath);
    return acc.model(maxDepth);
}

// ---- CTG book ------------------------------------------------------------------------------------

OTBFileModel OpeningTreeBackgroundWorker::runCTGConversion(const std::filesystem::path& input,
                                                           const std::optional<std::string>& startFEN, int64_t maxDepth,
                                                           const OpeningTreeCancelToken* token, const Progress& progress) {
    std::shared_ptr<OpeningBook> book = options_.ctgBooks ? options_.ctgBooks(input) : nullptr;
    if (!book) throw OpeningBookError::unsupportedFormat();
    book->open();
    struct Closer {
        OpeningBook& book;
        ~Closer() { book.close(); }
    } closer{*book};
    auto checkCancel = [&] {
        if (cancelled(token)) throw CancellationError();
    };

    ChessBoard startBoard;
    if (startFEN) {
        try {
            startBoard = ChessBoard(*startFEN);
        } catch (const std::exception&) {
            startBoard = ChessBoard();
        }
    }
    struct Item {
        std::string fen;
        ChessBoard board;
        int64_t ply;
    };
    NodeEdges nodes;
    std::unordered_set<std::string> visited;
    std::vector<Item> level{{ChessPosition(startBoard).toFEN(), startBoard, 0}};
    visited.insert(FenKey::withoutCounters(level.front().fen));
    int64_t processed = 0;
    if (progress) progress(0, 1);
    while (!level.empty()) {
        checkCancel();
        std::vector<Item> nextLevel;
        for (const Item& item : level) {
            checkCancel();
            const ChessPosition position(item.board);
            const std::vector<BookMove> moves = book->moves(VelmoraPositionAdapter(position));
            for (const BookMove& bm : moves) {
                if (!bm.decodedMove) continue;
                checkCancel();
                // Moves written into a tree are legal ones.
                if (!isLegalMove(*bm.decodedMove, position)) continue;
                const ChessBoard child = item.board.makeMove(*bm.decodedMove);
                const std::string childFEN = ChessPosition(child).toFEN();
                EdgeAgg& e = nodes[FenKey::withoutCounters(item.fen)][bm.decodedMove->uciString()];
                e.wins = saturatingAdd(e.wins, bm.result.wins);
                e.draws = saturatingAdd(e.draws, bm.result.draws);
                e.losses = saturatingAdd(e.losses, bm.result.losses);
                e.plays = saturatingAdd(e.plays, int64_t(bm.result.total()));
                if (e.san.empty()) e.san = ChessNotation::moveToAlgebraicNotation(*bm.decodedMove, position);
                if (item.ply + 1 <= maxDepth && visited.insert(FenKey::withoutCounters(childFEN)).second)
                    nextLevel.push_back(Item{childFEN, child, item.ply + 1});
                if (++processed % kCTGYieldEvery == 0 && progress) progress(processed, processed);
            }
        }
        level = std::move(nextLevel);
    }
    if (progress) processed == 0 ? progress(0, 1) : progress(processed, processed);
    OTBFileModel m;
    m.version = OTBFileModel::kCurrentVersion;
    m.createdAt = instantNow();
    m.maxDepth = maxDepth;
    for (const auto& [key, moves] : nodes) {
        OTBNodeModel n;
        n.fen = key;
        for (const auto& [uci, e] : moves) {
            OTBMoveModel mv;
            mv.uci = uci;
            mv.san = e.san.empty() ? uci : e.san;
            mv.wins = e.wins;
            mv.draws = e.draws;
            mv.losses = e.losses;
            mv.plays = e.plays;
            n.moves.push_back(std::move(mv));
        }
        m.nodes.push_back(std::move(n));
    }
    return m;
}

// ---- PGN file ------------------------------------------------------------------------------------

OTBFileModel OpeningTreeBackgroundWorker::runPGNConversion(const std::filesystem::path& input, int64_t maxDepth,
                                                           bool includeComments, const OpeningTreeCancelToken* token,
                                                           bool resumeFromCheckpoint, const PGNProgress& progress) {
    using Phase = OpeningTreePGNConversionProgress::Phase;
    const std::string sourcePath = input.string();
    const auto identity = identityOf(sourcePath);
    const int64_t totalBytes = std::max<int64_t>(identity ? identity->size : 0, 1);
    PGNParser parser(input, kPGNBufferCapacity, PGNParser::Mode::permissive, false);
    GameBatch skipped;
    TreeGameVisitor visitor;
    visitor.batch = &skipped;
    visitor.keepComments = includeComments;

    if (!resumeFromCheckpoint) deleteCheckpoint(sourcePath);
    TreeAccumulator acc;
    int64_t count = 0;
    if (const auto checkpoint = loadCheckpoint(sourcePath)) {
        bool usable = checkpoint->maxDepth == maxDepth && checkpoint->includeVariations &&
                      checkpoint->includeComments == includeComments && checkpoint->gameIndex >= 0 &&
                      sameSource(*checkpoint, identity, std::nullopt) && acc.restore(checkpoint->nodes);
        if (usable) {
            // Place the reader after the checkpoint's last game; if that fails, start over.
            try {
                if (checkpoint->fileOffset) {
                    if (*checkpoint->fileOffset < 0 || *checkpoint->fileOffset > (identity ? identity->size : 0))
                        throw std::runtime_error("offset beyond the file");
                    parser.seek(*checkpoint->fileOffset);
                } else {
                    for (int64_t n = 0; n < checkpoint->gameIndex; ++n) {
                        skipped = GameBatch{};
                        if (!parser.readGame(visitor)) throw std::runtime_error("fewer games than the checkpoint holds");
                    }
                }
                count = checkpoint->gameIndex;
                VLOG_DEBUGF(Log::Category::App, "[OTB CONVERT] Resuming PGN conversion from game {}", count);
            } catch (const std::exception&) {
                usable = false;
                parser.seek(0);
            }
        }
        if (!usable) {
            acc = TreeAccumulator();
            count = 0;
            deleteCheckpoint(sourcePath);
        }
    }

    startCheckpointClock();
    // A checkpoint is written after every 1000th game when one is due; a batch in which such a
    // game falls is walked again in two parts, so that the checkpoint holds exactly the games before.
    auto checkpointAfter = [&](const Contributions::Game& last) {
        saveCheckpoint(
            [&] {
                OTBCheckpoint c;
                c.sourceURL = fileURLString(input);
                c.gameIndex = count;
                c.totalGames = 0;
                c.nodes = acc.nodes(false);
                c.nodeComments = acc.comments();
                c.maxDepth = maxDepth;
                c.includeVariations = true;
                c.includeComments = includeComments;
                c.fileOffset = last.offsetAfter;
                stamp(c, identity, std::nullopt);
                return c;
            },
            sourcePath);
        if (progress) progress({last.bytesRead, totalBytes, count, Phase::checkpointSaved, count});
    };
    auto countGames = [&](const std::vector<Contributions::Game>& games) {
        for (const Contributions::Game& g : games) {
            if (cancelled(token)) throw OpeningTreeError::cancelled();
            const int64_t n = ++count;
            if (progress && n % kPGNProgressEvery == 0)
                progress({g.bytesRead, totalBytes, n, Phase::parsing, std::nullopt});
        }
    };
    auto consume = [&](Contributions& batch) {
        if (cancelled(token)) throw OpeningTreeError::cancelled();
        const int64_t games = int64_t(batch.games.size());
        const int64_t inBatch = (count / kPGNCheckpointEvery + 1) * kPGNCheckpointEvery - count;
        if (games == 0 || inBatch > games || !checkpointDue(acc.nodeCount())) {
            countGames(batch.games);
            if (cancelled(token)) throw OpeningTreeError::cancelled();
            acc.add(batch.totals);
            return;
        }
        if (inBatch == games) {
            countGames(batch.games);
            if (cancelled(token)) throw OpeningTreeError::cancelled();
            acc.add(batch.totals);
            checkpointAfter(batch.games.back());
            return;
        }
        Contributions before = walkPGNGames(batch.source, 0, size_t(inBatch), maxDepth, includeComments, token);
        Contributions after = walkPGNGames(batch.source, size_t(inBatch), size_t(games), maxDepth, includeComments, token);
        countGames(before.games);
        if (cancelled(token)) throw OpeningTreeError::cancelled();
        acc.add(before.totals);
        checkpointAfter(before.games.back());
        countGames(after.games);
        if (cancelled(token)) throw OpeningTreeError::cancelled();
        acc.add(after.totals);
    };

    // The shared scan parses the file on every core from where the reader stands; each run's games
    // are walked on the thread that parsed them and come back in file order.
    const int64_t base = parser.currentOffset();
    auto source = std::make_shared<FileByteSource>(input);
    source->seek(base);
    PGNScanOptions scan;
    scan.mode = PGNParser::Mode::permissive;
    scan.allowNestedComments = false;
    scan.bufferCapacity = kPGNBufferCapacity;
    scan.threads = unsigned(threads());
    // Longer runs than the scan's default: a run's totals hold each early position once, which
    // leaves less for the one thread that adds them up.
    scan.chunkBytes = PGNScanOptions::defaultChunkBytes() * 2;
    scan.chunksInFlight = unsigned(4 * threads());
    scanPGNGames<ScanGameVisitor>(
        source, scan, [includeComments] { return ScanGameVisitor(includeComments); },
        [&](ScannedGame&& g, const PGNGameSpan& span) {
            GameBatch::Game& game = g.run->batch->games[g.index];
            game.offsetAfter = game.bytesRead = base + span.end();
            walkPGNGame(*g.run->batch, game, maxDepth, includeComments, token, g.run->contributions);
            return std::move(g);
        },
        [&](std::vector<ScannedGame>& games) {
            Contributions& batch = games.front().run->contributions;
            // A walk that failed part way leaves the run short: walk it again from its games.
            if (batch.games.size() != games.size())
                batch = walkPGNGames(batch.source, 0, games.size(), maxDepth, includeComments, token);
            consume(batch);
            return true;
        });
    if (cancelled(token)) throw OpeningTreeError::cancelled();
    if (progress) progress({totalBytes, totalBytes, count, Phase::complete, std::nullopt});
    deleteCheckpoint(sourcePath);
    return acc.model(maxDepth);
}

}  // namespace velmora
