// Stream framing for the encoder: picks a block kind by input size, never lets a block grow.
#include "lzfse/Lzfse.h"
#include "lzfse/LzfseInternal.h"

namespace velmora::lzfse {

namespace {

// Inputs below this size are LZVN-coded, as the common platform encoder does.
constexpr size_t kLzvnThreshold = 4096;
constexpr size_t kLzvnChunk = 1 << 20;

void appendLzvnOrRaw(std::span<const uint8_t> chunk, std::vector<uint8_t>& out) {
    const size_t at = out.size();
    detail::appendLzvnBlock(chunk, out);
    if (out.size() - at > chunk.size() + 8) {
        out.resize(at);
        detail::appendRawBlock(chunk, out);
    }
}

}  // namespace

std::vector<uint8_t> encodeLzvnOnly(std::span<const uint8_t> src) {
    std::vector<uint8_t> out;
    out.reserve(src.size() / 2 + 64);
    for (size_t at = 0; at < src.size(); at += kLzvnChunk)
        appendLzvnOrRaw(src.subspan(at, std::min(kLzvnChunk, src.size() - at)), out);
    detail::appendEnd(out);
    return out;
}

std::vector<uint8_t> encodeFseOnly(std::span<const uint8_t> src) {
    std::vector<uint8_t> out;
    out.reserve(src.size() / 2 + 64);
    if (!src.empty()) detail::appendFseBlocks(src.data(), src, out);
    detail::appendEnd(out);
    return out;
}

std::vector<uint8_t> encode(std::span<const uint8_t> src) {
    if (src.size() < 8) {
        std::vector<uint8_t> out;
        detail::appendRawBlock(src, out);
        detail::appendEnd(out);
        return out;
    }
    if (src.size() < kLzvnThreshold) return encodeLzvnOnly(src);
    std::vector<uint8_t> out = encodeFseOnly(src);
    if (out.size() > src.size() + 12) {
        out.clear();
        detail::appendRawBlock(src, out);
        detail::appendEnd(out);
    }
    return out;
}

}  // namespace velmora::lzfse
