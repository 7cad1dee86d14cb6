#include "lifecycle/BrowserWebsiteData.h"

#include "appstate/BrowserRecords.h"
#include "platform/Log.h"

#include <QUrl>

namespace velmora::BrowserWebsiteData {

QString canonicalHost(const QString& host) {
    QString h = host.trimmed().toLower();
    if (h.startsWith(QLatin1String("www."))) h.remove(0, 4);
    else if (h.startsWith(u'.')) h.remove(0, 1);
    return h;
}

QSet<QString> canonicalHosts(const std::vector<QString>& hosts) {
    QSet<QString> out;
    for (const QString& h : hosts) out.insert(canonicalHost(h));
    return out;
}

bool matches(const QString& host, const QSet<QString>& targets) {
    const QString h = canonicalHost(host);
    if (h.isEmpty()) return false;
    for (const QString& t : targets) {
        if (t.isEmpty()) continue;
        if (h == t || h.endsWith(u'.' + t) || t.endsWith(u'.' + h)) return true;
    }
    return false;
}

std::vector<QString> hostsToClear(const std::vector<BrowserBookmark>& sites) {
    std::vector<QString> hosts;
    for (const BrowserBookmark& site : sites) {
        if (!site.forceLogoutOnLeave) continue;
        const QUrl url(site.urlString, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty()) continue;
        hosts.push_back(url.host());
    }
    return hosts;
}

QCoro::Task<void> clearWebsiteData(std::vector<QString> hosts) {
    const QSet<QString> targets = canonicalHosts(hosts);
    if (targets.isEmpty()) co_return;
    VLOG_INFO(Log::Category::UI, QStringLiteral("[BROWSER] No in-app browser store in this build; skipped clearing website data on exit for %1 host(s)")
                                     .arg(targets.size()));
    co_return;
}

} // namespace velmora::BrowserWebsiteData
