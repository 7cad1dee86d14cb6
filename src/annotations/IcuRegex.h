#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace velmora {

// A compiled ICU regular expression working directly on UTF-8 text; match positions are byte
// offsets into the searched text. A pattern that fails to compile matches nothing.
class IcuRegex {
public:
    enum Flags : std::uint32_t { None = 0, CaseInsensitive = 1, MultiLine = 2, Literal = 4 };

    struct Match {
        std::size_t begin = 0;
        std::size_t end = 0;
        std::vector<std::optional<std::pair<std::size_t, std::size_t>>> groups; // group 1.. as [begin, end)
        std::string_view text(std::string_view s) const { return s.substr(begin, end - begin); }
        std::optional<std::string_view> group(std::string_view s, std::size_t g) const {
            if (g == 0 || g > groups.size() || !groups[g - 1]) return std::nullopt;
            return s.substr(groups[g - 1]->first, groups[g - 1]->second - groups[g - 1]->first);
        }
    };

    explicit IcuRegex(std::string_view pattern, std::uint32_t flags = None);
    ~IcuRegex();
    IcuRegex(const IcuRegex&) = delete;
    IcuRegex& operator=(const IcuRegex&) = delete;

    bool valid() const { return pattern_ != nullptr; }
    std::optional<Match> firstMatch(std::string_view s) const;
    std::vector<Match> allMatches(std::string_view s) const;
    bool matches(std::string_view s) const { return firstMatch(s).has_value(); }
    // Replaces every match by the literal replacement text.
    std::string replaceAll(std::string_view s, std::string_view replacement) const;

private:
    std::unique_ptr<icu::RegexPattern> pattern_;
};

} // namespace velmora
