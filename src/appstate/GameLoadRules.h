#pragma once
// The records of the game-load rules as the settings store keeps them: board-orientation rules,
// the ICCF reference rule and the rules platform's rules, bundles and seed manifests, with their
// JSON forms.
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

#include "appstate/JsonList.h"
#include "chess/Coding.h"
#include "chess/Uuid.h"

namespace velmora {

enum class NameMatchMode { exact, contains };
enum class BottomMode { matchedPlayer, matchedPlayerAtTop, forceWhite, forceBlack };
enum class RepertoireAutoLoadTarget {
    openingTree,
    openingBookByOwnerSide,
    openingBookSplitTreeByOwnerSide,
    openingBookWhite,
    openingBookBlack
};
enum class AnalysisPreferenceMapping { byBoardSide, byOwnerSide };
enum class FixedBottomColor { white, black };

struct PlayerOrientationRule {
    Uuid id = Uuid::random();
    bool enabled = true;
    QString playerName;
    NameMatchMode matchMode = NameMatchMode::exact;
    BottomMode bottomMode = BottomMode::matchedPlayer;
    std::optional<QString> notes;
    bool autoLoadRepertoireEnabled = false;
    RepertoireAutoLoadTarget repertoireAutoLoadTarget = RepertoireAutoLoadTarget::openingTree;
    bool analysisPreferencesEnabled = false;
    AnalysisPreferenceMapping analysisPreferenceMapping = AnalysisPreferenceMapping::byBoardSide;
    int multiPVWhite = 3;
    int centipawnFilterWhite = 100;
    int multiPVBlack = 3;
    int centipawnFilterBlack = 100;
    int multiPVOwner = 3;
    int centipawnFilterOwner = 100;
    int multiPVOpponent = 3;
    int centipawnFilterOpponent = 100;
    int priority = 0;
    Instant createdAt = instantNow();

    friend bool operator==(const PlayerOrientationRule&, const PlayerOrientationRule&) = default;
    JSON toJSON() const;
    static PlayerOrientationRule fromJSON(const JSON& j);  // throws DecodingError
};

struct ECOOrientationRule {
    Uuid id = Uuid::random();
    bool enabled = true;
    QString fromECO;
    QString toECO;
    FixedBottomColor bottomColor = FixedBottomColor::white;
    std::optional<QString> notes;
    int priority = 0;
    Instant createdAt = instantNow();

    friend bool operator==(const ECOOrientationRule&, const ECOOrientationRule&) = default;
    JSON toJSON() const;
    static ECOOrientationRule fromJSON(const JSON& j);  // throws DecodingError
};

// {"type": "player" | "ecoRange", "data": the rule}.
struct OrientationRule {
    std::variant<PlayerOrientationRule, ECOOrientationRule> rule;

    static OrientationRule player(PlayerOrientationRule r) { return {std::move(r)}; }
    static OrientationRule ecoRange(ECOOrientationRule r) { return {std::move(r)}; }
    const PlayerOrientationRule* asPlayer() const { return std::get_if<PlayerOrientationRule>(&rule); }
    const ECOOrientationRule* asECORange() const { return std::get_if<ECOOrientationRule>(&rule); }
    int priority() const;
    void setPriority(int priority);

    friend bool operator==(const OrientationRule&, const OrientationRule&) = default;
    JSON toJSON() const;
    static OrientationRule fromJSON(const JSON& j);  // throws DecodingError
};

struct ICCFReferenceRule {
    bool enabled = false;
    QString splitFolderPath;

    friend bool operator==(const ICCFReferenceRule&, const ICCFReferenceRule&) = default;
    JSON toJSON() const;
    static ICCFReferenceRule fromJSON(const JSON& j);  // throws DecodingError
};

struct RulesPlatformBundle {
    QString id;
    QString name;
    QString description;
    QStringList ruleIds;

    friend bool operator==(const RulesPlatformBundle&, const RulesPlatformBundle&) = default;
    JSON toJSON() const;
    static RulesPlatformBundle fromJSON(const JSON& j);  // throws DecodingError
};

// A rule of the rules platform. The settings touch only id, enabled and priority; every other
// member (conditions, actions, ...) is kept as it was read and written back unchanged.
struct RulesPlatformRule {
    QString id;
    bool enabled = true;
    int priority = 0;
    JSON raw = JSON::object();

    friend bool operator==(const RulesPlatformRule& a, const RulesPlatformRule& b) { return a.toJSON() == b.toJSON(); }
    JSON toJSON() const;
    // Needs the members schemaVersion, id, name, description, category, riskTier, scope (texts),
    // enabled, stopProcessing (Booleans), priority (integer) and appliesTo, conditions, actions,
    // explain, provenance, timestamps.
    static RulesPlatformRule fromJSON(const JSON& j);  // throws DecodingError
};

struct RulesPlatformSeedManifest {
    QString manifestVersion;
    QString schemaVersion;
    QString seedSetId;
    QString seedSetName;
    QString exportedAt;
    QString appVersion;
    std::vector<RulesPlatformBundle> bundles;
    std::vector<RulesPlatformRule> rules;

    static RulesPlatformSeedManifest fromJSON(const JSON& j);  // throws DecodingError
};

// Coded lists of the records above.
template <typename T>
JSON encodeList(const std::vector<T>& items) {
    JSON array = JSON::array();
    for (const T& item : items) array.push_back(item.toJSON());
    return array;
}

}  // namespace velmora
