// FSE-coded ("bvx2") block encoder: LZ77 parse into literal/match triples, then tANS coding of the
// literals (four interleaved states) and of the L, M, D values, each stream written backwards.
#include <algorithm>
#include <array>
#include <cstring>

#include "lzfse/Lzfse.h"
#include "lzfse/LzfseFormat.h"
#include "lzfse/LzfseInternal.h"

namespace velmora::lzfse::detail {

namespace {

using namespace format;

constexpr int kHashBits = 16;
constexpr size_t kMinMatch = 4;
// Leave room so that the last triple of a block never passes the per-block limits.
constexpr uint32_t kBlockMatchLimit = kMatchesPerBlock - 8;
constexpr uint32_t kBlockLiteralLimit = kLiteralsPerBlock - 2 * kMaxLValue;

struct Lmd {
    int32_t L, M, D;  // D == 0: the previous distance
};

inline uint32_t hash4(const uint8_t* p) { return (load32(p) * 2654435761u) >> (32 - kHashBits); }

// Forward bit writer; the decoder reads the bits back from the end.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    void push(uint64_t bits, int n) {
        accum_ |= bits << nbits_;
        nbits_ += n;
    }
    void flush() {
        while (nbits_ >= 8) {
            out_.push_back(uint8_t(accum_));
            accum_ >>= 8;
            nbits_ -= 8;
            ++total_;
        }
    }
    // Returns the decoder's starting bit offset (-7..0) for the last byte.
    int finish() {
        flush();
        if (nbits_ == 0) return 0;
        out_.push_back(uint8_t(accum_));
        const int n = nbits_ - 8;
        accum_ = 0;
        nbits_ = 0;
        return n;
    }

private:
    std::vector<uint8_t>& out_;
    uint64_t accum_ = 0;
    int nbits_ = 0;
    size_t total_ = 0;
};

// Scales counts to frequencies that sum to nstates, keeping every used symbol.
void normalize(const uint32_t* counts, int nsymbols, int nstates, uint16_t* freq) {
    uint64_t total = 0;
    for (int i = 0; i < nsymbols; ++i) total += counts[i];
    if (total == 0) {
        std::fill(freq, freq + nsymbols, 0);
        freq[0] = uint16_t(nstates);
        return;
    }
    int sum = 0, largest = 0;
    for (int i = 0; i < nsymbols; ++i) {
        if (counts[i] == 0) {
            freq[i] = 0;
            continue;
        }
        const uint64_t scaled = (uint64_t(counts[i]) * uint64_t(nstates) + total / 2) / total;
        freq[i] = uint16_t(std::max<uint64_t>(1, scaled));
        sum += freq[i];
        if (counts[i] > counts[largest] || counts[largest] == 0) largest = i;
    }
    if (sum < nstates) {
        freq[largest] = uint16_t(freq[largest] + (nstates - sum));
        return;
    }
    // Too many states handed out: take them back from the biggest symbols first.
    while (sum > nstates) {
        int pick = -1;
        for (int i = 0; i < nsymbols; ++i)
            if (freq[i] > 1 && (pick < 0 || freq[i] > freq[pick])) pick = i;
        const int take = std::min(sum - nstates, std::max(1, (freq[pick] - 1) / 4));
        freq[pick] = uint16_t(freq[pick] - take);
        sum -= take;
    }
}

struct EncoderSymbol {
    uint16_t start = 0;  // first decoder state of the symbol
    uint16_t freq = 0;
    int8_t k = 0;
    uint16_t j0 = 0;
    int32_t threshold = 0;  // (freq << k) - nstates: next states at or above it take k bits
};

template <int N, int S>
std::array<EncoderSymbol, S> encoderTable(const uint16_t* freq) {
    std::array<EncoderSymbol, S> t{};
    const int nclz = __builtin_clz(unsigned(N));
    int start = 0;
    for (int s = 0; s < S; ++s) {
        const int f = freq[s];
        t[s].start = uint16_t(start);
        t[s].freq = uint16_t(f);
        if (f) {
            const int k = __builtin_clz(unsigned(f)) - nclz;
            t[s].k = int8_t(k);
            t[s].j0 = uint16_t(((2 * N) >> k) - f);
            t[s].threshold = (f << k) - N;
        }
        start += f;
    }
    return t;
}

// One encoding step: from the state that follows the symbol to the state that yields it.
template <int N>
inline uint32_t encodeState(const EncoderSymbol& e, uint32_t& state, int& nbits) {
    const int32_t y = int32_t(state);
    uint32_t bits;
    int j;
    if (y >= e.threshold) {
        nbits = e.k;
        j = ((y + N) >> e.k) - e.freq;
        bits = uint32_t(y + N) & ((1u << e.k) - 1);
    } else {
        nbits = e.k - 1;
        j = e.j0 + (y >> (e.k - 1));
        bits = uint32_t(y) & ((1u << (e.k - 1)) - 1);
    }
    state = uint32_t(e.start + j);
    return bits;
}

int symbolOf(int32_t v, const int32_t* base, int n) {
    return int(std::upper_bound(base, base + n, v) - base) - 1;
}

