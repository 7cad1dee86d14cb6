#pragma once
// Constants and small helpers shared by the LZFSE encoder and decoder.
#include <cstdint>
#include <cstring>

namespace velmora::lzfse::format {

inline constexpr uint32_t kMagicEnd = 0x24787662;   // "bvx$"
inline constexpr uint32_t kMagicRaw = 0x2d787662;   // "bvx-"
inline constexpr uint32_t kMagicV1 = 0x31787662;    // "bvx1"
inline constexpr uint32_t kMagicV2 = 0x32787662;    // "bvx2"
inline constexpr uint32_t kMagicLzvn = 0x6e787662;  // "bvxn"

inline constexpr int kLSymbols = 20;
inline constexpr int kMSymbols = 20;
inline constexpr int kDSymbols = 64;
inline constexpr int kLiteralSymbols = 256;
inline constexpr int kLStates = 64;
inline constexpr int kMStates = 64;
inline constexpr int kDStates = 256;
inline constexpr int kLiteralStates = 1024;
inline constexpr int kFreqCount = kLSymbols + kMSymbols + kDSymbols + kLiteralSymbols;

inline constexpr uint32_t kMatchesPerBlock = 10000;
inline constexpr uint32_t kLiteralsPerBlock = 4 * kMatchesPerBlock;
inline constexpr int32_t kMaxLValue = 315;
inline constexpr int32_t kMaxMValue = 2359;
inline constexpr int32_t kMaxDValue = 262139;

// On-disk size of the uncompressed-table header: 770 bytes of fields padded to 4-byte alignment.
inline constexpr size_t kV1HeaderSize = 772;
inline constexpr size_t kV2FixedHeaderSize = 32;

inline constexpr uint8_t kLExtraBits[kLSymbols] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 5, 8};
inline constexpr int32_t kLBase[kLSymbols] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 28, 60};
inline constexpr uint8_t kMExtraBits[kMSymbols] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 5, 8, 11};
inline constexpr int32_t kMBase[kMSymbols] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 24, 56, 312};
inline constexpr uint8_t kDExtraBits[kDSymbols] = {
    0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7,
    8, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11, 12, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15};
inline constexpr int32_t kDBase[kDSymbols] = {
    0,     1,     2,     3,     4,     6,     8,      10,     12,     16,     20,     24,     28,
    36,    44,    52,    60,    76,    92,    108,    124,    156,    188,    220,    252,    316,
    380,   444,   508,   636,   764,   892,   1020,   1276,   1532,   1788,   2044,   2556,   3068,
    3580,  4092,  5116,  6140,  7164,  8188,  10236,  12284,  14332,  16380,  20476,  24572,  28668,
    32764, 40956, 49148, 57340, 65532, 81916, 98300, 114684, 131068, 163836, 196604, 229372};

inline uint32_t load32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t load64(const uint8_t* p) { return uint64_t(load32(p)) | uint64_t(load32(p + 4)) << 32; }
inline void store32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void store64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}

inline int floorLog2(uint32_t v) { return 31 - __builtin_clz(v); }

}  // namespace velmora::lzfse::format
