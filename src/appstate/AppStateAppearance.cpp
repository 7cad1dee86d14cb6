// Appearance, theme overrides, piece set and style, square textures and their start-up selection.
#include "appstate/AppStateInternal.h"

namespace velmora {
namespace {
const QString kLightTextureKey = QStringLiteral("ui_boardLightSquareTexture");
const QString kDarkTextureKey = QStringLiteral("ui_boardDarkSquareTexture");
const QString kNoTexture = QStringLiteral("__none__");
}  // namespace

void AppState::loadAppearanceSettings() {
    if (auto raw = store_->optString(QStringLiteral("ui_appearanceMode")))
        if (auto mode = appearanceModeFromRaw(*raw)) setAppearanceMode(*mode);
    if (auto data = store_->optData(QStringLiteral("ui_themeOverrides_v1")))
        if (auto overrides = ThemeOverrides::fromJSON(*data)) setThemeOverrides(std::move(*overrides));
    PieceSetName set = PieceSets::defaultSet(AssetComplianceGate::currentDistributionMode());
    if (auto raw = store_->optString(QStringLiteral("ui_pieceSet")))
        if (auto stored = pieceSetFromRaw(*raw)) set = *stored;
    setPieceSet(set);
    if (auto raw = store_->optString(QStringLiteral("ui_pieceStyle")))
        if (auto style = pieceStyleFromRaw(*raw)) setPieceStyle(*style);
    selectSquareTextures();
}

void AppState::selectSquareTextures() {
    const QStringList light = ThemeResources::listLightSquareTextureNames();
    const QStringList dark = ThemeResources::listDarkSquareTextureNames();
    const auto storedLight = store_->optString(kLightTextureKey);
    const auto storedDark = store_->optString(kDarkTextureKey);
    const bool lightNone = storedLight == kNoTexture;
    const bool darkNone = storedDark == kNoTexture;

    if (storedLight && !lightNone && light.contains(*storedLight)) setBoardLightSquareTexture(*storedLight);
    if (storedDark && !darkNone && dark.contains(*storedDark)) setBoardDarkSquareTexture(*storedDark);
    auto settled = [&] {
        return (boardLightSquareTexture_ || lightNone) && (boardDarkSquareTexture_ || darkNone);
    };
    if (settled()) return;

    if (auto legacy = store_->optString(QStringLiteral("ui_boardTexture"))) {
        const QString key = ThemeResources::squareTextureKey(*legacy);
        if (!boardLightSquareTexture_ && !lightNone && light.contains(QStringLiteral("light_") + key))
            setBoardLightSquareTexture(QStringLiteral("light_") + key);
        if (!boardDarkSquareTexture_ && !darkNone && dark.contains(QStringLiteral("dark_") + key))
            setBoardDarkSquareTexture(QStringLiteral("dark_") + key);
    }

    const auto [defaultLight, defaultDark] = ThemeResources::defaultTexturePair(light, dark);
    if (!boardLightSquareTexture_ && !lightNone) setBoardLightSquareTexture(defaultLight);
    if (!boardDarkSquareTexture_ && !darkNone) setBoardDarkSquareTexture(defaultDark);
}

void AppState::setAppearanceMode(AppearanceMode mode) {
    store_->setString(QStringLiteral("ui_appearanceMode"), rawValue(mode));
    publish(appearanceMode_, mode, QStringLiteral("appearanceMode"));
}

void AppState::setThemeOverrides(ThemeOverrides overrides) {
    store_->setData(QStringLiteral("ui_themeOverrides_v1"), overrides.toJSON());
    if (publish(themeOverrides_, std::move(overrides), QStringLiteral("themeOverrides"))) ++themeOverridesRevision_;
}

void AppState::setPieceSet(PieceSetName set) {
    const AssetDistributionMode mode = AssetComplianceGate::currentDistributionMode();
    const auto allowed = PieceSets::selectable(mode);
    if (std::find(allowed.begin(), allowed.end(), set) == allowed.end()) {
        const PieceSetName fallback = PieceSets::defaultSet(mode);
        VLOG_ERROR(Log::Category::App, QStringLiteral("[AssetGate] Disallowed piece set '%1' for %2 distribution; falling back to '%3'")
                                           .arg(rawValue(set), rawValue(mode), rawValue(fallback)));
        set = fallback;
    }
    store_->setString(QStringLiteral("ui_pieceSet"), rawValue(set));
    if (set != pieceSet_) VLOG_DEBUG(Log::Category::App, QStringLiteral("AppState.pieceSet=") + rawValue(set));
    publish(pieceSet_, set, QStringLiteral("pieceSet"));
}

void AppState::setPieceStyle(PieceStyleVariant style) {
    store_->setString(QStringLiteral("ui_pieceStyle"), rawValue(style));
    if (style != pieceStyle_) VLOG_DEBUG(Log::Category::App, QStringLiteral("AppState.pieceStyle=") + rawValue(style));
    publish(pieceStyle_, style, QStringLiteral("pieceStyle"));
}

void AppState::setBoardLightSquareTexture(std::optional<QString> name) {
    store_->setString(kLightTextureKey, name.value_or(kNoTexture));
    if (name != boardLightSquareTexture_)
        VLOG_DEBUG(Log::Category::App, QStringLiteral("AppState.boardLightSquareTexture=") + name.value_or(QStringLiteral("none")));
    publish(boardLightSquareTexture_, std::move(name), QStringLiteral("boardLightSquareTexture"));
}

void AppState::setBoardDarkSquareTexture(std::optional<QString> name) {
    store_->setString(kDarkTextureKey, name.value_or(kNoTexture));
    if (name != boardDarkSquareTexture_)
        VLOG_DEBUG(Log::Category::App, QStringLiteral("AppState.boardDarkSquareTexture=") + name.value_or(QStringLiteral("none")));
    publish(boardDarkSquareTexture_, std::move(name), QStringLiteral("boardDarkSquareTexture"));
}

void AppState::setBoardSurroundColor(BoardSurroundColorOption option) {
    store_->setString(QStringLiteral("ui_boardSurroundColor"), rawValue(option));
    publish(boardSurroundColor_, option, QStringLiteral("boardSurroundColor"));
}

void AppState::migrateLegacyPGNColor(const QString& key, const ColorRole& role) {
    const auto text = store_->optString(key);
    if (!text) return;
    const auto colour = rgbaFromHex(*text);
    if (!colour) return;  // kept, tried again at the next start
    ThemeOverrides overrides = themeOverrides_;
    overrides.light[role] = *colour;
    setThemeOverrides(overrides);
    overrides.dark[role] = *colour;
    setThemeOverrides(overrides);
    store_->remove(key);
}

AppearanceMode AppState::effectiveAppearanceMode(SystemColorScheme scheme) const {
    if (appearanceMode_ != AppearanceMode::system) return appearanceMode_;
    return scheme == SystemColorScheme::dark ? AppearanceMode::dark : AppearanceMode::light;
}

std::shared_ptr<const ColorPalette> AppState::palette(SystemColorScheme scheme) const {
    const bool dark = effectiveAppearanceMode(scheme) == AppearanceMode::dark;
    CachedPalette& cached = paletteCache_[dark ? 1 : 0];
    if (!cached.palette || cached.revision != themeOverridesRevision_) {
        const ColorPalette& base = dark ? DefaultPalettes::dark() : DefaultPalettes::light();
        cached.palette = std::make_shared<const ColorPalette>(base.merging(dark ? themeOverrides_.dark : themeOverrides_.light));
        cached.revision = themeOverridesRevision_;
    }
    return cached.palette;
}

DisplayColor AppState::color(const ColorRole& role, SystemColorScheme scheme) const {
    const auto p = palette(scheme);
    const auto it = p->values.find(role);
    return DisplayColor{it == p->values.end() ? RGBAColor{0, 0, 0, 1} : it->second, DisplayColor::System::none};
}

DisplayColor AppState::boardSurroundPanelColor(SystemColorScheme scheme) const {
    if (auto fixed = fixedColor(boardSurroundColor_))
        return DisplayColor{*fixed, boardSurroundColor_ == BoardSurroundColorOption::white ? DisplayColor::System::white
                                                                                          : DisplayColor::System::none};
    return color(QStringLiteral("boardPanelBackground"), scheme);
}

DisplayColor AppState::boardSurroundLabelColor(SystemColorScheme scheme) const {
    const DisplayColor secondary{RGBAColor{60 / 255.0, 60 / 255.0, 67 / 255.0, 0.6}, DisplayColor::System::secondaryLabel};
    const DisplayColor softWhite{RGBAColor{1, 1, 1, 0.7}, DisplayColor::System::none};
    switch (boardSurroundColor_) {
    case BoardSurroundColorOption::charcoal: return softWhite;
    case BoardSurroundColorOption::appearance:
        return effectiveAppearanceMode(scheme) == AppearanceMode::dark ? softWhite : secondary;
    default: return secondary;
    }
}

AppearanceMode AppState::effectiveAppearanceMode() const {
    if (appearanceMode_ != AppearanceMode::system) return appearanceMode_;
    return effectiveAppearanceMode(SystemAppearance::shared().colorScheme());
}

void AppState::setOverride(const ColorRole& role, const RGBAColor& color, AppearanceMode mode) {
    if (mode == AppearanceMode::system) return;
    ThemeOverrides overrides = themeOverrides_;
    (mode == AppearanceMode::light ? overrides.light : overrides.dark)[role] = color;
    setThemeOverrides(std::move(overrides));
}

void AppState::resetOverrides(std::optional<AppearanceMode> mode) {
    if (mode == AppearanceMode::system) return;
    ThemeOverrides overrides = themeOverrides_;
    if (!mode || *mode == AppearanceMode::light) overrides.light.clear();
    if (!mode || *mode == AppearanceMode::dark) overrides.dark.clear();
    setThemeOverrides(std::move(overrides));
}

}  // namespace velmora