void writeFreqTable(const uint16_t* freq, std::vector<uint8_t>& out) {
    uint64_t accum = 0;
    int nbits = 0;
    for (int i = 0; i < kFreqCount; ++i) {
        const uint32_t v = freq[i];
        uint32_t code;
        int n;
        static constexpr uint8_t kSmall[8] = {0b00, 0b10, 0b001, 0b101, 0b00011, 0b01011, 0b10011, 0b11011};
        static constexpr uint8_t kSmallBits[8] = {2, 2, 3, 3, 5, 5, 5, 5};
        if (v < 8) {
            code = kSmall[v];
            n = kSmallBits[v];
        } else if (v < 24) {
            code = 0b0111 | (v - 8) << 4;
            n = 8;
        } else {
            code = 0b1111 | (v - 24) << 4;
            n = 14;
        }
        accum |= uint64_t(code) << nbits;
        nbits += n;
        while (nbits >= 8) {
            out.push_back(uint8_t(accum));
            accum >>= 8;
            nbits -= 8;
        }
    }
    if (nbits) out.push_back(uint8_t(accum));
}

uint64_t field(uint64_t v, int offset) { return v << offset; }

void writeBlock(const std::vector<uint8_t>& literalsIn, const std::vector<Lmd>& lmds, uint32_t nRaw,
                std::vector<uint8_t>& out) {
    std::vector<uint8_t> literals = literalsIn;
    while (literals.size() % 4) literals.push_back(0);

    uint32_t litCounts[kLiteralSymbols] = {};
    for (uint8_t c : literals) ++litCounts[c];
    uint32_t lCounts[kLSymbols] = {}, mCounts[kMSymbols] = {}, dCounts[kDSymbols] = {};
    struct Coded {
        uint8_t l, m, d;
    };
    std::vector<Coded> syms(lmds.size());
    for (size_t i = 0; i < lmds.size(); ++i) {
        syms[i] = {uint8_t(symbolOf(lmds[i].L, kLBase, kLSymbols)), uint8_t(symbolOf(lmds[i].M, kMBase, kMSymbols)),
                   uint8_t(symbolOf(lmds[i].D, kDBase, kDSymbols))};
        ++lCounts[syms[i].l];
        ++mCounts[syms[i].m];
        ++dCounts[syms[i].d];
    }
    uint16_t freq[kFreqCount];
    uint16_t* lFreq = freq;
    uint16_t* mFreq = freq + kLSymbols;
    uint16_t* dFreq = mFreq + kMSymbols;
    uint16_t* litFreq = dFreq + kDSymbols;
    normalize(lCounts, kLSymbols, kLStates, lFreq);
    normalize(mCounts, kMSymbols, kMStates, mFreq);
    normalize(dCounts, kDSymbols, kDStates, dFreq);
    normalize(litCounts, kLiteralSymbols, kLiteralStates, litFreq);

    const size_t headerAt = out.size();
    out.resize(headerAt + kV2FixedHeaderSize);
    writeFreqTable(freq, out);
    const size_t headerSize = out.size() - headerAt;

    // Literals: padding first, so that the decoder's refills never run off the front.
    const size_t litAt = out.size();
    out.insert(out.end(), 8, 0);
    uint32_t litState[4] = {0, 0, 0, 0};
    int literalBits;
    {
        const auto table = encoderTable<kLiteralStates, kLiteralSymbols>(litFreq);
        BitWriter w(out);
        for (size_t i = literals.size(); i >= 4; i -= 4) {
            for (int k = 3; k >= 0; --k) {
                int n;
                const uint32_t bits = encodeState<kLiteralStates>(table[literals[i - 4 + k]], litState[k], n);
                w.push(bits, n);
            }
            w.flush();
        }
        literalBits = w.finish();
    }
    const size_t litPayload = out.size() - litAt;

    const size_t lmdAt = out.size();
    out.insert(out.end(), 8, 0);
    uint32_t ls = 0, ms = 0, ds = 0;
    int lmdBits;
    {
        const auto lt = encoderTable<kLStates, kLSymbols>(lFreq);
        const auto mt = encoderTable<kMStates, kMSymbols>(mFreq);
        const auto dt = encoderTable<kDStates, kDSymbols>(dFreq);
        BitWriter w(out);
        for (size_t i = lmds.size(); i-- > 0;) {
            int n;
            uint32_t bits = encodeState<kDStates>(dt[syms[i].d], ds, n);
            w.push(uint64_t(bits) << kDExtraBits[syms[i].d] | uint32_t(lmds[i].D - kDBase[syms[i].d]),
                   n + kDExtraBits[syms[i].d]);
            bits = encodeState<kMStates>(mt[syms[i].m], ms, n);
            w.push(uint64_t(bits) << kMExtraBits[syms[i].m] | uint32_t(lmds[i].M - kMBase[syms[i].m]),
                   n + kMExtraBits[syms[i].m]);
            bits = encodeState<kLStates>(lt[syms[i].l], ls, n);
            w.push(uint64_t(bits) << kLExtraBits[syms[i].l] | uint32_t(lmds[i].L - kLBase[syms[i].l]),
                   n + kLExtraBits[syms[i].l]);
            w.flush();
        }
        lmdBits = w.finish();
    }
    const size_t lmdPayload = out.size() - lmdAt;

    uint8_t* h = out.data() + headerAt;
    store32(h, kMagicV2);
    store32(h + 4, nRaw);
    store64(h + 8, field(literals.size(), 0) | field(litPayload, 20) | field(lmds.size(), 40) |
                       field(uint64_t(7 + literalBits), 60));
    store64(h + 16, field(litState[0], 0) | field(litState[1], 10) | field(litState[2], 20) |
                        field(litState[3], 30) | field(lmdPayload, 40) | field(uint64_t(7 + lmdBits), 60));
    store64(h + 24, field(headerSize, 0) | field(ls, 32) | field(ms, 42) | field(ds, 52));
}

