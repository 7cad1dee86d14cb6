#include "lifecycle/LaunchDocuments.h"

#include "platform/Log.h"

#include <QDir>
#include <QFileInfo>

namespace velmora {

using Cat = Log::Category;

namespace CustomURL {

URLRoute route(const QUrl& url) {
    URLRoute r;
    if (!url.isValid() || url.isEmpty()) {
        r.kind = URLRoute::Kind::malformed;
        r.detail = url.toString();
        return r;
    }
    if (url.isLocalFile()) {
        r.kind = URLRoute::Kind::openFile;
        r.filePath = url.toLocalFile();
        return r;
    }
    if (url.scheme() == QLatin1String(scheme)) {
        if (url.host() == QLatin1String("settings")) {
            r.kind = URLRoute::Kind::openSettings;
            QString page = url.path();
            while (page.startsWith(u'/')) page.remove(0, 1);
            while (page.endsWith(u'/')) page.chop(1);
            r.enginesPage = page == QLatin1String("engines");
            return r;
        }
        r.kind = URLRoute::Kind::unknownHost;
        r.detail = url.host().isEmpty() ? QStringLiteral("nil") : url.host();
        return r;
    }
    r.kind = URLRoute::Kind::unknownScheme;
    r.detail = url.scheme().isEmpty() ? QStringLiteral("nil") : url.scheme();
    return r;
}

void handle(const QUrl& url, const Handlers& handlers) {
    VLOG_DEBUG(Cat::App, QStringLiteral("Received custom URL: ") + url.toString(QUrl::FullyEncoded));
    const URLRoute r = route(url);
    switch (r.kind) {
    case URLRoute::Kind::openFile:
        VLOG_DEBUG(Cat::App, QStringLiteral("Handling file URL via onOpenURL: ") + r.filePath);
        if (handlers.openFile) handlers.openFile(r.filePath);
        return;
    case URLRoute::Kind::openSettings:
        VLOG_DEBUG(Cat::App, r.enginesPage ? QStringLiteral("Opening Settings > Engines") : QStringLiteral("Opening Settings (general)"));
        if (handlers.openSettings) handlers.openSettings(r.enginesPage);
        return;
    case URLRoute::Kind::unknownHost: VLOG_ERROR(Cat::App, QStringLiteral("Unknown URL host: ") + r.detail); return;
    case URLRoute::Kind::unknownScheme: VLOG_ERROR(Cat::App, QStringLiteral("Unknown URL scheme: ") + r.detail); return;
    case URLRoute::Kind::malformed: VLOG_ERROR(Cat::App, QStringLiteral("Malformed URL: ") + r.detail); return;
    }
}

} // namespace CustomURL

namespace LaunchArguments {

Documents documents(const QStringList& arguments, const QString& workingDirectory) {
    Documents out;
    for (const QString& argument : arguments) {
        if (argument.isEmpty() || argument.startsWith(u'-')) continue;
        const bool looksLikeURL = argument.contains(QLatin1String("://")) || argument.startsWith(QLatin1String("file:")) ||
                                  argument.startsWith(QLatin1String(CustomURL::scheme) + u':');
        if (looksLikeURL) {
            const QUrl url(argument, QUrl::StrictMode);
            if (!url.isValid()) {
                out.rejected << QStringLiteral("Malformed URL: ") + argument;
                continue;
            }
            if (url.scheme() == QLatin1String(CustomURL::scheme)) {
                out.urls.push_back(url);
                continue;
            }
            if (!url.isLocalFile()) {
                out.rejected << QStringLiteral("Unknown URL scheme: ") + url.scheme();
                continue;
            }
        }
        const QString path = looksLikeURL ? QUrl(argument).toLocalFile() : argument;
        const QFileInfo info(QDir(workingDirectory), path);
        if (!info.exists()) {
            out.rejected << QStringLiteral("No such file: ") + info.absoluteFilePath();
            continue;
        }
        out.urls.push_back(QUrl::fromLocalFile(QDir::cleanPath(info.absoluteFilePath())));
    }
    return out;
}

QStringList localFiles(const std::vector<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

} // namespace LaunchArguments

DocumentQueue::DocumentQueue(QObject* parent) : QObject(parent) {}

void DocumentQueue::receive(const std::vector<QUrl>& urls) {
    if (urls.empty()) return;
    if (!opener_) {
        VLOG_DEBUG(Cat::App, QStringLiteral("[AppDelegate] Queuing %1 URL(s) (appState not ready)").arg(urls.size()));
        pending_.insert(pending_.end(), urls.begin(), urls.end());
        return;
    }
    emit activationNeeded();
    for (const QUrl& url : urls) opener_(url);
}

void DocumentQueue::receiveFiles(const QStringList& paths) {
    std::vector<QUrl> urls;
    for (const QString& path : paths) urls.push_back(QUrl::fromLocalFile(path));
    receive(urls);
}

void DocumentQueue::setReceiver(Opener opener) {
    opener_ = std::move(opener);
    processPendingIfReady();
}

void DocumentQueue::processPendingIfReady() {
    if (!opener_ || pending_.empty()) return;
    // Taken before opening: an opener that hands in more documents appends to a fresh queue.
    const std::vector<QUrl> urls = std::exchange(pending_, {});
    VLOG_DEBUG(Cat::App, QStringLiteral("[AppDelegate] Processing %1 pending file URL(s)").arg(urls.size()));
    emit activationNeeded();
    const Opener opener = opener_;
    for (const QUrl& url : urls) opener(url);
}

} // namespace velmora
