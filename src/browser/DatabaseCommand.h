#pragma once
// The database commands as they arrive on "chessDatabaseChanged": a dictionary with "action",
// an optional "paneId" and the command's arguments. Reading them (addressing, header criteria,
// dates, motif names, the other keys) is pure and lives here; carrying them out is the window's.
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "browser/DatabaseViewModel.h"
#include "browser/HeaderFilter.h"

namespace velmora::DatabaseCommand {

// The payload of a notification: the object's dictionary, else the user info's. Nothing without
// a dictionary or a text "action".
std::optional<QVariantMap> payload(const QVariant& object, const QVariantMap& userInfo);
// The window's own pane id, "default" without one.
QString windowKey(const std::optional<QString>& paneId);
// Whether the window answers: a non-empty text "paneId" must name it; any other payload reaches
// every window.
bool addresses(const QVariantMap& payload, const std::optional<QString>& paneId);
// The stricter rule of "filterSelectedGames": a missing or non-text "paneId" names "default".
bool addressesStrictly(const QVariantMap& payload, const std::optional<QString>& paneId);

// A date the user typed or picked, as that calendar day at midnight UTC. A date value gives its
// own day; a number is seconds since 1970 (its UTC day); a text is read with the formats
// "yyyy-MM-dd", "yyyy.MM.dd", "yyyy/MM/dd", "yyyy-MM", "yyyy", "M/d/yyyy", "MM/dd/yyyy",
// "M-d-yyyy", "MM-dd-yyyy", "d.M.yyyy", "dd.MM.yyyy", "d/M/yyyy", "dd/MM/yyyy", in that order.
std::optional<Instant> parseDateFlex(const QVariant& value);

// The header criteria of a "filterByHeaders" payload (keys of another type are ignored).
HeaderFilterCriteria headerCriteria(const QVariantMap& payload);
// Persisted motif names of a list: exact names, else a name equal without regard to case.
std::vector<std::string> motifNames(const QVariant& list);

std::optional<QString> text(const QVariantMap& payload, const char* key);
std::optional<int64_t> integer(const QVariantMap& payload, const char* key);

}  // namespace velmora::DatabaseCommand
