#include "books/PolyglotBook.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_set>

#include "books/BinaryReader.h"
#include "books/BookAgentVerdict.h"
#include "books/BooksLog.h"

namespace velmora {

namespace {

constexpr uint64_t kEntrySize = PolyglotEntry::kSize;
// Bytes read per pass while the key index is built at open.
constexpr uint64_t kIndexChunkEntries = 65536;

[[noreturn]] void shortEntry(size_t got) {
    throw OpeningBookError::insufficientData("Expected 16 bytes, got " + std::to_string(got));
}

uint64_t keyAt(const std::vector<uint8_t>& block, size_t entry) {
    uint64_t v;
    std::memcpy(&v, block.data() + entry * kEntrySize, sizeof v);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

// Keys are hashes, spread evenly: two to four entries per value of the top key bits.
int bucketShift(uint64_t entries) {
    const int bits = std::clamp(int(std::bit_width(entries)) - 2, 1, 22);
    return 64 - bits;
}

PolyglotEntry entryAt(const std::vector<uint8_t>& block, size_t entry) {
    return PolyglotEntry::fromBytes(ByteSpan(block.data() + entry * kEntrySize, kEntrySize));
}

}  // namespace

PolyglotEntry PolyglotEntry::fromBytes(ByteSpan bytes) {
    if (bytes.size() != size_t(kSize)) throw OpeningBookError::invalidFormat("Polyglot entry must be exactly 16 bytes");
    const BinaryReader r(bytes);
    return PolyglotEntry{r.uint64BE(0), r.uint16BE(8), r.uint16BE(10), r.uint32BE(12)};
}

PolyglotBook::PolyglotBook(std::filesystem::path file, uint64_t inMemoryLimit)
    : BaseOpeningBook(std::move(file), 16, 64), inMemoryLimit_(inMemoryLimit), currentPosition_(standardStartPosition()) {
    bookMetadata_.name = baseURL().filename().string();
    bookMetadata_.format = "Polyglot";
    bookMetadata_.version = "1.0";
}

void PolyglotBook::open() {
    if (isOpen()) return;
    BaseOpeningBook::open();
    if (!BaseOpeningBook::isOpen()) throw OpeningBookError::closed();
    const uint64_t size = fileSize();
    if (size % kEntrySize != 0)
        throw OpeningBookError::invalidFormat("File size " + std::to_string(size) + " is not a multiple of entry size " +
                                              std::to_string(kEntrySize));
    const uint64_t n = size / kEntrySize;
    std::vector<uint64_t> sparse;
    std::shared_ptr<std::vector<uint8_t>> whole;
    std::vector<uint32_t> buckets;
    int shift = 63;
    if (size <= inMemoryLimit_ && n < UINT32_MAX) {
        whole = std::make_shared<std::vector<uint8_t>>(readBytes(0, int64_t(size)));
        if (whole->size() < size) shortEntry(whole->size() % kEntrySize);
        // buckets[b] is the first entry whose key's top bits are b or more.
        shift = bucketShift(n);
        const uint64_t count = uint64_t(1) << (64 - shift);
        buckets.assign(size_t(count + 1), uint32_t(n));
        const uint8_t* bytes = whole->data();
        uint64_t next = 0;  // the first bucket not yet given its first entry
        for (uint64_t i = 0; i < n; ++i) {
            uint64_t key;
            std::memcpy(&key, bytes + i * kEntrySize, sizeof key);
            if constexpr (std::endian::native == std::endian::little) key = __builtin_bswap64(key);
            for (const uint64_t b = key >> shift; next <= b; ++next) buckets[size_t(next)] = uint32_t(i);
        }
    } else {
        sparse.reserve(size_t((n + kIndexStride - 1) / kIndexStride));
        for (uint64_t first = 0; first < n; first += kIndexChunkEntries) {
            const uint64_t count = std::min(kIndexChunkEntries, n - first);
            const std::vector<uint8_t> block = readBytes(first * kEntrySize, int64_t(count * kEntrySize));
            const uint64_t got = block.size() / kEntrySize;
            for (uint64_t i = (first + kIndexStride - 1) / kIndexStride * kIndexStride; i < first + got; i += kIndexStride)
                sparse.push_back(keyAt(block, size_t(i - first)));
            if (got < count) shortEntry(block.size() % kEntrySize);
        }
    }
    std::optional<Instant> modified;
    try {
        if (auto d = modificationDate()) modified = std::chrono::time_point_cast<Instant::duration>(*d);
    } catch (const std::exception&) {
    }
    std::lock_guard g(stateMutex_);
    entryCount_ = n;
    sparseKeys_ = std::move(sparse);
    entries_ = std::move(whole);
    buckets_ = std::move(buckets);
    bucketShift_ = shift;
    bookMetadata_.creationDate = modified;
    bookMetadata_.moveCount = n;
}

void PolyglotBook::close() {
    BaseOpeningBook::close();
    std::lock_guard g(stateMutex_);
    entries_.reset();
    sparseKeys_.clear();
    buckets_.clear();
}

uint64_t PolyglotBook::entryCount() const {
    std::lock_guard g(stateMutex_);
    return entryCount_;
}

BookMetadata PolyglotBook::metadata() {
    std::lock_guard g(stateMutex_);
    return bookMetadata_;
}

PolyglotEntry PolyglotBook::readEntry(uint64_t index) {
    const std::vector<uint8_t> bytes = readBytes(index * kEntrySize, int64_t(kEntrySize));
    if (bytes.size() != kEntrySize) shortEntry(bytes.size());
    return PolyglotEntry::fromBytes(bytes);
}

std::vector<PolyglotEntry> PolyglotBook::entriesForKey(uint64_t key) {
    uint64_t n;
    uint64_t lo = 0, hi = 0;
    std::shared_ptr<const std::vector<uint8_t>> whole;
    {
        std::lock_guard g(stateMutex_);
        n = entryCount_;
        whole = entries_;
        if (whole) {
            const uint64_t b = key >> bucketShift_;
            lo = buckets_[size_t(b)];
            hi = buckets_[size_t(b + 1)];
        }
    }
    if (whole) {
        const std::vector<uint8_t>& bytes = *whole;
        uint64_t low = lo, high = hi;
        while (low < high) {
            const uint64_t mid = (low + high) / 2;
            if (keyAt(bytes, size_t(mid)) < key)
                low = mid + 1;
            else
                high = mid;
        }
        uint64_t end = low;
        while (end < n && keyAt(bytes, size_t(end)) == key) ++end;
        std::vector<PolyglotEntry> out;
        out.reserve(size_t(end - low));
        for (uint64_t i = low; i < end; ++i) out.push_back(entryAt(bytes, size_t(i)));
        return out;
    }
    {
        std::lock_guard g(stateMutex_);
        if (n == 0) return {};
        // sparse[j] is the key of entry j x stride: the first entry with the key lies after
        // entry (j - 1) x stride and at or before entry j x stride.
        const auto it = std::lower_bound(sparseKeys_.begin(), sparseKeys_.end(), key);
        const uint64_t j = uint64_t(it - sparseKeys_.begin());
        lo = j == 0 ? 0 : (j - 1) * kIndexStride + 1;
        hi = std::min(n, j * kIndexStride + 1);
    }
    // One read covers the search window and, usually, the whole run of the key.
    uint64_t blockFirst = 0;
    std::vector<uint8_t> block;
    auto load = [&](uint64_t first, uint64_t count) {
        blockFirst = first;
        block = readBytes(first * kEntrySize, int64_t(count * kEntrySize));
    };
    // Entry i from the current block; a block that came back short means the file shrank.
    auto keyOf = [&](uint64_t i) {
        const uint64_t at = i - blockFirst;
        if ((at + 1) * kEntrySize > block.size()) shortEntry(block.size() > at * kEntrySize ? block.size() - at * kEntrySize : 0);
        return keyAt(block, size_t(at));
    };
    load(lo, std::min(n - lo, kIndexStride + 8));
    uint64_t low = lo, high = hi;
    while (low < high) {
        const uint64_t mid = (low + high) / 2;
        if (keyOf(mid) < key)
            low = mid + 1;
        else
            high = mid;
    }
    std::vector<PolyglotEntry> out;
    for (uint64_t i = low; i < n; ++i) {
        if ((i - blockFirst + 1) * kEntrySize > block.size() && block.size() % kEntrySize == 0 &&
            i - blockFirst == block.size() / kEntrySize)
            load(i, std::min(n - i, kIndexStride * 8));
        if (keyOf(i) != key) break;
        out.push_back(entryAt(block, size_t(i - blockFirst)));
    }
    return out;
}

std::vector<BookMove> PolyglotBook::findMovesForKey(uint64_t key, const BookPositionAdapter& position) {
    // Heaviest first, file order between equal weights: the entries are ordered before decoding.
    std::vector<PolyglotEntry> entries = entriesForKey(key);
    // A key has a handful of entries: an insertion sort is stable and allocates nothing.
    for (size_t i = 1; i < entries.size(); ++i) {
        const PolyglotEntry e = entries[i];
        size_t j = i;
        for (; j > 0 && entries[j - 1].weight < e.weight; --j) entries[j] = entries[j - 1];
        entries[j] = e;
    }
    std::vector<BookMove> out;
    out.reserve(entries.size());
    for (const PolyglotEntry& e : entries) {
        try {
            ChessMove m = moveDecoder_.decodeWord(e.move, position);
            std::string representation = m.notation;
            out.emplace_back(std::move(representation), std::move(m), BookResult{}, uint32_t(e.weight), std::nullopt,
                             std::nullopt, std::nullopt, std::nullopt, e.learn, std::nullopt);
        } catch (const OpeningBookError&) {
            // An entry whose word does not decode on this position is left out.
        }
    }
    return out;
}

std::vector<BookMove> PolyglotBook::moves(const BookPositionAdapter& position) {
    if (!isOpen()) throw OpeningBookError::closed();
    return findMovesForKey(signatureBuilder_.calculateZobristHash(position), position);
}

std::vector<std::string> PolyglotBook::validateBook() {
    if (!isOpen()) throw OpeningBookError::closed();
    std::vector<std::string> problems;
    const uint64_t size = fileSize();
    if (size % kEntrySize != 0) problems.emplace_back("File size is not aligned to entry size");
    const uint64_t n = entryCount();
    if (n == 0) {
        problems.emplace_back("Book contains no entries");
        return problems;
    }
    if (n > 10'000'000) problems.push_back("Book is unusually large (" + std::to_string(n) + " entries)");
    const uint64_t sample = std::min<uint64_t>(n, 100);
    uint64_t invalid = 0;
    for (uint64_t i = 0; i < sample; ++i) {
        try {
            if (readEntry(i).move == 0) ++invalid;
        } catch (const OpeningBookError&) {
            ++invalid;
        }
    }
    if (invalid > 0 && invalid > sample / 10)
        problems.push_back("High rate of invalid moves in sample (" + std::to_string(invalid) + "/" +
                           std::to_string(sample) + ")");
    return problems;
}

PolyglotBookStatistics PolyglotBook::bookStatistics() {
    if (!isOpen()) throw OpeningBookError::closed();
    PolyglotBookStatistics s;
    const uint64_t n = entryCount();
    s.totalEntries = n;
    if (n == 0) return s;
    const uint64_t step = n <= 10'000 ? 1 : n / 10'000;
    uint64_t sum = 0, read = 0;
    uint16_t minWeight = 65535, maxWeight = 0;
    std::unordered_set<uint64_t> keys;
    for (uint64_t i = 0; i < n; i += step) {
        const PolyglotEntry e = readEntry(i);
        sum += e.weight;
        ++read;
        keys.insert(e.key);
        minWeight = std::min(minWeight, e.weight);
        maxWeight = std::max(maxWeight, e.weight);
    }
    s.uniquePositions = keys.size();
    s.averageWeight = sum == 0 ? 0 : double(sum) / double(read);
    s.maxWeight = maxWeight;
    s.minWeight = minWeight == 65535 ? 0 : minWeight;
    return s;
}

// ---- move provider -------------------------------------------------------------------------------

void PolyglotBook::setPosition(const ChessPosition& position) {
    currentPosition_ = position;
    BOOKS_LOG_DEBUG("[POLYGLOT BOOK] Position set: " + position.toFEN());
    try {
        cachedMoves_ = moves(VelmoraPositionAdapter(position));
        // Moves handed out as the provider's own carry an identity, as any other move does.
        for (BookMove& m : cachedMoves_)
            if (m.decodedMove) m.decodedMove->assignNewIdentity();
        BOOKS_LOG_DEBUG("[POLYGLOT BOOK] Cached " + std::to_string(cachedMoves_.size()) + " moves for position");
    } catch (const OpeningBookError& e) {
        BOOKS_LOG_ERROR("[POLYGLOT BOOK] Failed to cache moves: " + e.debugDescription());
        cachedMoves_.clear();
    } catch (const std::exception& e) {
        BOOKS_LOG_ERROR(std::string("[POLYGLOT BOOK] Failed to cache moves: ") + e.what());
        cachedMoves_.clear();
    }
}

std::vector<ChessMove> PolyglotBook::getApprovedMoves() const {
    std::vector<ChessMove> out;
    for (const BookMove& m : cachedMoves_)
        if (m.decodedMove) out.push_back(*m.decodedMove);
    return out;
}

std::optional<AnyCodableMap> PolyglotBook::getMoveMetadata(const ChessMove& move) const {
    const BookMove* match = nullptr;
    uint32_t total = 0;
    for (const BookMove& m : cachedMoves_) {
        total += m.weight;
        if (!match && m.decodedMove && sameSquaresAndPromotion(*m.decodedMove, move)) match = &m;
    }
    if (!match) return std::nullopt;
    AnyCodableMap map;
    map["play_percentage"] = total == 0 ? 0.0 : double(match->weight) / double(total) * 100;
    map["weight"] = match->weight;
    map["total_weight"] = total;
    map["isTop"] = match->moveRepresentation == cachedMoves_.front().moveRepresentation;
    map["isBookMove"] = true;
    map["moveNumber"] = currentPosition_.fullmoveNumber;
    map["color"] = colorName(currentPosition_.activeColor);
    return map;
}

// ---- agent ---------------------------------------------------------------------------------------

PolyglotBookAgent::PolyglotBookAgent(std::weak_ptr<PolyglotBook> book, std::string providerID)
    : book_(std::move(book)), id_{std::move(providerID), MoveAgentKind::polyglot}, color_(Color::blueColor()) {
    const auto b = book_.lock();
    name_ = "Polyglot Book" + (b ? " (" + b->baseURL().filename().string() + ")" : std::string());
}

std::vector<ChessMove> PolyglotBookAgent::getApprovedMoves() const {
    const auto b = book_.lock();
    return b ? b->getApprovedMoves() : std::vector<ChessMove>{};
}

ChessPosition PolyglotBookAgent::currentPosition() const {
    const auto b = book_.lock();
    return b ? b->currentPosition() : standardStartPosition();
}

bool PolyglotBookAgent::hasMovesAvailable() const {
    const auto b = book_.lock();
    return b && b->isOpen();
}

bool PolyglotBookAgent::approvedMovesReady() const {
    const auto b = book_.lock();
    return b && b->isOpen() && !b->cachedMoves().empty();
}

bool PolyglotBookAgent::approvedMovesComplete() const {
    const auto b = book_.lock();
    return !b || b->cachedMoves().empty();
}

void PolyglotBookAgent::askForApprovedMoves() {
    if (book_.lock()) BOOKS_LOG_DEBUG("[POLYGLOT BOOK] askForApprovedMoves called - no preparation needed");
}

void PolyglotBookAgent::setPosition(const ChessPosition& position) {
    if (const auto b = book_.lock()) b->setPosition(position);
}

std::optional<AnyCodableMap> PolyglotBookAgent::getMoveMetadata(const ChessMove& move) const {
    const auto b = book_.lock();
    if (!b) return std::nullopt;
    auto map = b->getMoveMetadata(move);
    if (map) (*map)["agentKind"] = std::string("polyglot");
    return map;
}

MoveValidationResult PolyglotBookAgent::validate(const ChessMove& move, MoveAcceptancePolicy policy) {
    using Reason = MoveValidationResult::Reason;
    const auto b = book_.lock();
    if (!b || b->cachedMoves().empty()) return {false, 100, Reason::providerUnavailable, std::nullopt};
    const std::vector<BookMove>& cached = b->cachedMoves();
    const BookMove* match = findBookMove(cached, move);
    if (!match) return {false, 100, Reason::notApproved, std::nullopt};
    const bool isTop = match->moveRepresentation == cached.front().moveRepresentation;
    return bookMoveVerdict(cached, *match, isTop, b->currentPosition(), policy, 2);
}

}  // namespace velmora
