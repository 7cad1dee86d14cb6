#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "lzfse/Lzfse.h"

namespace velmora::lzfse {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

const std::filesystem::path kVectors = std::filesystem::path(VELMORA_TESTDATA) / "lzfse";

Bytes fromHex(const std::string& hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

std::string blockKinds(const Bytes& stream) {
    std::string kinds;
    size_t p = 0;
    while (p + 4 <= stream.size()) {
        const std::string magic(stream.begin() + long(p), stream.begin() + long(p) + 4);
        kinds += magic + " ";
        auto u32 = [&](size_t at) {
            return uint32_t(stream[at]) | uint32_t(stream[at + 1]) << 8 | uint32_t(stream[at + 2]) << 16 |
                   uint32_t(stream[at + 3]) << 24;
        };
        if (magic == "bvx$") break;
        if (magic == "bvx-") p += 8 + u32(p + 4);
        else if (magic == "bvxn") p += 12 + u32(p + 8);
        else if (magic == "bvx2") {
            const uint64_t f0 = u32(p + 8) | uint64_t(u32(p + 12)) << 32;
            const uint64_t f1 = u32(p + 16) | uint64_t(u32(p + 20)) << 32;
            const uint64_t hs = u32(p + 24);
            p += hs + ((f0 >> 20) & 0xFFFFF) + ((f1 >> 40) & 0xFFFFF);
        } else break;
    }
    return kinds;
}

TEST(LzfseDecode, ReferenceVectorsDecodeByteForByte) {
    const char* names[] = {"empty.bin",      "one-byte.json",  "json-100.json", "json-3k.json",   "json-4095.json",
                           "json-4096.json", "json-50k.json", "mixed-2m.txt",  "random-100k.bin"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const Bytes original = readFile(kVectors / name);
        const Bytes stream = readFile(kVectors / (std::string(name) + ".lzfse"));
        ASSERT_FALSE(stream.empty());
        const DecodeResult r = decode(stream);
        ASSERT_TRUE(r.ok()) << describe(*r.error);
        EXPECT_EQ(r.data, original);
    }
}

TEST(LzfseDecode, TruncatedReferenceStreamsFailCleanly) {
    for (const char* name : {"json-3k.json.lzfse", "json-4096.json.lzfse", "json-50k.json.lzfse"}) {
        SCOPED_TRACE(name);
        const Bytes stream = readFile(kVectors / name);
        for (size_t cut = 0; cut < stream.size(); cut += (cut < 64 ? 1 : 97)) {
            const DecodeResult r = decode(std::span(stream.data(), cut));
            EXPECT_FALSE(r.ok()) << "cut at " << cut;
            EXPECT_TRUE(r.data.empty());
        }
    }
}

TEST(LzfseDecode, FlippedBytesNeverCrash) {
    const Bytes stream = readFile(kVectors / "json-50k.json.lzfse");
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        Bytes damaged = stream;
        for (int k = 0; k < 3; ++k) damaged[rng() % damaged.size()] ^= uint8_t(1 + rng() % 255);
        const DecodeResult r = decode(damaged, 1 << 20);
        if (r.ok()) {
            EXPECT_LE(r.data.size(), size_t(1) << 20);
        }
    }
}

TEST(LzfseDecode, OutputLimitIsHonoured) {
    const Bytes stream = readFile(kVectors / "mixed-2m.txt.lzfse");
    const DecodeResult r = decode(stream, 1'000'000);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(*r.error, LzfseError::outputTooLarge);
    EXPECT_TRUE(decode(stream, 2'000'000).ok());
}

struct HostileCase {
    const char* name;
    const char* hex;
    LzfseError expected;
};

TEST(LzfseDecode, HostileStreams) {
    const HostileCase cases[] = {
        {"empty input", "", LzfseError::truncated},
        {"no end marker", "62 76 78 2d 01 00 00 00 41", LzfseError::truncated},
        {"unknown magic", "62 76 78 3f 00 00 00 00", LzfseError::badBlockMagic},
        {"raw block longer than input", "62 76 78 2d ff ff ff 7f 41 42", LzfseError::truncated},
        // LZVN: 2 raw bytes, small-distance match reaching 5 bytes back from position 0.
        {"lzvn distance before start", "62 76 78 6e 03 00 00 00 0a 00 00 00 00 05 06 00 00 00 00 00 00 00",
         LzfseError::badDistance},
        // Previous-distance match with no distance set yet.
        {"lzvn repeat without distance", "62 76 78 6e 03 00 00 00 09 00 00 00 f3 06 00 00 00 00 00 00 00",
         LzfseError::badDistance},
        {"lzvn undefined opcode", "62 76 78 6e 01 00 00 00 09 00 00 00 1e 06 00 00 00 00 00 00 00",
         LzfseError::badOpcode},
        // One literal run of 2 bytes, but the header promises 3.
        {"lzvn short of its size", "62 76 78 6e 03 00 00 00 0b 00 00 00 e2 41 42 06 00 00 00 00 00 00 00",
         LzfseError::sizeMismatch},
        {"lzvn run past its size", "62 76 78 6e 01 00 00 00 0b 00 00 00 e2 41 42 06 00 00 00 00 00 00 00",
         LzfseError::sizeMismatch},
        {"lzvn absurd expansion", "62 76 78 6e ff ff ff 7f 01 00 00 00 06", LzfseError::badBlockHeader},
        {"lzvn payload past input", "62 76 78 6e 01 00 00 00 ff 00 00 00 e1 41", LzfseError::truncated},
        {"fse header cut", "62 76 78 32 10 00 00 00 00 00", LzfseError::truncated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodeResult r = decode(fromHex(c.hex));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(*r.error, c.expected) << describe(*r.error);
    }
}

TEST(LzfseDecode, BytesAfterEndMarkerAreIgnored) {
    Bytes stream = readFile(kVectors / "json-100.json.lzfse");
    stream.insert(stream.end(), {0xde, 0xad});
    const DecodeResult r = decode(stream);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.data, readFile(kVectors / "json-100.json"));
}

Bytes randomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& c : b) c = uint8_t(rng());
    return b;
}

