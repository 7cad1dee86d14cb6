#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// A 128-bit random (version 4) identifier, written as 36 upper-case hex characters with hyphens.
struct Uuid {
    std::array<uint8_t, 16> bytes{};

    static Uuid random();
    // Accepts upper- or lower-case canonical text; anything else gives nothing.
    static std::optional<Uuid> fromString(std::string_view text);
    std::string uuidString() const;

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;
};

}  // namespace velmora

template <>
struct std::hash<velmora::Uuid> {
    size_t operator()(const velmora::Uuid& u) const noexcept;
};