// Collects triples for one block and writes it out whenever a per-block limit is reached.
class BlockBuilder {
public:
    BlockBuilder(const uint8_t* cursor, std::vector<uint8_t>& out) : cursor_(cursor), out_(out) {}

    void add(const uint8_t* lit, size_t L, size_t M, int32_t D) {
        // Long literal runs go out as literal-only triples.
        while (L > size_t(kMaxLValue)) {
            pushLiterals(lit, kMaxLValue);
            lit += kMaxLValue;
            L -= kMaxLValue;
        }
        if (M == 0) {
            if (L) pushLiterals(lit, L);
            return;
        }
        const size_t first = std::min<size_t>(M, kMaxMValue);
        push(lit, L, first, D);
        M -= first;
        while (M > 0) {
            const size_t m = std::min<size_t>(M, kMaxMValue);
            push(nullptr, 0, m, D);
            M -= m;
        }
    }

    void finishBlock() {
        if (nRaw_ == 0) return;
        const size_t at = out_.size();
        writeBlock(literals_, lmds_, nRaw_, out_);
        if (out_.size() - at > size_t(nRaw_) + 8) {
            // Incompressible: keep the bytes as they are.
            out_.resize(at);
            appendRawBlock(std::span<const uint8_t>(cursor_ - nRaw_, nRaw_), out_);
        }
        literals_.clear();
        lmds_.clear();
        nRaw_ = 0;
        prevD_ = -1;
    }

private:
    // Any distance decodes for a literal-only triple; repeating the last one costs least.
    void pushLiterals(const uint8_t* lit, size_t L) { push(lit, L, 0, prevD_ > 0 ? prevD_ : 1); }

    void push(const uint8_t* lit, size_t L, size_t M, int32_t D) {
        if (lmds_.size() >= kBlockMatchLimit || literals_.size() + L > kBlockLiteralLimit ||
            nRaw_ >= kMaxBlockRaw) {
            finishBlock();
            if (M == 0) D = 1;
        }
        if (L) literals_.insert(literals_.end(), lit, lit + L);
        const int32_t coded = (D == prevD_) ? 0 : D;
        prevD_ = D;
        lmds_.push_back({int32_t(L), int32_t(M), coded});
        nRaw_ += uint32_t(L + M);
        cursor_ += L + M;
    }

    // Keeps a block's output small enough for the decoder's per-block buffer.
    static constexpr uint32_t kMaxBlockRaw = 1u << 24;

    const uint8_t* cursor_;
    std::vector<uint8_t>& out_;
    std::vector<uint8_t> literals_;
    std::vector<Lmd> lmds_;
    uint32_t nRaw_ = 0;
    int32_t prevD_ = -1;
};

}  // namespace

void appendFseBlocks(const uint8_t* begin, std::span<const uint8_t> src, std::vector<uint8_t>& out) {
    const uint8_t* base = src.data();
    const size_t n = src.size();
    BlockBuilder block(base, out);
    std::vector<uint32_t> table(size_t{1} << kHashBits, UINT32_MAX);
    size_t anchor = 0, i = 0;
    size_t lastD = 0;
    (void)begin;
    while (i + kMinMatch <= n) {
        size_t best = 0, bestD = 0;
        // The previous distance codes cheapest, so try it first.
        if (lastD && i >= lastD && load32(base + i) == load32(base + i - lastD)) {
            size_t len = kMinMatch;
            while (i + len < n && base[i + len] == base[i + len - lastD]) ++len;
            best = len;
            bestD = lastD;
        }
        const uint32_t h = hash4(base + i);
        const uint32_t cand = table[h];
        table[h] = uint32_t(i);
        if (cand != UINT32_MAX && i - cand <= size_t(kMaxDValue) && load32(base + cand) == load32(base + i)) {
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
        block.add(base + anchor, i - anchor, best, int32_t(bestD));
        lastD = bestD;
        const size_t stop = i + best;
        for (size_t j = i + 1; j + kMinMatch <= n && j < stop; j += 2) table[hash4(base + j)] = uint32_t(j);
        i = anchor = stop;
    }
    block.add(base + anchor, n - anchor, 0, 0);
    block.finishBlock();
}

}  // namespace velmora::lzfse::detail
