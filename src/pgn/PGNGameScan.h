#pragma once
// Reads every game of a PGN file on all cores, with the results handed back in file order.
//
// The bytes are cut into chunks at places where a game is likely to start (a "[" after a blank
// line), each chunk is parsed by its own PGNParser on a worker thread, and the games come back
// to the calling thread in file order. A cut that falls inside a game (an open comment or
// variation, a tag section with a blank line in it, a tag whose name was not seen before) shows
// itself: the chunk before it does not end with a game ending exactly at the cut. That stretch is
// then read again by one parser from the last game that did end cleanly, until a game ends on a
// later cut. So the games, their byte spans and their order are exactly those of one parser
// reading the whole file from the front, whatever the file holds, and memory stays bounded by
// the chunks in flight.
//
// Use it for every pass over a whole file: import, loading a PGN database, indexing, position
// search, tree building. The caller supplies
//   - a visitor factory (one visitor per chunk, used on one thread at a time; called from several
//     threads at once),
//   - a per-game function run on the worker threads, several at once and in no particular order:
//     it turns the parsed game and its span into whatever the pass keeps (a record, a fingerprint,
//     a count), so it must not touch shared state without a lock,
//   - a sink run on the calling thread with runs of those items in file order; it returns false
//     to stop the scan.
//
//     PGNScanOptions options;                       // permissive, 128 KiB ring, every core
//     scanPGNGames<VelmoraGameVisitor>(
//         std::make_shared<FileByteSource>(path), options,
//         [] { return VelmoraGameVisitor(false, false); },
//         [](PartialGame&& game, const PGNGameSpan& span) { return convert(game, span); },
//         [&](std::vector<Converted>& run) { keep(run); return !cancelled(); });
//
// With `threads` 1 the file is read by one parser on the calling thread, exactly as a plain
// readGame() loop does; that is the reference the parallel path is tested against. A file that
// fits one chunk is read on the calling thread too. Read errors of the source reach the caller
// where a single reader would meet them, after the games before them.
#include "pgn/ByteSource.h"
#include "pgn/PGNParser.h"
#include "pgn/PGNVisitor.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmora {

struct PGNScanOptions {
    PGNParser::Mode mode = PGNParser::Mode::permissive;
    bool allowNestedComments = false;
    // The ring of each parser, as a single reader of the file would use it (it bounds how far
    // the parser looks ahead, so it takes part in where games end).
    int64_t bufferCapacity = PGNParser::kDefaultCapacity;
    // Bytes per chunk handed to a worker; a chunk ends at the first likely game start after this.
    // 0 takes defaultChunkBytes().
    int64_t chunkBytes = 0;
    // Worker threads; 0 takes defaultThreads(); 1 reads on the calling thread alone.
    unsigned threads = 0;
    // Chunks read ahead of the one being committed (with their results, this is what the scan
    // holds in memory); 0 takes the threads plus four.
    unsigned chunksInFlight = 0;

    // Every core, unless changed with setDefaultThreads (tests run both paths through it).
    static unsigned defaultThreads();
    static void setDefaultThreads(unsigned threads);  // 0 restores every core
    // 128 KiB, unless changed (tests cut small files into many chunks); 0 restores it.
    static int64_t defaultChunkBytes();
    static void setDefaultChunkBytes(int64_t bytes);
};

// Where a game lies in the file: from where the parser stood before reading it (just after the
// previous game and the white space after that one) to where it stood afterwards.
struct PGNGameSpan {
    int64_t offset = 0;
    int64_t length = 0;
    int64_t end() const { return offset + length; }
};

struct PGNScanSummary {
    int64_t bytesRead = 0;  // bytes taken from the source (its size when the scan ran to the end)
    int64_t games = 0;      // games handed to the sink
    bool stopped = false;   // the sink or the stop token ended it early
};

