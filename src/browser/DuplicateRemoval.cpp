#include "browser/DuplicateRemoval.h"

#include <xxhash.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unordered_map>

#include "browser/Parallel.h"
#include "browser/TextFolding.h"
#include "pgn/PGNPlayback.h"

namespace velmora {

namespace {

constexpr const char* kStandardStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct KeyHash {
    size_t operator()(const DuplicateGameKey& k) const noexcept
    {
        uint64_t h = XXH3_64bits(k.white.data(), k.white.size());
        auto mix = [&h](const std::string& s) { h = XXH3_64bits_withSeed(s.data(), s.size(), h); };
        mix(k.black);
        mix(k.result);
        mix(k.dateKey);
        mix(k.startFEN);
        for (const auto& m : k.moveNotations) mix(m);
        if (k.movetextHash) h ^= *k.movetextHash * 0x9E3779B97F4A7C15ull;
        return size_t(h);
    }
};

// The movetext of a PGN text: what follows the header lines, with runs of white space made one
// blank, so that line wrapping does not tell two copies apart.
std::string normalizedMovetext(const std::string& pgn)
{
    size_t i = 0;
    while (i < pgn.size()) {
        size_t lineStart = i;
        while (i < pgn.size() && (pgn[i] == ' ' || pgn[i] == '\t' || pgn[i] == '\r' || pgn[i] == '\n')) ++i;
        if (i < pgn.size() && pgn[i] == '[') {
            const size_t end = pgn.find('\n', i);
            i = end == std::string::npos ? pgn.size() : end + 1;
            continue;
        }
        i = lineStart;
        break;
    }
    std::string out;
    bool blank = false;
    for (; i < pgn.size(); ++i) {
        const char c = pgn[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            blank = !out.empty();
            continue;
        }
        if (blank) out.push_back(' ');
        blank = false;
        out.push_back(c);
    }
    return out;
}

std::string lowerTrimmed(const std::string& s) { return foldCase(trimmedView(s)); }

}  // namespace

namespace DuplicateRemoval {

std::string dateKey(Instant date)
{
    const auto days = std::chrono::floor<std::chrono::days>(date);
    const std::chrono::year_month_day ymd{std::chrono::sys_days(days)};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
    return buf;
}

int64_t preservationScore(const std::string& pgn)
{
    std::string lower = pgn;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    // Characters, not bytes, count towards the length.
    int64_t chars = 0;
    for (unsigned char c : pgn)
        if ((c & 0xC0) != 0x80) ++chars;
    int64_t score = std::min<int64_t>(chars, 1000);
    auto has = [&](const char* token) { return lower.find(token) != std::string::npos; };
    if (has("[%analysis]")) score += 10000;
    if (has("[%summary]")) score += 2000;
    if (has("[%aierror]")) score += 2000;
    if (has("[%ainarration]") || has("[%ai]")) score += 1000;
    if (has("[%emt") || has("[%clk")) score += 100;
    return score;
}

DuplicateCandidatePayload candidate(int64_t rowId, int64_t sequenceNumber, const ChessGame& game)
{
    DuplicateCandidatePayload c;
    c.rowId = rowId;
    c.sequenceNumber = sequenceNumber;
    c.white = game.white;
    c.black = game.black;
    c.result = std::string(rawValue(game.result));
    c.dateKey = dateKey(game.date);
    c.moveNotations.reserve(game.moves.size());
    for (const auto& m : game.moves) c.moveNotations.push_back(m.notation);
    c.pgn = game.pgn;
    return c;
}

std::vector<DuplicateCandidatePayload> candidates(const GameListRows& rows)
{
    std::vector<DuplicateCandidatePayload> out(rows.size());
    parallelChunks(rows.size(), 1024, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; ++i) out[i] = candidate(rows[i].id, rows[i].sequenceNumber, rows[i].game());
    });
    return out;
}

DuplicateGameKey key(const DuplicateCandidatePayload& c)
{
    DuplicateGameKey k;
    k.white = lowerTrimmed(c.white);
    k.black = lowerTrimmed(c.black);
    k.result = c.result;
    k.dateKey = c.dateKey;
    k.startFEN = PGNPlayback::initialFEN(c.pgn).value_or(kStandardStart);
    k.moveNotations = c.moveNotations.empty() ? PGNPlayback::mainlineSAN(c.pgn) : c.moveNotations;
    if (k.moveNotations.empty()) {
        const std::string movetext = normalizedMovetext(c.pgn);
        // A bare result token is no movetext worth telling apart.
        if (!movetext.empty() && movetext != "*" && movetext != "1-0" && movetext != "0-1" && movetext != "1/2-1/2")
            k.movetextHash = XXH3_64bits(movetext.data(), movetext.size());
    }
    return k;
}

std::optional<DuplicateRemovalPlan> plan(const std::vector<DuplicateCandidatePayload>& candidates,
                                         const std::atomic<bool>* cancelled)
{
    std::vector<size_t> order(candidates.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const auto& x = candidates[a];
        const auto& y = candidates[b];
        if (x.sequenceNumber != y.sequenceNumber) return x.sequenceNumber < y.sequenceNumber;
        return x.rowId < y.rowId;
    });
    std::vector<DuplicateGameKey> keys(candidates.size());
    std::vector<uint64_t> hashes(candidates.size());
    std::vector<int64_t> scores(candidates.size());
    parallelChunks(candidates.size(), 512, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; ++i) {
            if (cancelled && cancelled->load(std::memory_order_relaxed)) return;
            keys[i] = key(candidates[i]);
            hashes[i] = KeyHash{}(keys[i]);
            scores[i] = preservationScore(candidates[i].pgn);
        }
    });
    if (cancelled && cancelled->load()) return std::nullopt;
    // Groups by candidate index with the hashes made above, so the single-threaded pass hashes
    // and copies no key.
    auto hashOf = [&](size_t i) { return size_t(hashes[i]); };
    auto sameKey = [&](size_t a, size_t b) { return hashes[a] == hashes[b] && keys[a] == keys[b]; };
    std::unordered_map<size_t, size_t, decltype(hashOf), decltype(sameKey)> chosen(candidates.size(), hashOf, sameKey);
    std::vector<char> kept(candidates.size(), 0);
    for (size_t i : order) {
        auto [it, inserted] = chosen.try_emplace(i, i);
        if (inserted) {
            kept[i] = 1;
        } else if (scores[it->second] < scores[i]) {
            kept[it->second] = 0;
            kept[i] = 1;
            it->second = i;
        }
    }
    std::vector<int64_t> keptIds, removedIds;
    for (size_t i = 0; i < candidates.size(); ++i) (kept[i] ? keptIds : removedIds).push_back(candidates[i].rowId);
    std::sort(keptIds.begin(), keptIds.end());
    std::sort(removedIds.begin(), removedIds.end());
    DuplicateRemovalPlan out;
    out.keptRowIds = std::set<int64_t>(keptIds.begin(), keptIds.end());
    out.removedRowIds = std::set<int64_t>(removedIds.begin(), removedIds.end());
    return out;
}

}  // namespace DuplicateRemoval

}  // namespace velmora
