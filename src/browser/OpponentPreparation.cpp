#include "browser/OpponentPreparation.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <map>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "browser/TextFolding.h"
#include "platform/Log.h"
#include "platform/VelmoraDirectory.h"

namespace velmora::OpponentPreparation {

QString displayName(const QString& name)
{
    QString t = name.trimmed();
    const QStringList parts = t.split(QLatin1Char(','));
    QStringList kept;
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty()) kept << p.trimmed();
    if (parts.size() == 2 && kept.size() == 2) t = kept[1] + QLatin1Char(' ') + kept[0];
    return t.simplified();
}

QString nameKey(const QString& name)
{
    const std::string folded = foldText(displayName(name).toStdString());
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(folded.data(), int32_t(folded.size())));
    QStringList pieces;
    std::string current;
    auto flush = [&] {
        if (!current.empty()) pieces << QString::fromStdString(current);
        current.clear();
    };
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
        const UChar32 c = u.char32At(i);
        if (u_isalnum(c) || u_getIntPropertyValue(c, UCHAR_GENERAL_CATEGORY_MASK) & U_GC_M_MASK) {
            icu::UnicodeString one(c);
            one.toUTF8String(current);
        } else {
            flush();
        }
    }
    flush();
    return pieces.join(QLatin1Char(' '));
}

QStringList candidates(const GameListRows& rows, const QString& ownerName)
{
    const QString owner = nameKey(ownerName);
    std::map<QString, QString> byKey;
    for (const auto& r : rows)
        for (const std::string* n : {&r.game().white, &r.game().black}) {
            const QString display = displayName(QString::fromStdString(*n));
            const QString key = nameKey(display);
            if (key.isEmpty() || key == owner) continue;
            byKey.emplace(key, display);
        }
    QStringList out;
    for (const auto& [k, v] : byKey) out << v;
    out.sort();
    return out;
}

std::vector<QVariantMap> loadHistory()
{
    std::vector<QVariantMap> out;
    const auto folder = AppFolders::velmoraDirectory(VelmoraDirectory::prepare, static_cast<QString*>(nullptr));
    if (!folder) return out;
    QFile f(QDir(*folder).filePath(QStringLiteral("preparation-history.json")));
    if (!f.exists()) return out;
    if (!f.open(QIODevice::ReadOnly)) {
        VLOG_ERROR(Log::Category::App, QStringLiteral("[OPPONENT PREP] Failed to load preparation history: ") + f.errorString());
        return out;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        VLOG_ERROR(Log::Category::App, QStringLiteral("[OPPONENT PREP] Failed to load preparation history: ") + error.errorString());
        return out;
    }
    for (const auto& v : doc.array())
        if (v.isObject()) out.push_back(v.toObject().toVariantMap());
    return out;
}

QSize preferredWindowSize(std::optional<QSize> screen)
{
    if (!screen) return QSize(1320, 900);
    const double w = screen->width(), h = screen->height();
    const int width = int(std::min(std::max(0.86 * w, 1320.0), 0.96 * w));
    const int height = int(std::min(std::max(0.86 * h, 900.0), 0.96 * h));
    return QSize(width, height);
}

}  // namespace velmora::OpponentPreparation
