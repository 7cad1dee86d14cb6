#pragma once
// The persisted names of the 75 detected motifs, in their declaration order. Filters, command
// payloads and the stored analysis name motifs by these texts.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::MotifVocabulary {

const std::array<std::string_view, 75>& all();
// The name itself when it is a motif's name; else the first motif, in declaration order, whose
// name equals it when both are lower-cased; else nothing.
std::optional<std::string> resolve(std::string_view name);

}  // namespace velmora::MotifVocabulary
