#pragma once
// The user's colour overrides per colour role, for the light and the dark appearance, and the
// square textures the application ships.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>

#include "appstate/AppStateTypes.h"

namespace velmora {

// Colour roles by their raw names; roles this version does not know are kept as they were read.
using ColorRole = QString;
namespace ColorRoles {
inline const ColorRole pgnMainline = QStringLiteral("pgnMainline");
inline const ColorRole pgnVariation = QStringLiteral("pgnVariation");
inline const ColorRole pgnComment = QStringLiteral("pgnComment");
inline const ColorRole pgnNAG = QStringLiteral("pgnNAG");
}  // namespace ColorRoles

struct ThemeOverrides {
    std::map<ColorRole, RGBAColor> light;
    std::map<ColorRole, RGBAColor> dark;

    bool isEmpty() const { return light.empty() && dark.empty(); }
    friend bool operator==(const ThemeOverrides&, const ThemeOverrides&) = default;

    // {"light": [role, {"r","g","b","a"}, role, {...}], "dark": [...]}: each map as an array that
    // alternates the role's raw name and its colour.
    QByteArray toJSON() const;
    // None when the data is not that form.
    static std::optional<ThemeOverrides> fromJSON(const QByteArray& data);
};

// A hexadecimal colour text ("#RGB", "RRGGBB", "AARRGGBB", surrounding punctuation ignored) as
// sRGB; none for any other text.
std::optional<RGBAColor> rgbaFromHex(const QString& hex);

namespace ThemeResources {
// The square textures found among the application's resources (the "textures" folder), without
// extension: names beginning "light_", respectively "dark_"; no duplicates, sorted by display
// name (case-insensitive, locale-aware), then by name.
QStringList listLightSquareTextureNames();
QStringList listDarkSquareTextureNames();
// The image file of a texture name, if it ships.
std::optional<QString> squareTexturePath(const QString& name);
// The folder the texture lists are read from (tests point it elsewhere).
QString texturesFolder();
void setTexturesFolderForTesting(const QString& folder);
// Sorted and de-duplicated as the two lists are.
QStringList sortedTextureNames(QStringList names);

// A legacy board-texture name as a texture key: a trailing "-h" dropped, "_" between a lower-case
// letter or digit and a following capital, blanks and hyphens to "_", other runs of non-word
// characters to one "_", repeated "_" collapsed, "_" trimmed at both ends, lower-cased.
QString squareTextureKey(const QString& legacyBoardTextureName);

// The default pair of textures: ("light_Pale", "dark_cinnamon") when both exist; otherwise the
// first suffix (case-insensitive order) whose light and dark names both exist; otherwise the
// first of each list.
std::pair<std::optional<QString>, std::optional<QString>> defaultTexturePair(const QStringList& light,
                                                                              const QStringList& dark);
}  // namespace ThemeResources

}  // namespace velmora
