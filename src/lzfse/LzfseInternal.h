#pragma once
// Block writers shared by the stream encoders.
#include <cstdint>
#include <span>
#include <vector>

namespace velmora::lzfse::detail {

void appendLzvnBlock(std::span<const std::uint8_t> src, std::vector<std::uint8_t>& out);
void appendRawBlock(std::span<const std::uint8_t> src, std::vector<std::uint8_t>& out);
void appendEnd(std::vector<std::uint8_t>& out);
// Appends FSE-coded blocks for src (begin: start of the whole input, for future use).
void appendFseBlocks(const std::uint8_t* begin, std::span<const std::uint8_t> src, std::vector<std::uint8_t>& out);

}  // namespace velmora::lzfse::detail
