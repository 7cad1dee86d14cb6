#pragma once
// The header search form as values, and the command payload it hands over: keys only for what the
// user entered, "results" and "requireVariations" always. Dates are calendar days, sent as UTC
// midnight of the picked day, the same day the filter compares.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <set>

#include "model/MotifInstance.h"

namespace velmora {

struct HeaderSearchForm {
    QString whiteName, blackName, eitherPlayerName;
    QString whiteEloMin, whiteEloMax, blackEloMin, blackEloMax;
    QString event, site, round;
    bool useDateFrom = false;
    bool useDateTo = false;
    QDate dateFrom{1970, 1, 1};
    QDate dateTo = QDate::currentDate();
    QString ecoCodes;
    QString openingName;
    bool includeWhiteWins = true;
    bool includeBlackWins = true;
    bool includeDraws = true;
    bool includeOngoing = true;
    QString minMoves, maxMoves;
    bool requireVariations = false;
    QString commentsContains;
    QString annotator;
    std::set<MotifInstance::Motif> selectedMotifs;
};

namespace HeaderSearch {

// What "OK" sends.
QVariantMap searchPayload(const HeaderSearchForm& form);
// What "Reset" sends: {"action": "resetFilter"}.
QVariantMap resetPayload();

// A rating or length field: an optional sign and ASCII digits within 64 bits, nothing else.
std::optional<qint64> readFormInteger(const QString& text);
// The ECO field: split at ",", empty pieces dropped, each trimmed of blanks and tabs; a piece of
// blanks stays as "". No upper-casing.
QStringList formECOCodes(const QString& text);
// What the ECO picker's "Apply" makes of the field: the codes joined by "," (no blank).
QString joinedECOCodes(const QStringList& codes);
// Midnight UTC of the day.
QDateTime utcMidnight(const QDate& day);

// The display names of the motifs, in Unicode code-point order, joined by ", ".
QString motifCaption(const std::set<MotifInstance::Motif>& motifs);
// "3 motifs".
QString motifCountText(size_t count);

}  // namespace HeaderSearch

}  // namespace velmora
