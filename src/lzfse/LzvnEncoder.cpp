// LZVN block encoder: greedy hash matching, byte-aligned opcodes.
#include <algorithm>
#include <cstring>

#include "lzfse/Lzfse.h"
#include "lzfse/LzfseFormat.h"
#include "lzfse/LzfseInternal.h"

namespace velmora::lzfse {

namespace {

using namespace format;

constexpr int kHashBits = 14;
constexpr size_t kMaxDistance = 0xFFFF;
constexpr size_t kMinMatch = 4;
// Longest match a distance opcode can carry, by the number of literals it also carries.
constexpr size_t kMaxMatchWithLiterals[4] = {10, 8, 6, 4};

inline uint32_t hash4(const uint8_t* p, int bits) { return (load32(p) * 2654435761u) >> (32 - bits); }

class LzvnWriter {
public:
    explicit LzvnWriter(std::vector<uint8_t>& out) : out_(out) {}

    void literals(const uint8_t* p, size_t n) {
        while (n > 0) {
            size_t c;
            if (n >= 16) {
                c = std::min<size_t>(n, 271);
                out_.push_back(0xE0);
                out_.push_back(uint8_t(c - 16));
            } else {
                c = n;
                out_.push_back(uint8_t(0xE0 | c));
            }
            out_.insert(out_.end(), p, p + c);
            p += c;
            n -= c;
        }
    }

    void match(const uint8_t* lit, size_t L, size_t M, size_t D) {
        if (L > 3) {
            literals(lit, L);
            L = 0;
        }
        if (D == prevD_ && L == 0) {
            previousMatch(M);
            return;
        }
        size_t m;
        if (D == prevD_) {
            m = std::min(M, kMaxMatchWithLiterals[L]);
            out_.push_back(uint8_t(L << 6 | (m - 3) << 3 | 6));
        } else if (D < 0x600) {
            m = std::min(M, kMaxMatchWithLiterals[L]);
            out_.push_back(uint8_t(L << 6 | (m - 3) << 3 | D >> 8));
            out_.push_back(uint8_t(D));
        } else if (D < 0x4000) {
            m = std::min<size_t>(M, 34);
            const uint32_t w = uint32_t(D << 2 | ((m - 3) & 3));
            out_.push_back(uint8_t(0xA0 | L << 3 | (m - 3) >> 2));
            out_.push_back(uint8_t(w));
            out_.push_back(uint8_t(w >> 8));
        } else {
            m = std::min(M, kMaxMatchWithLiterals[L]);
            out_.push_back(uint8_t(L << 6 | (m - 3) << 3 | 7));
            out_.push_back(uint8_t(D));
            out_.push_back(uint8_t(D >> 8));
        }
        out_.insert(out_.end(), lit, lit + L);
        prevD_ = D;
        if (M > m) previousMatch(M - m);
    }

    void end() {
        out_.push_back(0x06);
        out_.insert(out_.end(), 7, 0);
    }

private:
    void previousMatch(size_t M) {
        while (M > 0) {
            if (M >= 16) {
                const size_t c = std::min<size_t>(M, 271);
                out_.push_back(0xF0);
                out_.push_back(uint8_t(c - 16));
                M -= c;
            } else {
                out_.push_back(uint8_t(0xF0 | M));
                M = 0;
            }
        }
    }

    std::vector<uint8_t>& out_;
    size_t prevD_ = 0;
};

}  // namespace

namespace detail {

void appendLzvnBlock(std::span<const uint8_t> src, std::vector<uint8_t>& out) {
    const size_t headerAt = out.size();
    out.resize(headerAt + 12);
    store32(out.data() + headerAt, kMagicLzvn);
    store32(out.data() + headerAt + 4, uint32_t(src.size()));

    LzvnWriter w(out);
    const uint8_t* base = src.data();
    const size_t n = src.size();
    // A table sized to the input: clearing it is a real cost for small game bodies.
    const int bits = std::clamp(n ? 33 - __builtin_clz(uint32_t(std::min<size_t>(n, 1u << 30))) : 8, 8, kHashBits);
    std::vector<uint32_t> table(size_t{1} << bits, UINT32_MAX);
    size_t anchor = 0, i = 0;
    size_t lastD = 0;
    while (n >= kMinMatch && i + kMinMatch <= n) {
        size_t best = 0, bestD = 0;
        // The previous distance is the cheapest to code, so try it first.
        if (lastD && i >= lastD && load32(base + i) == load32(base + i - lastD)) {
            size_t len = kMinMatch;
            while (i + len < n && base[i + len] == base[i + len - lastD]) ++len;
            best = len;
            bestD = lastD;
        }
        const uint32_t h = hash4(base + i, bits);
        const uint32_t cand = table[h];
        table[h] = uint32_t(i);
        if (cand != UINT32_MAX && i - cand <= kMaxDistance && load32(base + cand) == load32(base + i)) {
            size_t len = kMinMatch;
            while (i + len < n && base[i + len] == base[cand + len]) ++len;
            if (len > best + 1) {
                best = len;
                bestD = i - cand;
            }
        }
        if (best < kMinMatch) {
            ++i;
            continue;
        }
        w.match(base + anchor, i - anchor, best, bestD);
        lastD = bestD;
        const size_t stop = i + best;
        for (size_t j = i + 1; j + kMinMatch <= n && j < stop; j += 2) table[hash4(base + j, bits)] = uint32_t(j);
        i = anchor = stop;
    }
    w.literals(base + anchor, n - anchor);
    w.end();
    store32(out.data() + headerAt + 8, uint32_t(out.size() - headerAt - 12));
}

void appendRawBlock(std::span<const uint8_t> src, std::vector<uint8_t>& out) {
    const size_t at = out.size();
    out.resize(at + 8);
    store32(out.data() + at, kMagicRaw);
    store32(out.data() + at + 4, uint32_t(src.size()));
    out.insert(out.end(), src.begin(), src.end());
}

void appendEnd(std::vector<uint8_t>& out) {
    const size_t at = out.size();
    out.resize(at + 4);
    store32(out.data() + at, kMagicEnd);
}

}  // namespace detail

}  // namespace velmora::lzfse
