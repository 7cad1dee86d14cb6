#include "appstate/AppStateTypes.h"

#include <algorithm>

#include "platform/ResourceBundleLocator.h"

namespace velmora {
namespace {

template <typename E, std::size_t N>
std::optional<E> fromRaw(const QString& raw, const std::array<E, N>& all) {
    for (E e : all)
        if (rawValue(e) == raw) return e;
    return std::nullopt;
}

constexpr std::array<PieceSetName, kPieceSetCount> kAllPieceSets{
    PieceSetName::tepoztlan,       PieceSetName::cuernavaca,    PieceSetName::jiutepec,
    PieceSetName::sashite,         PieceSetName::wooden,        PieceSetName::woodenInlay,
    PieceSetName::lighterWoodenInlay, PieceSetName::classicWood, PieceSetName::paleInlay,
    PieceSetName::ebonyInlay,      PieceSetName::lightEbonyInlay, PieceSetName::outlinedInlay,
    PieceSetName::outlinedWooden,  PieceSetName::brownWood,     PieceSetName::cyberpunk,
    PieceSetName::ivoryOnyx,       PieceSetName::carvedWood,    PieceSetName::carvedBlackWhite};

}  // namespace

QString rawValue(BoardDisplayMode mode) {
    return mode == BoardDisplayMode::active ? QStringLiteral("active") : QStringLiteral("scratch");
}
std::optional<BoardDisplayMode> boardDisplayModeFromRaw(const QString& raw) { return fromRaw(raw, kAllBoardDisplayModes); }

AppStateError::AppStateError(Kind kind) : std::runtime_error(""), kind_(kind) {}

QString AppStateError::errorDescription() const {
    return kind_ == Kind::noWorkingDatabase ? QStringLiteral("No working database is currently selected")
                                            : QStringLiteral("No active game is currently loaded");
}

QString rawValue(AppearanceMode mode) {
    switch (mode) {
    case AppearanceMode::system: return QStringLiteral("system");
    case AppearanceMode::light: return QStringLiteral("light");
    case AppearanceMode::dark: return QStringLiteral("dark");
    }
    return {};
}
std::optional<AppearanceMode> appearanceModeFromRaw(const QString& raw) {
    return fromRaw(raw, std::array{AppearanceMode::system, AppearanceMode::light, AppearanceMode::dark});
}

QString rawValue(PieceStyleVariant style) {
    switch (style) {
    case PieceStyleVariant::plain: return QStringLiteral("plain");
    case PieceStyleVariant::outline: return QStringLiteral("outline");
    case PieceStyleVariant::shadow: return QStringLiteral("shadow");
    }
    return {};
}
std::optional<PieceStyleVariant> pieceStyleFromRaw(const QString& raw) {
    return fromRaw(raw, std::array{PieceStyleVariant::plain, PieceStyleVariant::outline, PieceStyleVariant::shadow});
}

QString rawValue(BoardSurroundColorOption option) {
    switch (option) {
    case BoardSurroundColorOption::appearance: return QStringLiteral("appearance");
    case BoardSurroundColorOption::white: return QStringLiteral("white");
    case BoardSurroundColorOption::lightGray: return QStringLiteral("lightGray");
    case BoardSurroundColorOption::slate: return QStringLiteral("slate");
    case BoardSurroundColorOption::charcoal: return QStringLiteral("charcoal");
    }
    return {};
}
std::optional<BoardSurroundColorOption> boardSurroundColorFromRaw(const QString& raw) {
    return fromRaw(raw, kAllBoardSurroundColorOptions);
}

std::optional<RGBAColor> fixedColor(BoardSurroundColorOption option) {
    switch (option) {
    case BoardSurroundColorOption::appearance: return std::nullopt;
    case BoardSurroundColorOption::white: return RGBAColor{1, 1, 1, 1};
    case BoardSurroundColorOption::lightGray: return RGBAColor{0.92, 0.93, 0.96, 1};
    case BoardSurroundColorOption::slate: return RGBAColor{0.78, 0.82, 0.90, 1};
    case BoardSurroundColorOption::charcoal: return RGBAColor{0.25, 0.27, 0.32, 1};
    }
    return std::nullopt;
}

QString rawValue(PieceSetName set) {
    static const std::array<const char*, kPieceSetCount> names{
        "tepoztlan",  "cuernavaca",      "jiutepec",      "sashite",       "wooden",    "woodenInlay",
        "lighterWoodenInlay", "classicWood", "paleInlay", "ebonyInlay",    "lightEbonyInlay", "outlinedInlay",
        "outlinedWooden", "brownWood",   "cyberpunk",     "ivoryOnyx",     "carvedWood", "carvedBlackWhite"};
    return QString::fromLatin1(names[static_cast<std::size_t>(set)]);
}
std::optional<PieceSetName> pieceSetFromRaw(const QString& raw) { return fromRaw(raw, kAllPieceSets); }

QString rawValue(AssetDistributionMode mode) {
    return mode == AssetDistributionMode::commercial ? QStringLiteral("commercial") : QStringLiteral("standard");
}

AssetDistributionMode AssetComplianceGate::currentDistributionMode() {
    return qEnvironmentVariable("VELMORA_COMMERCIAL_RELEASE") == QLatin1String("1") ? AssetDistributionMode::commercial
                                                                                   : AssetDistributionMode::standard;
}

QString settingsTabTitle(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::game: return QStringLiteral("Game & PGN");
    case SettingsTab::board: return QStringLiteral("Board");
    case SettingsTab::appearance: return QStringLiteral("Appearance");
    case SettingsTab::folders: return QStringLiteral("Folders");
    case SettingsTab::video: return QStringLiteral("Video");
    case SettingsTab::ai: return QStringLiteral("AI");
    case SettingsTab::voice: return QStringLiteral("Voice");
    case SettingsTab::engines: return QStringLiteral("Engines");
    case SettingsTab::openingFilters: return QStringLiteral("Openings");
    case SettingsTab::analysis: return QStringLiteral("Analysis");
    case SettingsTab::rules: return QStringLiteral("Rules");
    case SettingsTab::database: return QStringLiteral("Database");
    case SettingsTab::integrations: return QStringLiteral("Integrations");
    case SettingsTab::autofill: return QStringLiteral("Autofill");
    }
    return {};
}

