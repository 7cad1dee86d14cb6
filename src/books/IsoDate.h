#pragma once
// ISO-8601 dates of the tree files: written in UTC with whole seconds ("2024-05-12T09:30:00Z");
// read strictly: whole seconds only, with "Z" or a "+hh:mm"/"-hh:mm" offset.
#include <optional>
#include <string>
#include <string_view>

#include "chess/Coding.h"

namespace velmora::isodate {

std::string format(Instant t);
std::optional<Instant> parse(std::string_view text);

}  // namespace velmora::isodate
