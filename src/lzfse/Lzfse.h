#pragma once
// LZFSE stream codec: block framing ("bvx-", "bvxn", "bvx1", "bvx2", "bvx$"), LZVN and FSE coding.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace velmora::lzfse {

enum class LzfseError {
    truncated,        // the input ends inside a block or before "bvx$"
    badBlockMagic,    // a block starts with an unknown magic
    badBlockHeader,   // impossible counts, states or frequency tables
    badBitstream,     // the entropy-coded payload does not decode
    badOpcode,        // an undefined LZVN opcode
    badDistance,      // a match reaches before the start of the output (or distance 0)
    badLiteralCount,  // a run takes more literals than the block holds
    sizeMismatch,     // a block decodes to another size than its header says
    outputTooLarge,   // the output would pass the caller's limit
};

std::string_view describe(LzfseError e);

struct DecodeResult {
    std::vector<std::uint8_t> data;
    std::optional<LzfseError> error;
    bool ok() const { return !error; }
};

// Largest output the decoder produces unless the caller asks otherwise.
inline constexpr std::size_t kDefaultMaxOutput = std::size_t{1} << 30;

// Decodes one whole stream (up to and including "bvx$"); bytes after the end marker are ignored.
// Never allocates more than maxOutput bytes of output.
DecodeResult decode(std::span<const std::uint8_t> src, std::size_t maxOutput = kDefaultMaxOutput);

// Encodes a whole buffer as one stream: raw for tiny inputs, LZVN blocks below 4 KiB and
// FSE-coded ("bvx2") blocks above; a block that would grow is stored raw instead.
std::vector<std::uint8_t> encode(std::span<const std::uint8_t> src);

// Single-kind encoders, for tests and benchmarks.
std::vector<std::uint8_t> encodeLzvnOnly(std::span<const std::uint8_t> src);
std::vector<std::uint8_t> encodeFseOnly(std::span<const std::uint8_t> src);

}  // namespace velmora::lzfse
