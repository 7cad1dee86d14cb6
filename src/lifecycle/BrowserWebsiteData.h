#pragma once
// Logging out of marked sites when the application quits: the hosts of the saved sites marked
// "log out on leave", and the rule that decides whether a stored record or cookie belongs to one
// of them (the same host, a sub-domain or a parent domain, compared in canonical form).

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace velmora {

struct BrowserBookmark;

namespace BrowserWebsiteData {

// Trimmed, lower-cased, one leading "www." or else one leading "." dropped.
QString canonicalHost(const QString& host);
QSet<QString> canonicalHosts(const std::vector<QString>& hosts);
// Whether `host` (a record's name or a cookie's domain) belongs to one of the canonical targets.
bool matches(const QString& host, const QSet<QString>& targets);

// The hosts of the sites marked to log out on leave, in the sites' order (duplicates kept); sites
// whose address does not parse or has no host are skipped.
std::vector<QString> hostsToClear(const std::vector<BrowserBookmark>& sites);

// Removes the website data and cookies of those hosts from the in-app browser's store. This build
// has no in-app browser store: the hosts are logged as skipped.
QCoro::Task<void> clearWebsiteData(std::vector<QString> hosts);

} // namespace BrowserWebsiteData
} // namespace velmora
