#pragma once
// The colour roles every view draws with, a palette of them, and the built-in light and dark
// palettes. Views never use literal colours: they ask AppState::palette for their scheme.
#include <map>

#include "appstate/ThemeOverrides.h"

namespace velmora {

namespace ColorRoles {
// The 32 roles, in their fixed order (textPrimary ... databaseRowText).
const std::vector<ColorRole>& all();
}  // namespace ColorRoles

struct ColorPalette {
    std::map<ColorRole, RGBAColor> values;

    // A copy in which every role the overrides name takes their colour.
    ColorPalette merging(const std::map<ColorRole, RGBAColor>& overrides) const;
    friend bool operator==(const ColorPalette&, const ColorPalette&) = default;
};

namespace DefaultPalettes {
// Every role defined; built once.
const ColorPalette& light();
const ColorPalette& dark();
}  // namespace DefaultPalettes

}  // namespace velmora