namespace PieceSets {

std::array<PieceSetName, kPieceSetCount> selectable() { return kAllPieceSets; }

// Every set ships cleared for both distribution modes.
std::vector<PieceSetName> selectable(AssetDistributionMode) { return {kAllPieceSets.begin(), kAllPieceSets.end()}; }

PieceSetName defaultSet(AssetDistributionMode mode) {
    const auto sets = selectable(mode);
    for (PieceSetName preferred : {PieceSetName::cuernavaca, PieceSetName::wooden})
        if (std::find(sets.begin(), sets.end(), preferred) != sets.end()) return preferred;
    return sets.empty() ? PieceSetName::cuernavaca : sets.front();
}

QString displayName(PieceSetName set) {
    switch (set) {
    case PieceSetName::tepoztlan: return QStringLiteral("Tepoztlan");
    case PieceSetName::cuernavaca: return QStringLiteral("Cuernavaca");
    case PieceSetName::jiutepec: return QStringLiteral("Jiutepec");
    case PieceSetName::sashite: return QStringLiteral("Sashit\u00e9");
    case PieceSetName::wooden: return QStringLiteral("Wooden");
    case PieceSetName::woodenInlay: return QStringLiteral("Wooden Inlay");
    case PieceSetName::lighterWoodenInlay: return QStringLiteral("Lighter Wooden Inlay");
    case PieceSetName::classicWood: return QStringLiteral("Classic Wood pieces");
    case PieceSetName::paleInlay: return QStringLiteral("Pale Inlay");
    case PieceSetName::ebonyInlay: return QStringLiteral("Ebony Inlay");
    case PieceSetName::lightEbonyInlay: return QStringLiteral("Light Ebony Inlay");
    case PieceSetName::outlinedInlay: return QStringLiteral("Outlined Inlay");
    case PieceSetName::outlinedWooden: return QStringLiteral("Outlined Wooden");
    case PieceSetName::brownWood: return QStringLiteral("Brown Wood");
    case PieceSetName::cyberpunk: return QStringLiteral("Cyberpunk");
    case PieceSetName::ivoryOnyx: return QStringLiteral("Ivory & Onyx");
    case PieceSetName::carvedWood: return QStringLiteral("Carved Wood");
    case PieceSetName::carvedBlackWhite: return QStringLiteral("Carved Black & White");
    }
    return {};
}

QString themeDirectoryName(PieceSetName set) {
    return set == PieceSetName::brownWood ? QStringLiteral("brown wood") : rawValue(set);
}

PieceSetName defaultSet() {
    const auto sets = selectable();
    for (PieceSetName preferred : {PieceSetName::cuernavaca, PieceSetName::wooden})
        for (PieceSetName s : sets)
            if (s == preferred) return s;
    return sets.front();
}

double renderScaleMultiplier(PieceSetName set, PieceType piece) {
    switch (set) {
    case PieceSetName::carvedWood:
    case PieceSetName::carvedBlackWhite:
        if (piece == PieceType::pawn) return 0.98;
        if (piece == PieceType::rook) return 0.95;
        return 1.0;
    case PieceSetName::brownWood:
        switch (piece) {
        case PieceType::pawn: return 1.325;
        case PieceType::rook: return 1.22;
        case PieceType::knight: return 1.22;
        case PieceType::bishop: return 1.15;
        case PieceType::queen: return 1.12;
        case PieceType::king: return 1.02;
        }
        return 1.0;
    case PieceSetName::ivoryOnyx: return piece == PieceType::pawn ? 1.25 : 1.15;
    default: return 1.0;
    }
}

QString artworkFolder(PieceSetName) {
    // Only one set of artwork ships (data/pieces); every named set is drawn with it.
    return QStringLiteral("chessnut");
}

std::optional<QString> artworkPath(PieceSetName set, ChessColor color, PieceType piece) {
    // The chessnut files are named "wK.svg" ... "bP.svg".
    QString name;
    name += QLatin1Char(color == ChessColor::white ? 'w' : 'b');
    name += QLatin1Char(upperPieceLetter(piece));
    return ResourceBundleLocator::url(name, QStringLiteral("svg"), QStringLiteral("pieces/") + artworkFolder(set));
}

}  // namespace PieceSets

