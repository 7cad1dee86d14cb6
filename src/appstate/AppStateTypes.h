#pragma once
// The small value types of the application state: display mode, routing errors, appearance
// choices, piece sets, start-up policy and the other enumerations stored by their raw texts.
#include <QString>

#include <array>
#include <optional>
#include <stdexcept>
#include <vector>

#include "chess/ChessTypes.h"
#include "chess/Uuid.h"
#include "game/GameHosts.h"
#include "platform/ServiceStandIns.h"

namespace velmora {

// Uuids in Qt's hashed containers.
inline size_t qHash(const Uuid& id, size_t seed = 0) noexcept { return std::hash<Uuid>()(id) ^ seed; }

// BoardDisplayMode (active, scratch) is the game model's; here its raw texts.
inline constexpr std::array<BoardDisplayMode, 2> kAllBoardDisplayModes{BoardDisplayMode::active, BoardDisplayMode::scratch};
QString rawValue(BoardDisplayMode mode);
std::optional<BoardDisplayMode> boardDisplayModeFromRaw(const QString& raw);

// Errors of the game routing.
class AppStateError : public std::runtime_error {
public:
    enum class Kind { noWorkingDatabase, noActiveGame };
    explicit AppStateError(Kind kind);
    Kind kind() const { return kind_; }
    // "No working database is currently selected", "No active game is currently loaded".
    QString errorDescription() const;

private:
    Kind kind_;
};

enum class AppearanceMode { system, light, dark };
QString rawValue(AppearanceMode mode);
std::optional<AppearanceMode> appearanceModeFromRaw(const QString& raw);

enum class PieceStyleVariant { plain, outline, shadow };
QString rawValue(PieceStyleVariant style);
std::optional<PieceStyleVariant> pieceStyleFromRaw(const QString& raw);

// An sRGB colour with components from 0 to 1.
struct RGBAColor {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;
    friend bool operator==(const RGBAColor&, const RGBAColor&) = default;
};

// A colour as a view draws it: sRGB with opacity, or one of the desktop's own colours (the ui
// layer takes those from the palette; `rgba` then holds a stand-in).
struct DisplayColor {
    enum class System { none, white, secondaryLabel };
    RGBAColor rgba;
    System system = System::none;
    friend bool operator==(const DisplayColor&, const DisplayColor&) = default;
};

// The colour drawn around the board.
enum class BoardSurroundColorOption { appearance, white, lightGray, slate, charcoal };
inline constexpr std::array<BoardSurroundColorOption, 5> kAllBoardSurroundColorOptions{
    BoardSurroundColorOption::appearance, BoardSurroundColorOption::white, BoardSurroundColorOption::lightGray,
    BoardSurroundColorOption::slate, BoardSurroundColorOption::charcoal};
QString rawValue(BoardSurroundColorOption option);
std::optional<BoardSurroundColorOption> boardSurroundColorFromRaw(const QString& raw);
// None for `appearance`: the surround follows the current appearance.
std::optional<RGBAColor> fixedColor(BoardSurroundColorOption option);

// The piece sets a user can choose; each raw name is the case's own name.
enum class PieceSetName {
    tepoztlan,
    cuernavaca,
    jiutepec,
    sashite,
    wooden,
    woodenInlay,
    lighterWoodenInlay,
    classicWood,
    paleInlay,
    ebonyInlay,
    lightEbonyInlay,
    outlinedInlay,
    outlinedWooden,
    brownWood,
    cyberpunk,
    ivoryOnyx,
    carvedWood,
    carvedBlackWhite
};
inline constexpr int kPieceSetCount = 18;

// Whether this run is a commercial distribution, which may offer only the piece sets cleared for it.
enum class AssetDistributionMode { standard, commercial };
QString rawValue(AssetDistributionMode mode);
namespace AssetComplianceGate {
// Commercial exactly when VELMORA_COMMERCIAL_RELEASE is "1", read at every call; any thread.
AssetDistributionMode currentDistributionMode();
}  // namespace AssetComplianceGate
QString rawValue(PieceSetName set);
std::optional<PieceSetName> pieceSetFromRaw(const QString& raw);
namespace PieceSets {
// Every set, in declaration order.
std::array<PieceSetName, kPieceSetCount> selectable();
// cuernavaca when selectable, else wooden, else the first selectable set.
PieceSetName defaultSet();
// The sets cleared for a distribution mode, in declaration order (every set, in both modes), and
// the default among them (cuernavaca, else wooden, else the first; cuernavaca when none).
std::vector<PieceSetName> selectable(AssetDistributionMode mode);
PieceSetName defaultSet(AssetDistributionMode mode);
// The picker's name ("Ivory & Onyx") and the resource folder ("brown wood" for brownWood).
QString displayName(PieceSetName set);
QString themeDirectoryName(PieceSetName set);
// The factor by which a piece image of the set is scaled for a piece kind.
double renderScaleMultiplier(PieceSetName set, PieceType piece);
// The shipped artwork a set is drawn with (a folder under the shipped piece sets). Sets whose
// artwork cannot be shipped are drawn with a shipped one.
QString artworkFolder(PieceSetName set);
// The image file of one piece of the set (a shipped SVG), if it can be found.
std::optional<QString> artworkPath(PieceSetName set, ChessColor color, PieceType piece);
}  // namespace PieceSets

// The board theme; one exists.
enum class ChessTheme { classic };

// The settings window's page titles ("Game & PGN", "Board", ...).
QString settingsTabTitle(SettingsTab tab);

// Which database opens at start-up.
enum class StartupDatabasePolicy { lastOpened, diVivov, emptyPGN };
QString rawValue(StartupDatabasePolicy policy);
std::optional<StartupDatabasePolicy> startupDatabasePolicyFromRaw(const QString& raw);

// How much a narrated video explains.
enum class NarrationCommentLevel { beginner, club, tournament, advanced };
QString rawValue(NarrationCommentLevel level);
std::optional<NarrationCommentLevel> narrationCommentLevelFromRaw(const QString& raw);

// Which AI comments the batch game analysis adds after a run.
enum class AnalysisAIPostCommentMode { none, errors, narration };
QString rawValue(AnalysisAIPostCommentMode mode);
std::optional<AnalysisAIPostCommentMode> analysisAIPostCommentModeFromRaw(const QString& raw);

}  // namespace velmora
