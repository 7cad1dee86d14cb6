#include "browser/DatabaseCommand.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include "model/MotifInstance.h"
#include "chess/PGNDate.h"

namespace velmora::DatabaseCommand {

namespace {

bool isText(const QVariant& v) { return v.typeId() == QMetaType::QString; }

bool isInteger(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort: return true;
    default: return false;
    }
}

std::optional<std::vector<std::string>> nameList(const QVariant& v)
{
    if (v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QStringList) return std::nullopt;
    std::vector<std::string> out;
    for (const QVariant& item : v.toList()) {
        if (!isText(item)) continue;
        const QString t = item.toString().trimmed();
        if (!t.isEmpty()) out.push_back(t.toStdString());
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<QStringList> textList(const QVariant& v)
{
    if (v.typeId() == QMetaType::QStringList) return v.toStringList();
    if (v.typeId() != QMetaType::QVariantList) return std::nullopt;
    QStringList out;
    for (const QVariant& item : v.toList()) {
        if (!isText(item)) return std::nullopt;
        out << item.toString();
    }
    return out;
}

Instant utcMidnight(const QDate& d) { return makeUTCDate(d.year(), d.month(), d.day()); }

}  // namespace

std::optional<QVariantMap> payload(const QVariant& object, const QVariantMap& userInfo)
{
    QVariantMap map;
    if (object.typeId() == QMetaType::QVariantMap) map = object.toMap();
    else if (object.typeId() == QMetaType::QVariantHash) {
        const QVariantHash h = object.toHash();
        for (auto it = h.begin(); it != h.end(); ++it) map.insert(it.key(), it.value());
    } else if (!userInfo.isEmpty()) map = userInfo;
    else return std::nullopt;
    if (!isText(map.value(QStringLiteral("action")))) return std::nullopt;
    return map;
}

QString windowKey(const std::optional<QString>& paneId) { return paneId ? *paneId : QStringLiteral("default"); }

bool addresses(const QVariantMap& p, const std::optional<QString>& paneId)
{
    const QVariant v = p.value(QStringLiteral("paneId"));
    if (!isText(v) || v.toString().isEmpty()) return true;
    return v.toString() == windowKey(paneId);
}

bool addressesStrictly(const QVariantMap& p, const std::optional<QString>& paneId)
{
    const QVariant v = p.value(QStringLiteral("paneId"));
    const QString named = isText(v) ? v.toString() : QStringLiteral("default");
    return named == windowKey(paneId);
}

std::optional<Instant> parseDateFlex(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        if (value.toDate().isValid()) return utcMidnight(value.toDate());
        return std::nullopt;
    case QMetaType::QDateTime: {
        // A picked date is the day the user saw, in their own time zone.
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid()) return std::nullopt;
        return utcMidnight(dt.toLocalTime().date());
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const QDateTime dt = QDateTime::fromMSecsSinceEpoch(qint64(value.toDouble() * 1000.0), Qt::UTC);
        if (!dt.isValid()) return std::nullopt;
        return utcMidnight(dt.date());
    }
    case QMetaType::QString: {
        static const char* formats[] = {"yyyy-MM-dd", "yyyy.MM.dd", "yyyy/MM/dd", "yyyy-MM",    "yyyy",
                                        "M/d/yyyy",   "MM/dd/yyyy", "M-d-yyyy",   "MM-dd-yyyy", "d.M.yyyy",
                                        "dd.MM.yyyy", "d/M/yyyy",   "dd/MM/yyyy"};
        const QString text = value.toString();
        const QLocale c = QLocale::c();
        for (const char* f : formats) {
            const QDate d = c.toDate(text, QString::fromLatin1(f));
            if (d.isValid()) return utcMidnight(d);
        }
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

std::optional<QString> text(const QVariantMap& p, const char* key)
{
    const QVariant v = p.value(QString::fromLatin1(key));
    if (!isText(v)) return std::nullopt;
    return v.toString();
}

std::optional<int64_t> integer(const QVariantMap& p, const char* key)
{
    const QVariant v = p.value(QString::fromLatin1(key));
    if (!isInteger(v)) return std::nullopt;
    return v.toLongLong();
}

std::vector<std::string> motifNames(const QVariant& list)
{
    std::vector<std::string> out;
    std::set<std::string> seen;
    const auto names = textList(list);
    if (!names) return out;
    for (const QString& n : *names) {
        const QString t = n.trimmed();
        if (t.isEmpty()) continue;
        const std::string name = t.toStdString();
        if (auto m = MotifInstance::motif(name)) {
            std::string raw(MotifInstance::rawValue(*m));
            if (seen.insert(raw).second) out.push_back(std::move(raw));
        }
    }
    return out;
}

HeaderFilterCriteria headerCriteria(const QVariantMap& p)
{
    HeaderFilterCriteria c;
    auto str = [&](const char* key) -> std::optional<std::string> {
        if (auto t = text(p, key)) return t->toStdString();
        return std::nullopt;
    };
    auto flag = [&](const char* key, bool& field) {
        const QVariant v = p.value(QString::fromLatin1(key));
        if (v.typeId() == QMetaType::Bool) field = v.toBool();
    };
    c.whiteName = str("whiteName");
    c.blackName = str("blackName");
    c.eitherPlayerName = str("eitherPlayerName");
    c.whiteNames = nameList(p.value(QStringLiteral("whiteNames")));
    c.blackNames = nameList(p.value(QStringLiteral("blackNames")));
    c.eitherPlayerNames = nameList(p.value(QStringLiteral("eitherPlayerNames")));
    flag("strictPlayerNameMatch", c.strictPlayerNameMatch);
    c.whiteEloMin = integer(p, "whiteEloMin");
    c.whiteEloMax = integer(p, "whiteEloMax");
    c.blackEloMin = integer(p, "blackEloMin");
    c.blackEloMax = integer(p, "blackEloMax");
    c.event = str("event");
    c.site = str("site");
    c.round = str("round");
    c.dateFrom = parseDateFlex(p.value(QStringLiteral("dateFrom")));
    c.dateTo = parseDateFlex(p.value(QStringLiteral("dateTo")));
    if (const auto codes = textList(p.value(QStringLiteral("ecoCodes")))) {
        std::set<std::string> set;
        for (const QString& code : *codes) set.insert(code.toStdString());
        c.ecoCodes = std::move(set);
    }
    c.openingName = str("openingName");
    if (const auto results = textList(p.value(QStringLiteral("results")))) {
        c.includeWhiteWins = results->contains(QStringLiteral("1-0"));
        c.includeBlackWins = results->contains(QStringLiteral("0-1"));
        c.includeDraws = results->contains(QStringLiteral("1/2-1/2")) || results->contains(QStringLiteral("½-½"));
        c.includeOngoing = results->contains(QStringLiteral("*"));
    } else {
        flag("includeWhiteWins", c.includeWhiteWins);
        flag("includeBlackWins", c.includeBlackWins);
        flag("includeDraws", c.includeDraws);
        flag("includeOngoing", c.includeOngoing);
    }
    c.minMoves = integer(p, "minMoves");
    c.maxMoves = integer(p, "maxMoves");
    flag("requireVariations", c.requireVariations);
    c.commentsContains = str("commentsContains");
    c.annotator = str("annotator");
    const auto motifs = motifNames(p.value(QStringLiteral("motifs")));
    if (!motifs.empty()) c.motifs = std::set<std::string>(motifs.begin(), motifs.end());
    return c;
}

}  // namespace velmora::DatabaseCommand
