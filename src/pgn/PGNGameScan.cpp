#include "pgn/PGNGameScan.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace velmora {

namespace {

std::atomic<unsigned> gDefaultThreads{0};
std::atomic<int64_t> gDefaultChunkBytes{0};

// Games between two hand-overs to the sink when one parser reads a stretch alone.
constexpr int kGamesPerYield = 256;

bool isNameByte(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// A stretch of the file: its own bytes, then a copy of the few bytes after it that a parser
// needs to see to decide that a game ends at its end (the "[" and the tag name after it).
struct Chunk {
    int64_t start = 0;
    std::string bytes;
    int64_t ownLength = 0;
    bool last = false;    // runs to the end of the input
    int readError = 0;    // the last chunk: the read after its bytes failed with this errno
    bool likely = false;  // cut where a game probably starts: worth parsing ahead of time
    bool dispatched = false;
    // Set by the worker, under the pool's lock.
    bool done = false;
    std::unique_ptr<pgn_scan::Batch> batch;
    pgn_scan::ReadOutcome outcome;
    bool clean = false;  // a game ended exactly at the chunk's end (or the input ended)

    int64_t end() const { return start + ownLength; }
};
using ChunkPtr = std::shared_ptr<Chunk>;

// Reads the source in blocks and cuts it into chunks.
class Cutter {
public:
    Cutter(std::shared_ptr<ByteSource> source, const PGNScanOptions& options)
        : source_(std::move(source)),
          chunkBytes_(options.chunkBytes > 0 ? options.chunkBytes : PGNScanOptions::defaultChunkBytes()),
          lookahead_(std::max<int64_t>(options.bufferCapacity, 1) + 2)
    {
    }

    bool finished() const { return finished_; }
    int64_t bytesRead() const { return pendingStart_ + int64_t(pending_.size()); }

    ChunkPtr next()
    {
        for (;;) {
            if (const int64_t cut = findCut(); cut > 0) return take(cut);
            if (eof_) return take(int64_t(pending_.size()));
            readBlock();
        }
    }

private:
    // Where the next chunk ends, or 0 when more bytes are needed first.
    int64_t findCut()
    {
        const int64_t size = int64_t(pending_.size());
        if (size <= chunkBytes_) return 0;
        const auto* p = reinterpret_cast<const uint8_t*>(pending_.data());
        // A "[" after a blank line is where nearly every game starts; a "[" at a line start will
        // do when a file separates its games with single line breaks.
        int64_t from = std::max(searchFrom_, chunkBytes_);
        while (from < size) {
            const void* hit = std::memchr(p + from, '[', size_t(size - from));
            if (!hit) break;
            const int64_t at = static_cast<const uint8_t*>(hit) - p;
            from = at + 1;
            int64_t q = lineBreakBefore(p, at);
            if (q < 0) continue;
            while (q > 0 && (p[q - 1] == ' ' || p[q - 1] == '\t')) --q;
            if (lineBreakBefore(p, q) >= 0) {
                if (!lookaheadReady(at)) {
                    searchFrom_ = at;
                    return 0;
                }
                cutLikely_ = true;
                return at;
            }
            if (lineStart_ < 0) lineStart_ = at;
        }
        searchFrom_ = std::max(from, size);
        if (lineStart_ >= 0 && size >= 2 * chunkBytes_ && lookaheadReady(lineStart_)) {
            cutLikely_ = true;
            return lineStart_;
        }
        // No likely start for a long way (one enormous game, or no line breaks at all): cut
        // anyway; such a stretch is read in order by one parser.
        if (size >= 8 * chunkBytes_ && size - 8 * chunkBytes_ >= lookahead_) {
            cutLikely_ = false;
            return 8 * chunkBytes_;
        }
        return 0;
    }

    // Where the line break that ends just before `at` begins; -1 when there is none.
    static int64_t lineBreakBefore(const uint8_t* p, int64_t at)
    {
        if (at < 1) return -1;
        if (p[at - 1] == '\r') return at - 1;
        if (p[at - 1] != '\n') return -1;
        return at >= 2 && p[at - 2] == '\r' ? at - 2 : at - 1;
    }

    bool lookaheadReady(int64_t at) const
    {
        if (eof_) return true;
        const int64_t size = int64_t(pending_.size());
        const auto* p = reinterpret_cast<const uint8_t*>(pending_.data());
        for (int64_t i = at + 1; i < size && i - at < lookahead_; ++i)
            if (!isNameByte(p[i])) return true;
        return size - at >= lookahead_;
    }

    int64_t lookaheadLength(int64_t at) const
    {
        const int64_t size = int64_t(pending_.size());
        const auto* p = reinterpret_cast<const uint8_t*>(pending_.data());
        int64_t i = at + 1;
        while (i < size && i - at < lookahead_ && isNameByte(p[i])) ++i;
        return std::min(size, i + 1) - at;
    }

    ChunkPtr take(int64_t cut)
    {
        auto c = std::make_shared<Chunk>();
        c->start = pendingStart_;
        c->likely = startLikely_;
        startLikely_ = cutLikely_;
        c->ownLength = cut;
        c->last = eof_ && cut == int64_t(pending_.size());
        if (c->last) c->readError = readError_;
        const int64_t extra = c->last ? 0 : lookaheadLength(cut);
        c->bytes.assign(pending_.data(), size_t(cut + extra));
        pending_.erase(0, size_t(cut));
        pendingStart_ += cut;
        searchFrom_ = 0;
        lineStart_ = -1;
        if (c->last) finished_ = true;
        return c;
    }

    void readBlock()
    {
        const size_t old = pending_.size();
        const size_t block = size_t(std::max<int64_t>(chunkBytes_, int64_t(64) << 10));
        pending_.resize(old + block);
        size_t got = 0;
        while (got < block) {
            const int64_t n = source_->read(reinterpret_cast<uint8_t*>(pending_.data()) + old + got, int64_t(block - got));
            if (n < 0) {
                if (errno == EINTR) continue;
                // Reported where a single reader would meet it: after the games before it.
                readError_ = errno ? errno : EIO;
                eof_ = true;
                break;
            }
            if (n == 0) {
                eof_ = true;
                break;
            }
            got += size_t(n);
        }
        pending_.resize(old + got);
    }

    std::shared_ptr<ByteSource> source_;
    int64_t chunkBytes_;
    int64_t lookahead_;
    std::string pending_;
    int64_t pendingStart_ = 0;
    int64_t searchFrom_ = 0;
    int64_t lineStart_ = -1;
    bool startLikely_ = true;  // whether a game probably starts at pendingStart_ (the file's start does)
    bool cutLikely_ = true;
    int readError_ = 0;
    bool eof_ = false;
    bool finished_ = false;
};

// A chunk's bytes; after them the read error the source gave there, if any.
class ChunkSource final : public ByteSource {
public:
    ChunkSource(const std::string& bytes, int error) : bytes_(bytes), error_(error) {}
    int64_t read(uint8_t* dst, int64_t n) override
    {
        const size_t take = std::min(size_t(n), bytes_.size() - pos_);
        if (take == 0 && error_) {
            errno = error_;
            return -1;
        }
        std::memcpy(dst, bytes_.data() + pos_, take);
        pos_ += take;
        return int64_t(take);
    }
    void seek(int64_t) override { throw std::system_error(ESPIPE, std::generic_category(), "seek"); }

private:
    const std::string& bytes_;
    int error_;
    size_t pos_ = 0;
};

// Stops a chunk's parser after the game that ends at the chunk's end; a game that runs past it
// is dropped, as it may be read wrongly from the cut-off copy.
class ChunkGate final : public pgn_scan::Gate {
public:
    explicit ChunkGate(const Chunk& c) : chunk_(c) {}
    pgn_scan::After afterGame(int64_t, int64_t end) override
    {
        if (chunk_.last) return pgn_scan::After::keep;
        if (end == chunk_.end()) {
            clean = true;
            return pgn_scan::After::keepAndStop;
        }
        return end < chunk_.end() ? pgn_scan::After::keep : pgn_scan::After::dropAndStop;
    }
    bool clean = false;

private:
    const Chunk& chunk_;
};

void parseChunk(Chunk& c, const PGNScanOptions& options, const pgn_scan::ReadGames& read)
{
    PGNParser parser(BufferedReader(std::make_shared<ChunkSource>(c.bytes, c.readError), std::max<int64_t>(options.bufferCapacity, 1)),
                     options.mode, options.allowNestedComments);
    ChunkGate gate(c);
    pgn_scan::ReadOutcome out;
    auto batch = read(parser, c.start, gate, out);
    c.batch = std::move(batch);
    c.outcome = std::move(out);
    c.clean = gate.clean || (c.last && c.outcome.kind == pgn_scan::ReadOutcome::Kind::endOfInput);
}

class WorkerPool {
public:
    WorkerPool(unsigned threads, const PGNScanOptions& options, const pgn_scan::ReadGames& read, std::stop_token stop)
        : threads_(std::max(threads, 1u)), options_(options), read_(read), stop_(stop)
    {
    }
    ~WorkerPool()
    {
        {
            std::lock_guard g(mutex_);
            closing_ = true;
            queue_.clear();
        }
        wake_.notify_all();
        for (auto& t : workers_) t.join();
    }

    void dispatch(const ChunkPtr& c)
    {
        if (c->dispatched) return;
        c->dispatched = true;
        if (workers_.empty())
            for (unsigned i = 0; i < threads_; ++i) workers_.emplace_back([this] { work(); });
        {
            std::lock_guard g(mutex_);
            queue_.push_back(c);
        }
        wake_.notify_one();
    }

    void wait(const ChunkPtr& c)
    {
        std::unique_lock g(mutex_);
        done_.wait(g, [&] { return c->done; });
    }

private:
    void work()
    {
        for (;;) {
            ChunkPtr c;
            {
                std::unique_lock g(mutex_);
                wake_.wait(g, [&] { return closing_ || !queue_.empty(); });
                if (closing_) return;
                c = std::move(queue_.front());
                queue_.pop_front();
            }
            if (!stop_.stop_requested()) {
                try {
                    parseChunk(*c, options_, read_);
                } catch (...) {
                    c->batch.reset();
                    c->outcome = {pgn_scan::ReadOutcome::Kind::workError, c->start, std::current_exception()};
                }
            }
            {
                std::lock_guard g(mutex_);
                c->done = true;
            }
            done_.notify_all();
        }
    }

    const unsigned threads_;
    const PGNScanOptions& options_;
    const pgn_scan::ReadGames& read_;
    std::stop_token stop_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<ChunkPtr> queue_;
    bool closing_ = false;
};

// The bytes of consecutive chunks as one stream, for the parser that reads a stretch in order.
class ChainSource final : public ByteSource {
public:
    // Gets the next chunk; told how many bytes were handed out before it.
    using Pull = std::function<ChunkPtr(int64_t handed)>;
    ChainSource(std::string_view first, Pull pull) : current_(first), pull_(std::move(pull)) {}

    int64_t read(uint8_t* dst, int64_t n) override
    {
        while (current_.empty()) {
            if (error_) {
                errno = error_;
                return -1;
            }
            if (ended_) return 0;
            ChunkPtr c = pull_(handed_);
            if (!c) {
                ended_ = true;
                return 0;
            }
            error_ = c->readError;
            current_ = std::string_view(c->bytes.data(), size_t(c->ownLength));
            holding_ = std::move(c);
        }
        const size_t take = std::min(size_t(n), current_.size());
        std::memcpy(dst, current_.data(), take);
        current_.remove_prefix(take);
        handed_ += int64_t(take);
        return int64_t(take);
    }
    void seek(int64_t) override { throw std::system_error(ESPIPE, std::generic_category(), "seek"); }

private:
    int64_t handed_ = 0;
    std::string_view current_;
    ChunkPtr holding_;  // the chunk `current_` points into
    Pull pull_;
    bool ended_ = false;
    int error_ = 0;
};

class Scan {
public:
    Scan(std::shared_ptr<ByteSource> source, const PGNScanOptions& options, const pgn_scan::ReadGames& read,
         const pgn_scan::CommitBatch& commit, std::stop_token stop)
        : source_(std::move(source)), options_(options), read_(read), commit_(commit), stop_(stop)
    {
        threads_ = options.threads ? options.threads : PGNScanOptions::defaultThreads();
        inFlight_ = options.chunksInFlight ? options.chunksInFlight : threads_ + 4;
    }

    PGNScanSummary run()
    {
        if (threads_ <= 1) return readInOrder();
        Cutter cutter(source_, options_);
        cutter_ = &cutter;
        WorkerPool pool(threads_, options_, read_, stop_);
        pool_ = &pool;
        for (;;) {
            if (stop_.stop_requested()) {
                summary_.stopped = true;
                break;
            }
            topUp();
            if (queue_.empty()) break;
            ChunkPtr c = queue_.front();
            queue_.pop_front();
            if (c->start < nextTrue_) continue;  // inside a stretch read in order
            if (queue_.empty() && c->last && !c->dispatched) {
                parseChunk(*c, options_, read_);  // the whole rest fits one chunk: no thread needed
                c->done = true;
            } else {
                pool.dispatch(c);
                pool.wait(c);
            }
            if (stop_.stop_requested()) {
                summary_.stopped = true;
                break;
            }
            if (c->batch && !hand(*c->batch)) break;
            using Kind = pgn_scan::ReadOutcome::Kind;
            if (c->outcome.kind == Kind::workError || (c->last && c->outcome.error))
                std::rethrow_exception(c->outcome.error);
            if (c->clean) {
                nextTrue_ = c->end();
                continue;
            }
            // The chunk's last game runs past the cut, or could not be read from the cut-off copy.
            if (!readStretch(*c, c->outcome.at)) break;
        }
        summary_.bytesRead = cutter.bytesRead();
        return summary_;
    }

private:
    bool hand(pgn_scan::Batch& batch)
    {
        if (batch.size() == 0) return true;
        summary_.games += int64_t(batch.size());
        if (!commit_(batch)) {
            summary_.stopped = true;
            return false;
        }
        return true;
    }

    void topUp()
    {
        while (queue_.size() < inFlight_ && !cutter_->finished()) {
            ChunkPtr c = cutter_->next();
            const bool alone = c->last && c->start == 0;
            if (c->likely && !alone) pool_->dispatch(c);
            queue_.push_back(std::move(c));
        }
    }

    // One parser reads from `from` (a game start inside chunk `c`) through the chunks after it,
    // until a game ends exactly where a later chunk begins; that chunk's own result holds again.
    bool readStretch(Chunk& c, int64_t from)
    {
        std::deque<ChunkPtr> pulled;
        const int64_t capacity = std::max<int64_t>(options_.bufferCapacity, 1);
        ChainSource::Pull pull = [&](int64_t handed) -> ChunkPtr {
            // The parser stands at most a ring's length behind what it was handed: a chunk that
            // starts before that can no longer be where a game ends. Inside one enormous game this
            // is what keeps memory flat.
            while (!pulled.empty() && pulled.front()->start < from + handed - capacity) pulled.pop_front();
            if (queue_.empty()) topUp();
            if (queue_.empty()) return nullptr;
            ChunkPtr next = queue_.front();
            queue_.pop_front();
            pulled.push_back(next);
            return next;
        };
        const std::string_view rest(c.bytes.data() + (from - c.start), size_t(c.end() - from));
        PGNParser parser(BufferedReader(std::make_shared<ChainSource>(rest, pull), capacity), options_.mode,
                         options_.allowNestedComments);
        struct StretchGate final : pgn_scan::Gate {
            std::deque<ChunkPtr>& pulled;
            const std::stop_token& stop;
            ChunkPtr landing;
            int games = 0;
            StretchGate(std::deque<ChunkPtr>& p, const std::stop_token& s) : pulled(p), stop(s) {}
            pgn_scan::After afterGame(int64_t, int64_t end) override
            {
                while (!pulled.empty() && pulled.front()->start < end) pulled.pop_front();
                if (!pulled.empty() && pulled.front()->start == end) {
                    landing = pulled.front();
                    return pgn_scan::After::keepAndStop;
                }
                if (++games % kGamesPerYield == 0 || stop.stop_requested()) return pgn_scan::After::keepAndYield;
                return pgn_scan::After::keep;
            }
        } gate(pulled, stop_);
        for (;;) {
            pgn_scan::ReadOutcome out;
            auto batch = read_(parser, from, gate, out);
            if (!hand(*batch)) return false;
            using Kind = pgn_scan::ReadOutcome::Kind;
            if (out.kind == Kind::parseError || out.kind == Kind::workError) std::rethrow_exception(out.error);
            if (out.kind == Kind::endOfInput) {
                nextTrue_ = std::numeric_limits<int64_t>::max();
                return true;
            }
            if (gate.landing) {
                // The landing chunk and the ones pulled after it go back, in order.
                for (auto it = pulled.rbegin(); it != pulled.rend(); ++it) queue_.push_front(*it);
                nextTrue_ = gate.landing->start;
                return true;
            }
            if (stop_.stop_requested()) {
                summary_.stopped = true;
                return false;
            }
        }
    }

    // The plain path: one parser over the whole source, as a readGame() loop reads it.
    PGNScanSummary readInOrder()
    {
        PGNParser parser(BufferedReader(source_, std::max<int64_t>(options_.bufferCapacity, 1)), options_.mode,
                         options_.allowNestedComments);
        struct YieldGate final : pgn_scan::Gate {
            const std::stop_token& stop;
            int games = 0;
            explicit YieldGate(const std::stop_token& s) : stop(s) {}
            pgn_scan::After afterGame(int64_t, int64_t) override
            {
                return ++games % kGamesPerYield == 0 || stop.stop_requested() ? pgn_scan::After::keepAndYield
                                                                              : pgn_scan::After::keep;
            }
        } gate(stop_);
        for (;;) {
            if (stop_.stop_requested()) {
                summary_.stopped = true;
                break;
            }
            pgn_scan::ReadOutcome out;
            auto batch = read_(parser, 0, gate, out);
            if (!hand(*batch)) break;
            using Kind = pgn_scan::ReadOutcome::Kind;
            if (out.kind == Kind::parseError || out.kind == Kind::workError) std::rethrow_exception(out.error);
            if (out.kind == Kind::endOfInput) break;
        }
        summary_.bytesRead = parser.bytesRead();
        return summary_;
    }

    std::shared_ptr<ByteSource> source_;
    const PGNScanOptions& options_;
    const pgn_scan::ReadGames& read_;
    const pgn_scan::CommitBatch& commit_;
    std::stop_token stop_;
    unsigned threads_ = 1;
    size_t inFlight_ = 4;
    Cutter* cutter_ = nullptr;
    WorkerPool* pool_ = nullptr;
    std::deque<ChunkPtr> queue_;
    int64_t nextTrue_ = 0;
    PGNScanSummary summary_;
};

}  // namespace

unsigned PGNScanOptions::defaultThreads()
{
    if (const unsigned set = gDefaultThreads.load()) return set;
    return std::max(std::thread::hardware_concurrency(), 1u);
}

void PGNScanOptions::setDefaultThreads(unsigned threads) { gDefaultThreads.store(threads); }

int64_t PGNScanOptions::defaultChunkBytes()
{
    const int64_t set = gDefaultChunkBytes.load();
    return set > 0 ? set : int64_t(128) << 10;
}

void PGNScanOptions::setDefaultChunkBytes(int64_t bytes) { gDefaultChunkBytes.store(bytes); }

PGNScanSummary pgn_scan::run(std::shared_ptr<ByteSource> source, const PGNScanOptions& options, const ReadGames& read,
                             const CommitBatch& commit, std::stop_token stop)
{
    return Scan(std::move(source), options, read, commit, stop).run();
}

}  // namespace velmora
