// Stream decoder. Every block writes into one output buffer, so matches may reach into earlier
// blocks; every count from the input is checked before it is used.
#include <array>
#include <cstring>

#include "lzfse/Lzfse.h"
#include "lzfse/LzfseFormat.h"

namespace velmora::lzfse {

std::string_view describe(LzfseError e) {
    switch (e) {
        case LzfseError::truncated: return "LZFSE stream is truncated";
        case LzfseError::badBlockMagic: return "LZFSE stream has an unknown block";
        case LzfseError::badBlockHeader: return "LZFSE block header is invalid";
        case LzfseError::badBitstream: return "LZFSE block payload is corrupt";
        case LzfseError::badOpcode: return "LZVN block has an undefined opcode";
        case LzfseError::badDistance: return "LZFSE match distance is out of range";
        case LzfseError::badLiteralCount: return "LZFSE block uses more literals than it holds";
        case LzfseError::sizeMismatch: return "LZFSE block size does not match its contents";
        case LzfseError::outputTooLarge: return "LZFSE output exceeds the allowed size";
    }
    return "LZFSE error";
}

namespace {

using namespace format;

// Largest output one LZVN payload byte can stand for (a 2-byte long match of 271 bytes).
constexpr uint64_t kMaxLzvnExpansion = 136;

struct LiteralEntry {
    int8_t k = 0;
    uint8_t symbol = 0;
    int16_t delta = 0;
};

struct ValueEntry {
    uint8_t totalBits = 0;
    uint8_t valueBits = 0;
    int16_t delta = 0;
    int32_t base = 0;
};

// Bits are read from the end of a payload towards its start.
class BackwardBits {
public:
    bool init(int n, const uint8_t* end, const uint8_t* start) {
        start_ = start;
        end_ = end;
        if (n) {
            if (end - start < 8) return false;
            pos_ = end - 8;
            accum_ = load64(pos_);
            nbits_ = n + 64;
        } else {
            if (end - start < 7) return false;
            pos_ = end - 7;
            accum_ = 0;
            for (int i = 0; i < 7; ++i) accum_ |= uint64_t(pos_[i]) << (8 * i);
            nbits_ = 56;
        }
        return nbits_ >= 56 && nbits_ < 64 && (accum_ >> nbits_) == 0;
    }

    // Refills to at least 56 bits.
    bool flush() {
        const int nb = (63 - nbits_) & ~7;
        const int bytes = nb >> 3;
        if (pos_ - start_ < bytes) return false;
        pos_ -= bytes;
        uint64_t incoming;
        if (pos_ + 8 <= end_) {
            incoming = load64(pos_);
        } else {
            incoming = 0;
            for (int i = 0; i < bytes; ++i) incoming |= uint64_t(pos_[i]) << (8 * i);
        }
        if (nb == 0) return true;
        const uint64_t mask = nb == 64 ? ~uint64_t{0} : (uint64_t{1} << nb) - 1;
        accum_ = (accum_ << nb) | (incoming & mask);
        nbits_ += nb;
        return true;
    }

    uint64_t pull(int n) {
        if (n > nbits_) {
            bad_ = true;
            return 0;
        }
        nbits_ -= n;
        const uint64_t result = accum_ >> nbits_;
        accum_ &= (uint64_t{1} << nbits_) - 1;
        return result;
    }

