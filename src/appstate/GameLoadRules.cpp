#include "appstate/GameLoadRules.h"

namespace velmora {
namespace {

namespace jr = json_read;

constexpr const char* kMatchModes[] = {"exact", "contains"};
constexpr const char* kBottomModes[] = {"matchedPlayer", "matchedPlayerAtTop", "forceWhite", "forceBlack"};
constexpr const char* kAutoLoadTargets[] = {"openingTree", "openingBookByOwnerSide", "openingBookSplitTreeByOwnerSide",
                                            "openingBookWhite", "openingBookBlack"};
constexpr const char* kPreferenceMappings[] = {"byBoardSide", "byOwnerSide"};
constexpr const char* kBottomColors[] = {"white", "black"};

template <typename E, std::size_t N>
std::string name(E value, const char* const (&names)[N]) {
    return names[static_cast<std::size_t>(value)];
}

Uuid uuid(const JSON& j, const char* key) {
    const QString text = jr::string(j, key);
    auto id = Uuid::fromString(text.toStdString());
    if (!id) throw DecodingError(DecodingError::Kind::dataCorrupted, std::string("not a UUID: ") + key);
    return *id;
}

int smallInt(const JSON& j, const char* key) { return static_cast<int>(jr::integer(j, key)); }

}  // namespace

JSON PlayerOrientationRule::toJSON() const {
    JSON j = JSON::object();
    j["id"] = id.uuidString();
    j["enabled"] = enabled;
    j["playerName"] = playerName.toStdString();
    j["matchMode"] = name(matchMode, kMatchModes);
    j["bottomMode"] = name(bottomMode, kBottomModes);
    if (notes) j["notes"] = notes->toStdString();
    j["autoLoadRepertoireEnabled"] = autoLoadRepertoireEnabled;
    j["repertoireAutoLoadTarget"] = name(repertoireAutoLoadTarget, kAutoLoadTargets);
    j["analysisPreferencesEnabled"] = analysisPreferencesEnabled;
    j["analysisPreferenceMapping"] = name(analysisPreferenceMapping, kPreferenceMappings);
    j["multiPVWhite"] = multiPVWhite;
    j["centipawnFilterWhite"] = centipawnFilterWhite;
    j["multiPVBlack"] = multiPVBlack;
    j["centipawnFilterBlack"] = centipawnFilterBlack;
    j["multiPVOwner"] = multiPVOwner;
    j["centipawnFilterOwner"] = centipawnFilterOwner;
    j["multiPVOpponent"] = multiPVOpponent;
    j["centipawnFilterOpponent"] = centipawnFilterOpponent;
    j["priority"] = priority;
    j["createdAt"] = encodeInstant(createdAt, DateCoding::secondsSinceReferenceDate);
    return j;
}

PlayerOrientationRule PlayerOrientationRule::fromJSON(const JSON& j) {
    PlayerOrientationRule r;
    r.id = uuid(j, "id");
    r.enabled = jr::boolean(j, "enabled");
    r.playerName = jr::string(j, "playerName");
    r.matchMode = jr::enumeration<NameMatchMode>(j, "matchMode", kMatchModes);
    r.bottomMode = jr::enumeration<BottomMode>(j, "bottomMode", kBottomModes);
    r.notes = jr::optionalString(j, "notes");
    r.autoLoadRepertoireEnabled = jr::boolean(j, "autoLoadRepertoireEnabled");
    r.repertoireAutoLoadTarget = jr::enumeration<RepertoireAutoLoadTarget>(j, "repertoireAutoLoadTarget", kAutoLoadTargets);
    r.analysisPreferencesEnabled = jr::boolean(j, "analysisPreferencesEnabled");
    r.analysisPreferenceMapping =
        jr::enumeration<AnalysisPreferenceMapping>(j, "analysisPreferenceMapping", kPreferenceMappings);
    r.multiPVWhite = smallInt(j, "multiPVWhite");
    r.centipawnFilterWhite = smallInt(j, "centipawnFilterWhite");
    r.multiPVBlack = smallInt(j, "multiPVBlack");
    r.centipawnFilterBlack = smallInt(j, "centipawnFilterBlack");
    r.multiPVOwner = smallInt(j, "multiPVOwner");
    r.centipawnFilterOwner = smallInt(j, "centipawnFilterOwner");
    r.multiPVOpponent = smallInt(j, "multiPVOpponent");
    r.centipawnFilterOpponent = smallInt(j, "centipawnFilterOpponent");
    r.priority = smallInt(j, "priority");
    r.createdAt = decodeInstant(jr::member(j, "createdAt"), DateCoding::secondsSinceReferenceDate);
    return r;
}

JSON ECOOrientationRule::toJSON() const {
    JSON j = JSON::object();
    j["id"] = id.uuidString();
    j["enabled"] = enabled;
    j["fromECO"] = fromECO.toStdString();
    j["toECO"] = toECO.toStdString();
    j["bottomColor"] = name(bottomColor, kBottomColors);
    if (notes) j["notes"] = notes->toStdString();
    j["priority"] = priority;
    j["createdAt"] = encodeInstant(createdAt, DateCoding::secondsSinceReferenceDate);
    return j;
}

ECOOrientationRule ECOOrientationRule::fromJSON(const JSON& j) {
    ECOOrientationRule r;
    r.id = uuid(j, "id");
    r.enabled = jr::boolean(j, "enabled");
    r.fromECO = jr::string(j, "fromECO");
    r.toECO = jr::string(j, "toECO");
    r.bottomColor = jr::enumeration<FixedBottomColor>(j, "bottomColor", kBottomColors);
    r.notes = jr::optionalString(j, "notes");
    r.priority = smallInt(j, "priority");
    r.createdAt = decodeInstant(jr::member(j, "createdAt"), DateCoding::secondsSinceReferenceDate);
    return r;
}

int OrientationRule::priority() const {
    return std::visit([](const auto& r) { return r.priority; }, rule);
}

void OrientationRule::setPriority(int priority) {
    std::visit([priority](auto& r) { r.priority = priority; }, rule);
}

JSON OrientationRule::toJSON() const {
    if (const auto* p = asPlayer()) return JSON{{"type", "player"}, {"data", p->toJSON()}};
    return JSON{{"type", "ecoRange"}, {"data", asECORange()->toJSON()}};
}

OrientationRule OrientationRule::fromJSON(const JSON& j) {
    const QString type = jr::string(j, "type");
    const JSON& data = jr::member(j, "data");
    if (type == QLatin1String("player")) return player(PlayerOrientationRule::fromJSON(data));
    if (type == QLatin1String("ecoRange")) return ecoRange(ECOOrientationRule::fromJSON(data));
    throw DecodingError(DecodingError::Kind::dataCorrupted, "unknown orientation rule type");
}

JSON ICCFReferenceRule::toJSON() const {
    return JSON{{"enabled", enabled}, {"splitFolderPath", splitFolderPath.toStdString()}};
}

ICCFReferenceRule ICCFReferenceRule::fromJSON(const JSON& j) {
    return {jr::boolean(j, "enabled"), jr::string(j, "splitFolderPath")};
}

JSON RulesPlatformBundle::toJSON() const {
    JSON ids = JSON::array();
    for (const QString& id : ruleIds) ids.push_back(id.toStdString());
    return JSON{{"id", id.toStdString()},
                {"name", name.toStdString()},
                {"description", description.toStdString()},
                {"ruleIds", ids}};
}

RulesPlatformBundle RulesPlatformBundle::fromJSON(const JSON& j) {
    return {jr::string(j, "id"), jr::string(j, "name"), jr::string(j, "description"), jr::stringList(j, "ruleIds")};
}

JSON RulesPlatformRule::toJSON() const {
    JSON j = raw.is_object() ? raw : JSON::object();
    j["id"] = id.toStdString();
    j["enabled"] = enabled;
    j["priority"] = priority;
    return j;
}

RulesPlatformRule RulesPlatformRule::fromJSON(const JSON& j) {
    for (const char* key : {"schemaVersion", "name", "description", "category", "riskTier", "scope"}) jr::string(j, key);
    jr::boolean(j, "stopProcessing");
    for (const char* key : {"appliesTo", "conditions", "actions", "explain", "provenance", "timestamps"}) jr::member(j, key);
    RulesPlatformRule r;
    r.id = jr::string(j, "id");
    r.enabled = jr::boolean(j, "enabled");
    r.priority = smallInt(j, "priority");
    r.raw = j;
    return r;
}

RulesPlatformSeedManifest RulesPlatformSeedManifest::fromJSON(const JSON& j) {
    RulesPlatformSeedManifest m;
    m.manifestVersion = jr::string(j, "manifestVersion");
    m.schemaVersion = jr::string(j, "schemaVersion");
    m.seedSetId = jr::string(j, "seedSetId");
    m.seedSetName = jr::string(j, "seedSetName");
    m.exportedAt = jr::string(j, "exportedAt");
    m.appVersion = jr::string(j, "appVersion");
    const JSON& bundles = jr::member(j, "bundles");
    const JSON& rules = jr::member(j, "rules");
    if (!bundles.is_array() || !rules.is_array())
        throw DecodingError(DecodingError::Kind::typeMismatch, "expected arrays of bundles and rules");
    for (const JSON& b : bundles) m.bundles.push_back(RulesPlatformBundle::fromJSON(b));
    for (const JSON& r : rules) m.rules.push_back(RulesPlatformRule::fromJSON(r));
    return m;
}

}  // namespace velmora