namespace pgn_scan {

// The type-erased engine behind scanPGNGames; use that template instead.
struct Batch {
    virtual ~Batch() = default;
    virtual size_t size() const = 0;
};

enum class After { keep, keepAndYield, keepAndStop, dropAndStop };

// Decides after each game whether the reading goes on (given the game's span in the file).
class Gate {
public:
    virtual ~Gate() = default;
    virtual After afterGame(int64_t start, int64_t end) = 0;
};

struct ReadOutcome {
    enum class Kind { gated, endOfInput, parseError, workError };
    Kind kind = Kind::gated;
    int64_t at = 0;  // file offset: after the last kept game, or where the failing game began
    std::exception_ptr error;
};

// Reads games from `parser`, whose offset 0 is file offset `base`, into a new batch until the gate
// stops it or the input ends.
using ReadGames = std::function<std::unique_ptr<Batch>(PGNParser& parser, int64_t base, Gate& gate, ReadOutcome& out)>;
// Hands a batch to the caller; false stops the scan.
using CommitBatch = std::function<bool(Batch& batch)>;

PGNScanSummary run(std::shared_ptr<ByteSource> source, const PGNScanOptions& options, const ReadGames& read,
                   const CommitBatch& commit, std::stop_token stop);

template <class Item>
struct ItemBatch final : Batch {
    std::vector<Item> items;
    size_t size() const override { return items.size(); }
};

}  // namespace pgn_scan

// Reads every game of `source`; see the top of this file. Parse errors (strict mode) and
// exceptions of `perGame` reach the caller after the sink has had every game before them, as a
// single reader would report them. Read errors of the source are thrown as std::system_error.
template <PGNVisitor V, class MakeVisitor, class PerGame, class Sink>
PGNScanSummary scanPGNGames(std::shared_ptr<ByteSource> source, const PGNScanOptions& options, MakeVisitor makeVisitor,
                            PerGame perGame, Sink sink, std::stop_token stop = {})
{
    using Game = typename V::Result;
    using Item = std::decay_t<std::invoke_result_t<PerGame&, Game&&, const PGNGameSpan&>>;
    using Batch = pgn_scan::ItemBatch<Item>;
    const pgn_scan::ReadGames read = [&makeVisitor, &perGame](PGNParser& parser, int64_t base, pgn_scan::Gate& gate,
                                                               pgn_scan::ReadOutcome& out) {
        using pgn_scan::After;
        using Kind = pgn_scan::ReadOutcome::Kind;
        auto batch = std::make_unique<Batch>();
        V visitor = makeVisitor();
        for (;;) {
            const int64_t start = base + parser.currentOffset();
            std::optional<Game> game;
            try {
                game = parser.readGame(visitor);
            } catch (...) {
                out = {Kind::parseError, start, std::current_exception()};
                return std::unique_ptr<pgn_scan::Batch>(std::move(batch));
            }
            if (!game) {
                out = {Kind::endOfInput, start, {}};
                return std::unique_ptr<pgn_scan::Batch>(std::move(batch));
            }
            const int64_t end = base + parser.currentOffset();
            const After after = gate.afterGame(start, end);
            if (after == After::dropAndStop) {
                out = {Kind::gated, start, {}};
                return std::unique_ptr<pgn_scan::Batch>(std::move(batch));
            }
            try {
                batch->items.push_back(perGame(std::move(*game), PGNGameSpan{start, end - start}));
            } catch (...) {
                out = {Kind::workError, start, std::current_exception()};
                return std::unique_ptr<pgn_scan::Batch>(std::move(batch));
            }
            if (after != After::keep) {
                out = {Kind::gated, end, {}};
                return std::unique_ptr<pgn_scan::Batch>(std::move(batch));
            }
        }
    };
    const pgn_scan::CommitBatch commit = [&sink](pgn_scan::Batch& batch) {
        return bool(sink(static_cast<Batch&>(batch).items));
    };
    return pgn_scan::run(std::move(source), options, read, commit, stop);
}

// The same over a file; throws std::system_error when it cannot be opened.
template <PGNVisitor V, class MakeVisitor, class PerGame, class Sink>
PGNScanSummary scanPGNFile(const std::filesystem::path& path, const PGNScanOptions& options, MakeVisitor makeVisitor,
                           PerGame perGame, Sink sink, std::stop_token stop = {})
{
    return scanPGNGames<V>(std::make_shared<FileByteSource>(path), options, std::move(makeVisitor), std::move(perGame),
                           std::move(sink), stop);
}

}  // namespace velmora
