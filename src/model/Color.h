#pragma once

#include <cstdint>

namespace velmora {

// Toolkit-free colour value carried by the board annotation records; the UI maps it to its own
// colour type. Only equality and the named colours below are relied on by the annotation code.
struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;

    static constexpr Color rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
        return Color{r, g, b, a};
    }

    static constexpr Color greenColor() { return rgba(52, 199, 89); }
    static constexpr Color redColor() { return rgba(255, 59, 48); }
    static constexpr Color yellowColor() { return rgba(255, 204, 0); }
    static constexpr Color blueColor() { return rgba(0, 122, 255); }
    static constexpr Color whiteColor() { return rgba(255, 255, 255); }
    static constexpr Color blackColor() { return rgba(0, 0, 0); }
    static constexpr Color orangeColor() { return rgba(255, 149, 0); }

    friend constexpr bool operator==(const Color&, const Color&) = default;
};

} // namespace velmora
