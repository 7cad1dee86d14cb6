// The owner's name, board-orientation rules (with the legacy migration and the seeded owner
// rule), the ICCF reference rule and the rules platform's rules and bundles.
#include <QCollator>

#include <map>

#include "appstate/AppStateInternal.h"

namespace velmora {
namespace {
const QString kOrientationRulesKey = QStringLiteral("db_orientationRules_v1");
const QString kLegacyOrientationRulesKey = QStringLiteral("db_playerOrientationRules_v1");
const QString kBundlesKey = QStringLiteral("rules_platform_bundles_v1");
const QString kRulesKey = QStringLiteral("rules_platform_rules_v1");
const QString kICCFKey = QStringLiteral("rules_iccf_reference_v1");
}  // namespace

void AppState::loadRulesSettings() {
    const QString autoKey = QStringLiteral("db_autoOrientationEnabled");
    const bool hadAutoOrientationToggle = store_->contains(autoKey);
    const bool hadOrientationRules = store_->contains(kOrientationRulesKey);
    const bool hadLegacyOrientationRules = store_->contains(kLegacyOrientationRulesKey);
    if (auto enabled = store_->optBool(autoKey)) setAutoOrientationEnabled(*enabled);

    if (auto data = store_->optData(kICCFKey))
        if (auto parsed = json_read::parse(*data)) {
            try {
                setIccfReferenceRule(ICCFReferenceRule::fromJSON(*parsed));
            } catch (const std::exception&) {
                // an unreadable rule is ignored; the default stays
            }
        }

    auto owner = store_->optString(QStringLiteral("rules_ownerName"));
    if (!owner) owner = store_->optString(QStringLiteral("rules_myPlayerName"));
    if (owner) setOwnerName(*owner);

    // Orientation rules, or the older player-only rules moved into them.
    bool undecodable = false;
    auto rules = readStoredList<OrientationRule>(kOrientationRulesKey, QStringLiteral("orientation rules"),
                                                 &OrientationRule::fromJSON, &undecodable);
    if (rules) {
        setOrientationRules(std::move(*rules));
    } else if (!undecodable && !hadOrientationRules && hadLegacyOrientationRules) {
        if (auto data = store_->optData(kLegacyOrientationRulesKey))
            if (auto parsed = json_read::parse(*data); parsed && parsed->is_array()) {
                // Element by element: a bad rule is skipped, the others move; the legacy list
                // itself stays where it is.
                std::vector<OrientationRule> migrated;
                int position = 0;
                for (const JSON& element : *parsed) {
                    try {
                        PlayerOrientationRule rule = PlayerOrientationRule::fromJSON(element);
                        rule.priority = position;
                        migrated.push_back(OrientationRule::player(std::move(rule)));
                    } catch (const std::exception&) {
                    }
                    ++position;
                }
                if (!migrated.empty()) {
                    const auto count = migrated.size();
                    setOrientationRules(std::move(migrated));
                    VLOG_DEBUG(Log::Category::App,
                               QStringLiteral("Migrated legacy playerOrientationRules_v1 to orientationRules_v1 (count=%1)")
                                   .arg(count));
                }
            }
    }
    seedOrientationDefaultsIfNeeded(hadAutoOrientationToggle, hadOrientationRules, hadLegacyOrientationRules);

    loadAssigned(Setting::rulesPlatformSeedSetID);
    if (auto bundles = readStoredList<RulesPlatformBundle>(kBundlesKey, QStringLiteral("rules platform bundles"),
                                                           &RulesPlatformBundle::fromJSON))
        setRulesPlatformBundles(std::move(*bundles));
    if (auto platformRules = readStoredList<RulesPlatformRule>(kRulesKey, QStringLiteral("rules platform rules"),
                                                                &RulesPlatformRule::fromJSON))
        setRulesPlatformRules(std::move(*platformRules));
}

void AppState::seedOrientationDefaultsIfNeeded(bool hadAutoOrientationToggle, bool hadOrientationRules,
                                               bool hadLegacyOrientationRules) {
    if (hadOrientationRules || hadLegacyOrientationRules) return;
    if (!orientationRules_.empty()) return;
    if (!hadAutoOrientationToggle) setAutoOrientationEnabled(false);
    setOrientationRules({makeSeededOwnerOrientationRule(ownerName(), 0)});
    VLOG_DEBUG(Log::Category::App, "Seeded default auto-orient owner rule for fresh install/profile");
}

OrientationRule AppState::makeSeededOwnerOrientationRule(const QString& owner, int priority) const {
    PlayerOrientationRule r;
    r.id = Uuid::random();
    r.enabled = true;
    r.playerName = owner;
    r.matchMode = NameMatchMode::exact;
    r.bottomMode = BottomMode::matchedPlayer;
    r.notes = QStringLiteral("Seeded default: uses Owner's name");
    r.autoLoadRepertoireEnabled = true;
    r.repertoireAutoLoadTarget = RepertoireAutoLoadTarget::openingBookSplitTreeByOwnerSide;
    r.analysisPreferencesEnabled = true;
    r.analysisPreferenceMapping = AnalysisPreferenceMapping::byOwnerSide;
    r.multiPVWhite = r.multiPVOwner = multiPVValueWhite();
    r.centipawnFilterWhite = r.centipawnFilterOwner = centipawnFilterWhite();
    r.multiPVBlack = r.multiPVOpponent = multiPVValueBlack();
    r.centipawnFilterBlack = r.centipawnFilterOpponent = centipawnFilterBlack();
    r.priority = priority;
    r.createdAt = instantNow();
    return OrientationRule::player(std::move(r));
}

void AppState::setIccfReferenceRule(ICCFReferenceRule rule) {
    writeJSON(kICCFKey, rule.toJSON());
    publish(iccfReferenceRule_, std::move(rule), QStringLiteral("iccfReferenceRule"));
}

void AppState::setOrientationRules(std::vector<OrientationRule> rules) {
    writeJSON(kOrientationRulesKey, encodeList(rules));
    publish(orientationRules_, std::move(rules), QStringLiteral("orientationRules"));
}

void AppState::setRulesPlatformBundles(std::vector<RulesPlatformBundle> bundles) {
    writeJSON(kBundlesKey, encodeList(bundles));
    publish(rulesPlatformBundles_, std::move(bundles), QStringLiteral("rulesPlatformBundles"));
}

void AppState::setRulesPlatformRules(std::vector<RulesPlatformRule> rules) {
    writeJSON(kRulesKey, encodeList(rules));
    publish(rulesPlatformRules_, std::move(rules), QStringLiteral("rulesPlatformRules"));
}

void AppState::installRulesPlatformSeedManifest(const RulesPlatformSeedManifest& manifest) {
    setRulesPlatformSeedSetID(manifest.seedSetId);

    std::map<QString, RulesPlatformRule> rules;
    for (const auto& r : rulesPlatformRules_) rules.emplace(r.id, r);
    for (const auto& r : manifest.rules) rules.insert_or_assign(r.id, r);
    std::vector<RulesPlatformRule> mergedRules;
    for (auto& [id, r] : rules) mergedRules.push_back(std::move(r));
    std::stable_sort(mergedRules.begin(), mergedRules.end(), [](const RulesPlatformRule& a, const RulesPlatformRule& b) {
        if (a.priority != b.priority) return a.priority < b.priority;
        return a.id < b.id;
    });
    setRulesPlatformRules(std::move(mergedRules));

    std::map<QString, RulesPlatformBundle> bundles;
    for (const auto& b : rulesPlatformBundles_) bundles.emplace(b.id, b);
    for (const auto& b : manifest.bundles) bundles.insert_or_assign(b.id, b);
    std::vector<RulesPlatformBundle> mergedBundles;
    for (auto& [id, b] : bundles) mergedBundles.push_back(std::move(b));
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(mergedBundles.begin(), mergedBundles.end(), [&](const RulesPlatformBundle& a, const RulesPlatformBundle& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    setRulesPlatformBundles(std::move(mergedBundles));
}

namespace {
const RulesPlatformBundle* findBundle(const std::vector<RulesPlatformBundle>& bundles, const QString& id) {
    for (const auto& b : bundles)
        if (b.id == id) return &b;
    return nullptr;
}
bool ruleEnabled(const std::vector<RulesPlatformRule>& rules, const QString& id) {
    for (const auto& r : rules)
        if (r.id == id) return r.enabled;
    return false;
}
}  // namespace

int AppState::rulesPlatformEnabledRuleCount(const QString& bundleID) const {
    const auto* bundle = findBundle(rulesPlatformBundles_, bundleID);
    if (!bundle) return 0;
    int count = 0;
    for (const QString& id : bundle->ruleIds)
        if (ruleEnabled(rulesPlatformRules_, id)) ++count;
    return count;
}

bool AppState::isRulesPlatformBundleFullyEnabled(const QString& bundleID) const {
    const auto* bundle = findBundle(rulesPlatformBundles_, bundleID);
    if (!bundle || bundle->ruleIds.isEmpty()) return false;
    for (const QString& id : bundle->ruleIds)
        if (!ruleEnabled(rulesPlatformRules_, id)) return false;
    return true;
}

void AppState::setRulesPlatformBundleEnabled(const QString& bundleID, bool enabled) {
    const auto* bundle = findBundle(rulesPlatformBundles_, bundleID);
    if (!bundle || bundle->ruleIds.isEmpty()) return;
    auto rules = rulesPlatformRules_;
    for (auto& r : rules)
        if (bundle->ruleIds.contains(r.id)) r.enabled = enabled;
    setRulesPlatformRules(std::move(rules));
}

void AppState::setAllRulesPlatformRulesEnabled(bool enabled) {
    if (rulesPlatformRules_.empty()) return;
    auto rules = rulesPlatformRules_;
    for (auto& r : rules) r.enabled = enabled;
    setRulesPlatformRules(std::move(rules));
}

}  // namespace velmora