QString rawValue(StartupDatabasePolicy policy) {
    switch (policy) {
    case StartupDatabasePolicy::lastOpened: return QStringLiteral("lastOpened");
    case StartupDatabasePolicy::diVivov: return QStringLiteral("diVivov");
    case StartupDatabasePolicy::emptyPGN: return QStringLiteral("emptyPGN");
    }
    return {};
}
std::optional<StartupDatabasePolicy> startupDatabasePolicyFromRaw(const QString& raw) {
    return fromRaw(raw, std::array{StartupDatabasePolicy::lastOpened, StartupDatabasePolicy::diVivov,
                                   StartupDatabasePolicy::emptyPGN});
}

QString rawValue(NarrationCommentLevel level) {
    switch (level) {
    case NarrationCommentLevel::beginner: return QStringLiteral("beginner");
    case NarrationCommentLevel::club: return QStringLiteral("club");
    case NarrationCommentLevel::tournament: return QStringLiteral("tournament");
    case NarrationCommentLevel::advanced: return QStringLiteral("advanced");
    }
    return {};
}
std::optional<NarrationCommentLevel> narrationCommentLevelFromRaw(const QString& raw) {
    return fromRaw(raw, std::array{NarrationCommentLevel::beginner, NarrationCommentLevel::club,
                                   NarrationCommentLevel::tournament, NarrationCommentLevel::advanced});
}

QString rawValue(AnalysisAIPostCommentMode mode) {
    switch (mode) {
    case AnalysisAIPostCommentMode::none: return QStringLiteral("none");
    case AnalysisAIPostCommentMode::errors: return QStringLiteral("errors");
    case AnalysisAIPostCommentMode::narration: return QStringLiteral("narration");
    }
    return {};
}
std::optional<AnalysisAIPostCommentMode> analysisAIPostCommentModeFromRaw(const QString& raw) {
    return fromRaw(raw, std::array{AnalysisAIPostCommentMode::none, AnalysisAIPostCommentMode::errors,
                                   AnalysisAIPostCommentMode::narration});
}

}  // namespace velmora
