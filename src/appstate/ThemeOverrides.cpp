#include "appstate/ThemeOverrides.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <nlohmann/json.hpp>

#include "platform/ResourceBundleLocator.h"

#ifndef VELMORA_APPSTATE_DATA_DIR
#define VELMORA_APPSTATE_DATA_DIR ""
#endif

namespace velmora {
namespace {

using json = nlohmann::json;

json encodeMap(const std::map<ColorRole, RGBAColor>& map) {
    json array = json::array();
    for (const auto& [role, c] : map) {
        array.push_back(role.toStdString());
        array.push_back(json{{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}});
    }
    return array;
}

std::optional<std::map<ColorRole, RGBAColor>> decodeMap(const json& j) {
    if (!j.is_array() || j.size() % 2 != 0) return std::nullopt;
    std::map<ColorRole, RGBAColor> map;
    for (std::size_t i = 0; i < j.size(); i += 2) {
        const json& role = j[i];
        const json& colour = j[i + 1];
        if (!role.is_string() || !colour.is_object()) return std::nullopt;
        RGBAColor c;
        for (auto [name, field] : {std::pair{"r", &c.r}, std::pair{"g", &c.g}, std::pair{"b", &c.b}, std::pair{"a", &c.a}}) {
            auto it = colour.find(name);
            if (it == colour.end() || !it->is_number()) return std::nullopt;
            *field = it->get<double>();
        }
        map[QString::fromStdString(role.get<std::string>())] = c;
    }
    return map;
}

QMutex g_folderMutex;
QString g_texturesFolder;

}  // namespace

QByteArray ThemeOverrides::toJSON() const {
    const json j{{"light", encodeMap(light)}, {"dark", encodeMap(dark)}};
    return QByteArray::fromStdString(j.dump());
}

std::optional<ThemeOverrides> ThemeOverrides::fromJSON(const QByteArray& data) {
    const json j = json::parse(data.constBegin(), data.constEnd(), nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("light") || !j.contains("dark")) return std::nullopt;
    auto light = decodeMap(j["light"]);
    auto dark = decodeMap(j["dark"]);
    if (!light || !dark) return std::nullopt;
    return ThemeOverrides{std::move(*light), std::move(*dark)};
}

std::optional<RGBAColor> rgbaFromHex(const QString& hex) {
    static const QRegularExpression trim(QStringLiteral("^[^0-9A-Za-z]*(?:0[xX])?([0-9A-Fa-f]+)[^0-9A-Za-z]*$"));
    const auto m = trim.match(hex);
    if (!m.hasMatch()) return std::nullopt;
    const QString digits = m.captured(1);
    bool ok = false;
    const quint64 v = digits.toULongLong(&ok, 16);
    if (!ok) return std::nullopt;
    auto unit = [](quint64 x) { return static_cast<double>(x & 0xFF) / 255.0; };
    switch (digits.size()) {
    case 3: return RGBAColor{unit((v >> 8) * 17), unit(((v >> 4) & 15) * 17), unit((v & 15) * 17), 1};
    case 6: return RGBAColor{unit(v >> 16), unit(v >> 8), unit(v), 1};
    case 8: return RGBAColor{unit(v >> 16), unit(v >> 8), unit(v), unit(v >> 24)};
    default: return std::nullopt;
    }
}

namespace ThemeResources {

QString texturesFolder() {
    QMutexLocker lock(&g_folderMutex);
    if (!g_texturesFolder.isEmpty()) return g_texturesFolder;
    // The board's texture images and these lists read the same folder.
    const QString installed = ResourceBundleLocator::bundle() + QStringLiteral("/textures");
    if (QFileInfo(installed).isDir()) return installed;
    return QStringLiteral(VELMORA_APPSTATE_DATA_DIR "/textures");
}

void setTexturesFolderForTesting(const QString& folder) {
    QMutexLocker lock(&g_folderMutex);
    g_texturesFolder = folder;
}

QStringList sortedTextureNames(QStringList names) {
    names.removeDuplicates();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    auto display = [](const QString& name) { return name.mid(name.indexOf(QLatin1Char('_')) + 1); };
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const int c = collator.compare(display(a), display(b));
        if (c != 0) return c < 0;
        return a < b;
    });
    return names;
}

namespace {
QStringList textureNamesWithPrefix(const QString& prefix) {
    const QDir dir(texturesFolder());
    QStringList names;
    for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.svg")},
                                                   QDir::Files, QDir::Name)) {
        const QString name = info.completeBaseName();
        if (name.startsWith(prefix)) names.push_back(name);
    }
    return sortedTextureNames(names);
}
}  // namespace

QStringList listLightSquareTextureNames() { return textureNamesWithPrefix(QStringLiteral("light_")); }
QStringList listDarkSquareTextureNames() { return textureNamesWithPrefix(QStringLiteral("dark_")); }

std::optional<QString> squareTexturePath(const QString& name) {
    const QDir dir(texturesFolder());
    for (const char* ext : {".png", ".jpg", ".svg"}) {
        const QString path = dir.filePath(name + QLatin1String(ext));
        if (QFileInfo::exists(path)) return path;
    }
    return std::nullopt;
}

QString squareTextureKey(const QString& legacyBoardTextureName) {
    QString s = legacyBoardTextureName;
    if (s.endsWith(QLatin1String("-h"))) s.chop(2);
    static const QRegularExpression camel(QStringLiteral("([a-z0-9])([A-Z])"));
    static const QRegularExpression blanks(QStringLiteral("[\\s-]"));
    static const QRegularExpression nonWord(QStringLiteral("[^A-Za-z0-9_]+"));
    static const QRegularExpression repeated(QStringLiteral("_+"));
    s.replace(camel, QStringLiteral("\\1_\\2"));
    s.replace(blanks, QStringLiteral("_"));
    s.replace(nonWord, QStringLiteral("_"));
    s.replace(repeated, QStringLiteral("_"));
    while (s.startsWith(QLatin1Char('_'))) s.remove(0, 1);
    while (s.endsWith(QLatin1Char('_'))) s.chop(1);
    return s.toLower();
}

std::pair<std::optional<QString>, std::optional<QString>> defaultTexturePair(const QStringList& light,
                                                                              const QStringList& dark) {
    if (light.contains(QStringLiteral("light_Pale")) && dark.contains(QStringLiteral("dark_cinnamon")))
        return {QStringLiteral("light_Pale"), QStringLiteral("dark_cinnamon")};
    QStringList suffixes;
    for (const QString& name : light)
        if (name.startsWith(QLatin1String("light_"))) suffixes.push_back(name.mid(6));
    suffixes.removeDuplicates();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(suffixes.begin(), suffixes.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    for (const QString& s : suffixes)
        if (dark.contains(QStringLiteral("dark_") + s)) return {QStringLiteral("light_") + s, QStringLiteral("dark_") + s};
    std::optional<QString> l, d;
    if (!light.isEmpty()) l = light.front();
    if (!dark.isEmpty()) d = dark.front();
    return {l, d};
}

}  // namespace ThemeResources

}  // namespace velmora