    bool bad() const { return bad_; }

private:
    uint64_t accum_ = 0;
    int nbits_ = 0;
    const uint8_t* pos_ = nullptr;
    const uint8_t* start_ = nullptr;
    const uint8_t* end_ = nullptr;
    bool bad_ = false;
};

bool freqFits(const uint16_t* freq, int n, int nstates) {
    int sum = 0;
    for (int i = 0; i < n; ++i) sum += freq[i];
    return sum <= nstates;
}

void buildLiteralTable(const uint16_t* freq, LiteralEntry* t) {
    const int nstates = kLiteralStates;
    const int nclz = __builtin_clz(nstates);
    for (int s = 0; s < kLiteralSymbols; ++s) {
        const int f = freq[s];
        if (f == 0) continue;
        const int k = __builtin_clz(unsigned(f)) - nclz;
        const int j0 = ((2 * nstates) >> k) - f;
        for (int j = 0; j < f; ++j, ++t) {
            t->symbol = uint8_t(s);
            if (j < j0) {
                t->k = int8_t(k);
                t->delta = int16_t(((f + j) << k) - nstates);
            } else {
                t->k = int8_t(k - 1);
                t->delta = int16_t((j - j0) << (k - 1));
            }
        }
    }
}

void buildValueTable(int nstates, int nsymbols, const uint16_t* freq, const uint8_t* vbits, const int32_t* vbase,
                     ValueEntry* t) {
    const int nclz = __builtin_clz(unsigned(nstates));
    for (int s = 0; s < nsymbols; ++s) {
        const int f = freq[s];
        if (f == 0) continue;
        const int k = __builtin_clz(unsigned(f)) - nclz;
        const int j0 = ((2 * nstates) >> k) - f;
        for (int j = 0; j < f; ++j, ++t) {
            t->valueBits = vbits[s];
            t->base = vbase[s];
            if (j < j0) {
                t->totalBits = uint8_t(k + vbits[s]);
                t->delta = int16_t(((f + j) << k) - nstates);
            } else {
                t->totalBits = uint8_t(k - 1 + vbits[s]);
                t->delta = int16_t((j - j0) << (k - 1));
            }
        }
    }
}

inline int32_t decodeValue(uint32_t& state, const ValueEntry* table, BackwardBits& in) {
    const ValueEntry& e = table[state];
    const uint32_t bits = uint32_t(in.pull(e.totalBits));
    state = uint32_t(e.delta + int32_t(bits >> e.valueBits));
    return e.base + int32_t(bits & ((uint32_t{1} << e.valueBits) - 1));
}

// Copies a match; the source may overlap the destination.
inline void copyMatch(uint8_t* dst, size_t distance, size_t length) {
    const uint8_t* from = dst - distance;
    if (distance >= length) {
        std::memcpy(dst, from, length);
    } else if (distance >= 8) {
        size_t i = 0;
        for (; i + 8 <= length; i += 8) std::memcpy(dst + i, from + i, 8);
        for (; i < length; ++i) dst[i] = from[i];
    } else {
        for (size_t i = 0; i < length; ++i) dst[i] = from[i];
    }
}

struct FseHeader {
    uint32_t nRaw = 0;
    uint32_t nLiterals = 0;
    uint32_t nMatches = 0;
    uint32_t nLiteralPayload = 0;
    uint32_t nLmdPayload = 0;
    int32_t literalBits = 0;
    uint32_t literalState[4] = {};
    int32_t lmdBits = 0;
    uint32_t lState = 0, mState = 0, dState = 0;
    uint16_t freq[kFreqCount] = {};  // L, M, D, literal
    size_t headerSize = 0;
};

uint64_t field(uint64_t v, int offset, int width) { return (v >> offset) & ((uint64_t{1} << width) - 1); }

// Variable-length code of one frequency value; returns the number of bits used.
int decodeFreqValue(uint32_t bits, uint16_t& value) {
    static constexpr int8_t kNBits[32] = {2, 3, 2, 5, 2, 3, 2, 8, 2, 3, 2, 5, 2, 3, 2, 14,
                                          2, 3, 2, 5, 2, 3, 2, 8, 2, 3, 2, 5, 2, 3, 2, 14};
    static constexpr int8_t kValue[32] = {0, 2, 1, 4, 0, 3, 1, -1, 0, 2, 1, 5, 0, 3, 1, -1,
                                          0, 2, 1, 6, 0, 3, 1, -1, 0, 2, 1, 7, 0, 3, 1, -1};
    const uint32_t b = bits & 31;
    const int n = kNBits[b];
    if (n == 8)
        value = uint16_t(8 + ((bits >> 4) & 0xf));
    else if (n == 14)
        value = uint16_t(24 + ((bits >> 4) & 0x3ff));
    else
        value = uint16_t(kValue[b]);
    return n;
}

std::optional<LzfseError> parseV2(const uint8_t* p, size_t avail, FseHeader& h) {
    if (avail < kV2FixedHeaderSize) return LzfseError::truncated;
    h.nRaw = load32(p + 4);
    const uint64_t f0 = load64(p + 8), f1 = load64(p + 16), f2 = load64(p + 24);
    h.nLiterals = uint32_t(field(f0, 0, 20));
    h.nLiteralPayload = uint32_t(field(f0, 20, 20));
    h.nMatches = uint32_t(field(f0, 40, 20));
    h.literalBits = int32_t(field(f0, 60, 3)) - 7;
    for (int i = 0; i < 4; ++i) h.literalState[i] = uint32_t(field(f1, 10 * i, 10));
    h.nLmdPayload = uint32_t(field(f1, 40, 20));
    h.lmdBits = int32_t(field(f1, 60, 3)) - 7;
    h.headerSize = size_t(field(f2, 0, 32));
    h.lState = uint32_t(field(f2, 32, 10));
    h.mState = uint32_t(field(f2, 42, 10));
    h.dState = uint32_t(field(f2, 52, 10));
    if (h.headerSize < kV2FixedHeaderSize) return LzfseError::badBlockHeader;
    if (h.headerSize > avail) return LzfseError::truncated;

    const uint8_t* src = p + kV2FixedHeaderSize;
    const uint8_t* end = p + h.headerSize;
    if (src == end) return std::nullopt;  // tables left out: all zero
    uint32_t accum = 0;
    int accumBits = 0;
    for (int i = 0; i < kFreqCount; ++i) {
        while (src < end && accumBits + 8 <= 32) {
            accum |= uint32_t(*src++) << accumBits;
            accumBits += 8;
        }
        const int n = decodeFreqValue(accum, h.freq[i]);
        if (n > accumBits) return LzfseError::badBlockHeader;
        accum >>= n;
        accumBits -= n;
    }
    if (accumBits >= 8 || src != end) return LzfseError::badBlockHeader;
    return std::nullopt;
}

std::optional<LzfseError> parseV1(const uint8_t* p, size_t avail, FseHeader& h) {
    if (avail < kV1HeaderSize) return LzfseError::truncated;
    auto u16 = [p](size_t off) { return uint16_t(p[off] | p[off + 1] << 8); };
    h.nRaw = load32(p + 4);
    h.nLiterals = load32(p + 12);
    h.nMatches = load32(p + 16);
    h.nLiteralPayload = load32(p + 20);
    h.nLmdPayload = load32(p + 24);
    h.literalBits = int32_t(load32(p + 28));
    for (int i = 0; i < 4; ++i) h.literalState[i] = u16(32 + 2 * i);
    h.lmdBits = int32_t(load32(p + 40));
    h.lState = u16(44);
    h.mState = u16(46);
    h.dState = u16(48);
    for (int i = 0; i < kFreqCount; ++i) h.freq[i] = u16(50 + 2 * i);
    h.headerSize = kV1HeaderSize;
    return std::nullopt;
}

std::optional<LzfseError> checkHeader(const FseHeader& h) {
    for (uint32_t s : h.literalState)
        if (s >= uint32_t(kLiteralStates)) return LzfseError::badBlockHeader;
    if (h.lState >= uint32_t(kLStates) || h.mState >= uint32_t(kMStates) || h.dState >= uint32_t(kDStates))
        return LzfseError::badBlockHeader;
    if (h.literalBits < -7 || h.literalBits > 0 || h.lmdBits < -7 || h.lmdBits > 0) return LzfseError::badBlockHeader;
    if (h.nLiterals > kLiteralsPerBlock || h.nMatches > kMatchesPerBlock) return LzfseError::badBlockHeader;
    const uint16_t* f = h.freq;
    if (!freqFits(f, kLSymbols, kLStates) || !freqFits(f + kLSymbols, kMSymbols, kMStates) ||
        !freqFits(f + kLSymbols + kMSymbols, kDSymbols, kDStates) ||
        !freqFits(f + kLSymbols + kMSymbols + kDSymbols, kLiteralSymbols, kLiteralStates))
        return LzfseError::badBlockHeader;
    // Every output byte is a literal or part of a match of bounded length.
    if (uint64_t(h.nRaw) > uint64_t(h.nLiterals) + uint64_t(h.nMatches) * kMaxMValue) return LzfseError::badBlockHeader;
    return std::nullopt;
}

// Refills of either bit stream may read past the front of its payload into the bytes before it
// (never before the block), as the common encoder expects; those bits are never used.
std::optional<LzfseError> decodeFseBlock(const FseHeader& h, const uint8_t* blockStart, uint8_t* out, size_t& pos,
                                         size_t blockEnd) {
    const uint8_t* payload = blockStart + h.headerSize;
    // Literals: four interleaved FSE states over one backward bit stream.
    std::array<LiteralEntry, kLiteralStates> litTable{};
    buildLiteralTable(h.freq + kLSymbols + kMSymbols + kDSymbols, litTable.data());
    const uint32_t nLiterals = (h.nLiterals + 3) & ~3u;
    std::array<uint8_t, kLiteralsPerBlock + 4> literals;
    {
        BackwardBits in;
        if (!in.init(h.literalBits, payload + h.nLiteralPayload, blockStart)) return LzfseError::badBitstream;
        uint32_t st[4] = {h.literalState[0], h.literalState[1], h.literalState[2], h.literalState[3]};
        for (uint32_t i = 0; i < nLiterals; i += 4) {
            if (!in.flush()) return LzfseError::badBitstream;
            for (int k = 0; k < 4; ++k) {
                const LiteralEntry e = litTable[st[k]];
                literals[i + k] = e.symbol;
                st[k] = uint32_t(e.delta + int32_t(in.pull(e.k)));
            }
        }
        if (in.bad()) return LzfseError::badBitstream;
    }

    std::array<ValueEntry, kLStates> lTable{};
    std::array<ValueEntry, kMStates> mTable{};
    std::array<ValueEntry, kDStates> dTable{};
    buildValueTable(kLStates, kLSymbols, h.freq, kLExtraBits, kLBase, lTable.data());
    buildValueTable(kMStates, kMSymbols, h.freq + kLSymbols, kMExtraBits, kMBase, mTable.data());
    buildValueTable(kDStates, kDSymbols, h.freq + kLSymbols + kMSymbols, kDExtraBits, kDBase, dTable.data());

    const uint8_t* lmdStart = payload + h.nLiteralPayload;
    BackwardBits in;
    if (!in.init(h.lmdBits, lmdStart + h.nLmdPayload, blockStart)) return LzfseError::badBitstream;
    uint32_t ls = h.lState, ms = h.mState, ds = h.dState;
    const uint8_t* lit = literals.data();
    const uint8_t* litEnd = literals.data() + nLiterals;
    int64_t D = -1;
    for (uint32_t n = 0; n < h.nMatches; ++n) {
        if (!in.flush()) return LzfseError::badBitstream;
        const int32_t L = decodeValue(ls, lTable.data(), in);
        const int32_t M = decodeValue(ms, mTable.data(), in);
        const int32_t newD = decodeValue(ds, dTable.data(), in);
        if (in.bad()) return LzfseError::badBitstream;
        if (newD) D = newD;
        if (L > litEnd - lit) return LzfseError::badLiteralCount;
        if (size_t(L) + size_t(M) > blockEnd - pos) return LzfseError::sizeMismatch;
        std::memcpy(out + pos, lit, size_t(L));
        lit += L;
        pos += size_t(L);
        if (M) {
            if (D <= 0 || uint64_t(D) > pos) return LzfseError::badDistance;
            copyMatch(out + pos, size_t(D), size_t(M));
            pos += size_t(M);
        }
    }
    if (pos != blockEnd) return LzfseError::sizeMismatch;
    return std::nullopt;
}

std::optional<LzfseError> decodeLzvn(const uint8_t* s, const uint8_t* sEnd, uint8_t* out, size_t& pos,
                                     size_t blockEnd) {
    size_t D = 0;
    for (;;) {
        if (s >= sEnd) return LzfseError::truncated;
        const uint8_t opc = *s;
        const size_t avail = size_t(sEnd - s);
        size_t len = 1, L = 0, M = 0;
        bool newDistance = false;
        size_t dist = D;
        if (opc >= 0xF0) {  // matches at the previous distance
            if (opc == 0xF0) {
                if (avail < 2) return LzfseError::truncated;
                M = size_t(s[1]) + 16;
                len = 2;
            } else {
                M = opc & 0xF;
            }
        } else if (opc >= 0xE0) {  // literal runs
            if (opc == 0xE0) {
                if (avail < 2) return LzfseError::truncated;
                L = size_t(s[1]) + 16;
                len = 2;
            } else {
                L = opc & 0xF;
            }
        } else if (opc >= 0xD0 || (opc >= 0x70 && opc < 0x80)) {
            return LzfseError::badOpcode;
        } else if (opc >= 0xA0 && opc < 0xC0) {  // medium distance
            if (avail < 3) return LzfseError::truncated;
            const uint32_t w = uint32_t(s[1]) | uint32_t(s[2]) << 8;
            L = (opc >> 3) & 3;
            M = (((opc & 7u) << 2) | (w & 3)) + 3;
            dist = w >> 2;
            newDistance = true;
            len = 3;
        } else {
            const uint8_t low = opc & 7;
            L = opc >> 6;
            M = ((opc >> 3) & 7) + 3;
            if (low == 7) {  // large distance
                if (avail < 3) return LzfseError::truncated;
                dist = size_t(s[1]) | size_t(s[2]) << 8;
                newDistance = true;
                len = 3;
            } else if (low == 6) {
                if (opc == 0x06) return std::nullopt;  // end of stream
                if (opc == 0x0E || opc == 0x16) {
                    ++s;
                    continue;
                }
                if (opc < 0x40) return LzfseError::badOpcode;
                // previous distance
            } else {  // small distance
                if (avail < 2) return LzfseError::truncated;
                dist = size_t(low) << 8 | s[1];
                newDistance = true;
                len = 2;
            }
        }
        if (avail - len < L) return LzfseError::truncated;
        if (L + M > blockEnd - pos) return LzfseError::sizeMismatch;
        if (L) {
            std::memcpy(out + pos, s + len, L);
            pos += L;
        }
        s += len + L;
        if (M) {
            if (dist == 0 || dist > pos) return LzfseError::badDistance;
            copyMatch(out + pos, dist, M);
            pos += M;
        }
        if (newDistance) D = dist;
    }
}

}  // namespace

DecodeResult decode(std::span<const uint8_t> src, size_t maxOutput) {
    DecodeResult r;
    auto fail = [&r](LzfseError e) {
        r.error = e;
        r.data.clear();
        return std::move(r);
    };
    const uint8_t* p = src.data();
    const uint8_t* end = src.data() + src.size();
    auto grow = [&](uint32_t nRaw) -> bool {
        if (nRaw > maxOutput - r.data.size()) return false;
        r.data.resize(r.data.size() + nRaw);
        return true;
    };
    for (;;) {
        const size_t avail = size_t(end - p);
        if (avail < 4) return fail(LzfseError::truncated);
        const uint32_t magic = load32(p);
        if (magic == kMagicEnd) return r;
        if (magic == kMagicRaw) {
            if (avail < 8) return fail(LzfseError::truncated);
            const uint32_t n = load32(p + 4);
            if (n > avail - 8) return fail(LzfseError::truncated);
            const size_t at = r.data.size();
            if (!grow(n)) return fail(LzfseError::outputTooLarge);
            if (n) std::memcpy(r.data.data() + at, p + 8, n);
            p += 8 + size_t(n);
        } else if (magic == kMagicLzvn) {
            if (avail < 12) return fail(LzfseError::truncated);
            const uint32_t nRaw = load32(p + 4);
            const uint32_t nPayload = load32(p + 8);
            if (nPayload > avail - 12) return fail(LzfseError::truncated);
            if (uint64_t(nRaw) > uint64_t(nPayload) * kMaxLzvnExpansion) return fail(LzfseError::badBlockHeader);
            size_t pos = r.data.size();
            if (!grow(nRaw)) return fail(LzfseError::outputTooLarge);
            const size_t blockEnd = r.data.size();
            if (auto e = decodeLzvn(p + 12, p + 12 + nPayload, r.data.data(), pos, blockEnd)) return fail(*e);
            if (pos != blockEnd) return fail(LzfseError::sizeMismatch);
            p += 12 + size_t(nPayload);
        } else if (magic == kMagicV1 || magic == kMagicV2) {
            FseHeader h;
            auto e = magic == kMagicV2 ? parseV2(p, avail, h) : parseV1(p, avail, h);
            if (e) return fail(*e);
            if ((e = checkHeader(h))) return fail(*e);
            const uint64_t payload = uint64_t(h.nLiteralPayload) + h.nLmdPayload;
            if (payload > avail - h.headerSize) return fail(LzfseError::truncated);
            size_t pos = r.data.size();
            if (!grow(h.nRaw)) return fail(LzfseError::outputTooLarge);
            if ((e = decodeFseBlock(h, p, r.data.data(), pos, r.data.size()))) return fail(*e);
            p += h.headerSize + size_t(payload);
        } else {
            return fail(LzfseError::badBlockMagic);
        }
    }
}

}  // namespace velmora::lzfse
