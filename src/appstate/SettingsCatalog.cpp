#include "appstate/SettingsCatalog.h"

#include <QHash>

#include <array>

namespace velmora {
namespace {

using namespace setting_rules;

QVariant optionalDefault(std::nullopt_t) { return QVariant(); }

const std::array<SettingSpec, kSettingCount>& table() {
    static const std::array<SettingSpec, kSettingCount> specs{{
#define VELMORA_BOOL_SPEC(name, Name, key, def, load, change) \
    {Setting::name, QStringLiteral(#name), QStringLiteral(key), SettingKind::boolean, QVariant(bool(def)), load, change},
#define VELMORA_INT_SPEC(name, Name, key, def, load, change) \
    {Setting::name, QStringLiteral(#name), QStringLiteral(key), SettingKind::integer, QVariant(qint64(def)), load, change},
#define VELMORA_DOUBLE_SPEC(name, Name, key, def, load, change) \
    {Setting::name, QStringLiteral(#name), QStringLiteral(key), SettingKind::real, QVariant(double(def)), load, change},
#define VELMORA_TEXT_SPEC(name, Name, key, def, load, change) \
    {Setting::name, QStringLiteral(#name), QStringLiteral(key), SettingKind::text, QVariant(QString(def)), load, change},
#define VELMORA_OPTIONAL_TEXT_SPEC(name, Name, key, def, load, change)                                         \
    {Setting::name, QStringLiteral(#name), QStringLiteral(key), SettingKind::optionalText, optionalDefault(def), \
     load, change},
        VELMORA_BOOL_SETTINGS(VELMORA_BOOL_SPEC) VELMORA_INT_SETTINGS(VELMORA_INT_SPEC)
            VELMORA_DOUBLE_SETTINGS(VELMORA_DOUBLE_SPEC) VELMORA_TEXT_SETTINGS(VELMORA_TEXT_SPEC)
                VELMORA_OPTIONAL_TEXT_SETTINGS(VELMORA_OPTIONAL_TEXT_SPEC)
#undef VELMORA_BOOL_SPEC
#undef VELMORA_INT_SPEC
#undef VELMORA_DOUBLE_SPEC
#undef VELMORA_TEXT_SPEC
#undef VELMORA_OPTIONAL_TEXT_SPEC
    }};
    return specs;
}

}  // namespace

const SettingSpec& settingSpec(Setting setting) { return table()[static_cast<std::size_t>(setting)]; }

const SettingSpec* allSettingSpecs() { return table().data(); }

std::optional<Setting> settingForKey(const QString& key) {
    static const QHash<QString, Setting> byKey = [] {
        QHash<QString, Setting> h;
        for (const SettingSpec& s : table()) h.insert(s.key, s.setting);
        return h;
    }();
    if (auto it = byKey.constFind(key); it != byKey.constEnd()) return it.value();
    return std::nullopt;
}

}  // namespace velmora