// Text with many repeats at assorted distances: a rough stand-in for PGN.
Bytes repetitiveText(size_t n, uint32_t seed) {
    static const char* words[] = {"e4 ", "e5 ", "Nf3 ", "Nc6 ", "Bb5 ", "a6 ", "[Event \"Rated\"]\n", "O-O ",
                                  "{ [%clk 0:03:00] } ", "1-0\n", "Qxd8+ ", "\"white\": \"Carlsen\", "};
    std::mt19937 rng(seed);
    Bytes b;
    while (b.size() < n) {
        const char* w = words[rng() % std::size(words)];
        b.insert(b.end(), w, w + std::char_traits<char>::length(w));
    }
    b.resize(n);
    return b;
}

TEST(LzfseRoundTrip, EveryEncoderOnAssortedInputs) {
    std::vector<std::pair<std::string, Bytes>> inputs = {
        {"empty", {}},
        {"one", {0x30}},
        {"seven", {1, 2, 3, 4, 5, 6, 7}},
        {"zeros 1M", Bytes(1 << 20, 0)},
        {"zeros 30M", Bytes(30u << 20, 0)},
        {"random 300k", randomBytes(300'000, 1)},
        {"text 4095", repetitiveText(4095, 2)},
        {"text 4096", repetitiveText(4096, 3)},
        {"text 700k", repetitiveText(700'000, 4)},
        {"pgn sample", readFile(std::filesystem::path(VELMORA_TESTDATA) / "pgn/medium/masters-sample-10k.pgn")},
    };
    for (const char* name : {"json-3k.json", "json-50k.json", "mixed-2m.txt", "random-100k.bin"})
        inputs.emplace_back(name, readFile(kVectors / name));
    // Half random, half repeats: blocks that switch between raw and coded.
    Bytes mixed = randomBytes(200'000, 5);
    const Bytes text = repetitiveText(200'000, 6);
    mixed.insert(mixed.end(), text.begin(), text.end());
    inputs.emplace_back("random then text", mixed);

    for (const auto& [name, input] : inputs) {
        SCOPED_TRACE(name);
        for (auto* encoder : {&encode, &encodeLzvnOnly, &encodeFseOnly}) {
            const Bytes stream = encoder(input);
            const DecodeResult r = decode(stream);
            ASSERT_TRUE(r.ok()) << describe(*r.error);
            ASSERT_EQ(r.data.size(), input.size());
            EXPECT_TRUE(r.data == input);
        }
    }
}

TEST(LzfseRoundTrip, RandomSmallInputs) {
    std::mt19937 rng(11);
    for (int round = 0; round < 400; ++round) {
        const size_t n = rng() % 9000;
        Bytes input = (round % 2) ? randomBytes(n, uint32_t(round)) : repetitiveText(n, uint32_t(round));
        // Few distinct bytes: long matches at short distances.
        if (round % 5 == 0)
            for (auto& c : input) c = uint8_t('a' + c % 3);
        const DecodeResult r = decode(encode(input));
        ASSERT_TRUE(r.ok());
        ASSERT_EQ(r.data, input) << "round " << round;
    }
}

TEST(LzfseEncode, PicksBlockKindsAndCompresses) {
    const Bytes json3k = readFile(kVectors / "json-3k.json");
    const Bytes json50k = readFile(kVectors / "json-50k.json");
    const Bytes random = readFile(kVectors / "random-100k.bin");
    EXPECT_EQ(blockKinds(encode(Bytes{1, 2})), "bvx- bvx$ ");
    EXPECT_EQ(blockKinds(encode(json3k)), "bvxn bvx$ ");
    EXPECT_EQ(blockKinds(encode(json50k)), "bvx2 bvx$ ");
    EXPECT_EQ(blockKinds(encode(random)), "bvx- bvx$ ");
    // Within reach of the reference encoder (941 and 10,616 bytes).
    EXPECT_LT(encode(json3k).size(), 1200u);
    EXPECT_LT(encode(json50k).size(), 14000u);
    EXPECT_LT(encode(random).size(), random.size() + 16);
}

}  // namespace
}  // namespace velmora::lzfse

namespace velmora::lzfse {
namespace {

// The same block with its tables spelled out ("bvx1"): counts, final states and 16-bit frequencies.
Bytes toUncompressedTables(const Bytes& v2Stream) {
    auto u32 = [&](size_t at) {
        return uint32_t(v2Stream[at]) | uint32_t(v2Stream[at + 1]) << 8 | uint32_t(v2Stream[at + 2]) << 16 |
               uint32_t(v2Stream[at + 3]) << 24;
    };
    auto u64 = [&](size_t at) { return uint64_t(u32(at)) | uint64_t(u32(at + 4)) << 32; };
    auto field = [](uint64_t v, int off, int n) { return uint32_t((v >> off) & ((uint64_t{1} << n) - 1)); };
    const uint64_t f0 = u64(8), f1 = u64(16), f2 = u64(24);
    const uint32_t headerSize = field(f2, 0, 32);
    std::vector<uint16_t> freq;
    uint32_t accum = 0;
    int bits = 0;
    size_t at = 32;
    for (int i = 0; i < 360; ++i) {
        while (at < headerSize && bits + 8 <= 32) {
            accum |= uint32_t(v2Stream[at++]) << bits;
            bits += 8;
        }
        static const int nb[16] = {2, 3, 2, 5, 2, 3, 2, 8, 2, 3, 2, 5, 2, 3, 2, 14};
        static const int val[32] = {0, 2, 1, 4, 0, 3, 1, -1, 0, 2, 1, 5, 0, 3, 1, -1,
                                    0, 2, 1, 6, 0, 3, 1, -1, 0, 2, 1, 7, 0, 3, 1, -1};
        const int n = nb[accum & 15];
        freq.push_back(uint16_t(n == 8 ? 8 + ((accum >> 4) & 15) : n == 14 ? 24 + ((accum >> 4) & 1023) : val[accum & 31]));
        accum >>= n;
        bits -= n;
    }
    Bytes out;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto put16 = [&](uint32_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    const uint32_t litPayload = field(f0, 20, 20), lmdPayload = field(f1, 40, 20);
    put32(0x31787662);
    put32(u32(4));
    put32(litPayload + lmdPayload);
    put32(field(f0, 0, 20));
    put32(field(f0, 40, 20));
    put32(litPayload);
    put32(lmdPayload);
    put32(uint32_t(int32_t(field(f0, 60, 3)) - 7));
    for (int i = 0; i < 4; ++i) put16(field(f1, 10 * i, 10));
    put32(uint32_t(int32_t(field(f1, 60, 3)) - 7));
    put16(field(f2, 32, 10));
    put16(field(f2, 42, 10));
    put16(field(f2, 52, 10));
    for (uint16_t f : freq) put16(f);
    out.resize(772);
    out.insert(out.end(), v2Stream.begin() + headerSize, v2Stream.begin() + headerSize + litPayload + lmdPayload);
    out.insert(out.end(), {'b', 'v', 'x', '$'});
    return out;
}

TEST(LzfseDecode, UncompressedTableBlocks) {
    for (const char* name : {"json-4096.json", "json-50k.json"}) {
        SCOPED_TRACE(name);
        const Bytes input = readFile(kVectors / name);
        const Bytes v2 = encodeFseOnly(input);
        ASSERT_EQ(blockKinds(v2), "bvx2 bvx$ ");
        const DecodeResult r = decode(toUncompressedTables(v2));
        ASSERT_TRUE(r.ok()) << describe(*r.error);
        EXPECT_EQ(r.data, input);
    }
}

}  // namespace
}  // namespace velmora::lzfse
