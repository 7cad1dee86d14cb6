#include "gamelist/HeaderSearchPayload.h"

#include <QTimeZone>

#include <algorithm>
#include <string>
#include <vector>

#include "gamelist/EcoRules.h"
#include "model/MotifCatalog.h"

namespace velmora::HeaderSearch {

namespace {

void putText(QVariantMap& p, const char* key, const QString& text)
{
    if (!text.isEmpty()) p.insert(QLatin1String(key), text);
}

void putInteger(QVariantMap& p, const char* key, const QString& text)
{
    if (const auto v = readFormInteger(text)) p.insert(QLatin1String(key), *v);
}

QString trimBlanksAndTabs(const QString& piece)
{
    qsizetype b = 0, e = piece.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (b < e && blank(piece[b])) ++b;
    while (e > b && blank(piece[e - 1])) --e;
    return piece.mid(b, e - b);
}

}  // namespace

std::optional<qint64> readFormInteger(const QString& text) { return ECORules::readInteger(text); }

QStringList formECOCodes(const QString& text)
{
    QStringList out;
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) out << trimBlanksAndTabs(piece);
    return out;
}

QString joinedECOCodes(const QStringList& codes) { return codes.join(QLatin1Char(',')); }

QDateTime utcMidnight(const QDate& day) { return QDateTime(day, QTime(0, 0), QTimeZone::utc()); }

QVariantMap searchPayload(const HeaderSearchForm& f)
{
    QVariantMap p;
    putText(p, "whiteName", f.whiteName);
    putText(p, "blackName", f.blackName);
    putText(p, "eitherPlayerName", f.eitherPlayerName);
    putInteger(p, "whiteEloMin", f.whiteEloMin);
    putInteger(p, "whiteEloMax", f.whiteEloMax);
    putInteger(p, "blackEloMin", f.blackEloMin);
    putInteger(p, "blackEloMax", f.blackEloMax);
    putText(p, "event", f.event);
    putText(p, "site", f.site);
    putText(p, "round", f.round);
    if (f.useDateFrom) p.insert(QStringLiteral("dateFrom"), utcMidnight(f.dateFrom));
    if (f.useDateTo) p.insert(QStringLiteral("dateTo"), utcMidnight(f.dateTo));
    if (!f.ecoCodes.isEmpty()) p.insert(QStringLiteral("ecoCodes"), formECOCodes(f.ecoCodes));
    putText(p, "openingName", f.openingName);
    QStringList results;
    if (f.includeWhiteWins) results << QStringLiteral("1-0");
    if (f.includeBlackWins) results << QStringLiteral("0-1");
    if (f.includeDraws) results << QStringLiteral("1/2-1/2");
    if (f.includeOngoing) results << QStringLiteral("*");
    p.insert(QStringLiteral("results"), results);
    putInteger(p, "minMoves", f.minMoves);
    putInteger(p, "maxMoves", f.maxMoves);
    p.insert(QStringLiteral("requireVariations"), f.requireVariations);
    putText(p, "commentsContains", f.commentsContains);
    putText(p, "annotator", f.annotator);
    if (!f.selectedMotifs.empty()) {
        QStringList motifs;
        for (auto m : f.selectedMotifs) {
            const std::string_view raw = MotifInstance::rawValue(m);
            motifs << QString::fromLatin1(raw.data(), qsizetype(raw.size()));
        }
        p.insert(QStringLiteral("motifs"), motifs);
    }
    return p;
}

QVariantMap resetPayload() { return {{QStringLiteral("action"), QStringLiteral("resetFilter")}}; }

QString motifCaption(const std::set<MotifInstance::Motif>& motifs)
{
    // Byte order of UTF-8 is code-point order.
    std::vector<std::string_view> names;
    for (auto m : motifs) names.push_back(MotifMetadata::forMotif(m).name);
    std::sort(names.begin(), names.end());
    QStringList out;
    for (auto n : names) out << QString::fromUtf8(n.data(), qsizetype(n.size()));
    return out.join(QStringLiteral(", "));
}

QString motifCountText(size_t count) { return QString::number(count) + QStringLiteral(" motifs"); }

}  // namespace velmora::HeaderSearch
