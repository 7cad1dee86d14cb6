#include "lifecycle/AppUpdateService.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>

namespace velmora {

using Cat = Log::Category;

namespace AppUpdateError {
QString httpStatus(const QString& siteName, int status) {
    return siteName + QStringLiteral(" returned HTTP ") + QString::number(status) + u'.';
}
QString unexpectedResponse(const QString& siteName) { return siteName + QStringLiteral(" returned an unexpected response."); }
QString missingRelease(const QString& siteName) { return siteName + QStringLiteral(" did not publish a release entry."); }
} // namespace AppUpdateError

namespace {

QString triggerName(AppUpdateCheckTrigger trigger) {
    return trigger == AppUpdateCheckTrigger::manual ? QStringLiteral("Manual") : QStringLiteral("Periodic");
}

bool isLoopback(const QUrl& url) {
    const QString host = url.host();
    if (host == QLatin1String("localhost")) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// A failure of the check itself, carrying the message the user sees.
struct CheckFailure {
    QString message;
};

} // namespace

// The check in flight; callers that join it wait for `finished`.
class UpdateCheckInFlight : public QObject {
    Q_OBJECT
public:
    std::optional<AppUpdateCheckResult> result;
signals:
    void finished();
};

AppUpdateService::AppUpdateService(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), network_(new QNetworkAccessManager(this)) {
    if (!options_.defaults) options_.defaults = &UserDefaults::standard();
    if (!options_.installed) options_.installed = [] { return AppReleaseIdentity::fromBundle(); };
    // Nothing of a check is kept: no cookies beyond the session, no disk cache.
    network_->setCache(nullptr);
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    network_->setTransferTimeout(requestTimeoutMs);
    if (const auto stored = options_.defaults->optData(QString::fromLatin1(cachedStateKey))) {
        try {
            cachedState_ = AppUpdateCachedState::fromJSON(*stored);
        } catch (const std::exception& error) {
            VLOG_INFO(Cat::App, QStringLiteral("[Updates] Failed to decode cached update state: ") + QString::fromUtf8(error.what()));
        }
    }
}

AppUpdateService::~AppUpdateService() = default;

AppUpdateService::Options AppUpdateService::buildOptions(bool isInstalledBuild) {
    Options o;
    o.updatesURL = AppMetadata::updatesURL();
    o.siteName = o.updatesURL.host().isEmpty() ? QStringLiteral("the Velmora website") : o.updatesURL.host();
    o.isInstalledBuild = isInstalledBuild;
    return o;
}

QUrl AppUpdateService::feedURL() const {
    QUrl url = options_.updatesURL;
    QString path = url.path();
    if (!path.endsWith(u'/')) path += u'/';
    url.setPath(path + QStringLiteral("app-update.json"));
    return url;
}

bool AppUpdateService::isAllowedFeedURL(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
    return url.scheme() == QLatin1String("http") && isLoopback(url);
}

bool AppUpdateService::isAllowedPageURL(const QUrl& url) {
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

AppReleaseIdentity AppUpdateService::installedRelease() const { return options_.installed(); }

QString AppUpdateService::releaseSummary(const AppReleaseIdentity& installed) const {
    return cachedState_.releaseSummary(installed, options_.siteName);
}

void AppUpdateService::persistCachedState() {
    options_.defaults->setData(QString::fromLatin1(cachedStateKey), cachedState_.toJSON());
}

QUrl AppUpdateService::pageFor(const AppUpdateRelease& release, const AppUpdateFeed& feed) const {
    // A page the feed names is used only when it is https; other schemes never reach the desktop.
    for (const std::optional<QUrl>& candidate : {release.pageURL, feed.updatesPageURL, std::optional<QUrl>(options_.updatesURL)}) {
        if (!candidate) continue;
        if (isAllowedPageURL(*candidate)) return *candidate;
        if (!candidate->isEmpty())
            VLOG_INFO(Cat::App, QStringLiteral("[Updates] Ignoring a page address that is not https: ") + candidate->toString());
    }
    return {};
}

void AppUpdateService::schedulePeriodicCheckIfNeeded() {
    if (!options_.isInstalledBuild) return;
    if (cachedState_.lastCheckDate) {
        const double age = static_cast<double>(cachedState_.lastCheckDate->msecsTo(Clock::instance().now())) / 1000.0;
        if (age < periodicCheckInterval) return;
    }
    [](QPointer<AppUpdateService> self) -> QCoro::Task<void> {
        auto checking = self->runCheck(AppUpdateCheckTrigger::periodic);
        const AppUpdateCheckResult result = co_await std::move(checking);
        if (self) self->presentPeriodicResultIfNeeded(result);
    }(QPointer<AppUpdateService>(this));
}

void AppUpdateService::performManualCheck() {
    [](QPointer<AppUpdateService> self) -> QCoro::Task<void> {
        auto checking = self->runCheck(AppUpdateCheckTrigger::manual);
        const AppUpdateCheckResult result = co_await std::move(checking);
        if (self) self->presentManualResult(result);
    }(QPointer<AppUpdateService>(this));
}

void AppUpdateService::runCheck(AppUpdateCheckTrigger trigger, std::function<void()> done) {
    [](QPointer<AppUpdateService> self, AppUpdateCheckTrigger t, std::function<void()> d) -> QCoro::Task<void> {
        auto checking = self->runCheck(t);
        co_await std::move(checking);
        if (d) d();
    }(QPointer<AppUpdateService>(this), trigger, std::move(done));
}

QCoro::Task<AppUpdateCheckResult> AppUpdateService::runCheck(AppUpdateCheckTrigger trigger) {
    if (std::shared_ptr<UpdateCheckInFlight> running = active_) {
        if (!running->result) co_await qCoro(running.get(), &UpdateCheckInFlight::finished);
        const AppUpdateCheckResult shared = *running->result;
        co_return shared;
    }
    auto running = std::make_shared<UpdateCheckInFlight>();
    active_ = running;
    auto fetching = fetchUpdateResult(trigger);
    const AppUpdateCheckResult result = co_await std::move(fetching);
    running->result = result;
    active_.reset();
    emit running->finished();
    emit checkFinished();
    co_return result;
}

QCoro::Task<AppUpdateFeed> AppUpdateService::fetchFeed() {
    const QUrl url = feedURL();
    if (!isAllowedFeedURL(url))
        throw CheckFailure{QStringLiteral("The updates address is not an https address: ") +
                           (url.isEmpty() ? QStringLiteral("(none)") : url.toString())};
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(requestTimeoutMs);
    request.setRawHeader("Accept", "application/json");
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(network_->get(request),
                                                                   [](QNetworkReply* r) { r->deleteLater(); });
    QTimer::singleShot(transferLimitMs, reply.get(), [r = reply.get()] { r->abort(); });
    QNetworkReply* r = reply.get();
    co_await r;

    const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!isAllowedFeedURL(r->url()))
        throw CheckFailure{QStringLiteral("The release feed was redirected to an address that is not https: ") + r->url().toString()};
    if (!status.isValid()) {
        if (r->error() != QNetworkReply::NoError) throw CheckFailure{r->errorString()};
        throw CheckFailure{AppUpdateError::unexpectedResponse(options_.siteName)};
    }
    const int code = status.toInt();
    if (code < 200 || code > 299) throw CheckFailure{AppUpdateError::httpStatus(options_.siteName, code)};
    if (r->error() != QNetworkReply::NoError) throw CheckFailure{r->errorString()};
    const QByteArray body = r->readAll();
    try {
        co_return AppUpdateFeed::read(body);
    } catch (const AppUpdateFeedError& error) {
        throw CheckFailure{QString::fromUtf8(error.what())};
    }
}

QCoro::Task<AppUpdateCheckResult> AppUpdateService::fetchUpdateResult(AppUpdateCheckTrigger trigger) {
    const QDateTime checkDate = Clock::instance().now();
    AppUpdateCheckResult result;
    result.installed = options_.installed();
    std::optional<AppUpdateFeed> feed;
    std::optional<AppUpdateRelease> release;
    QString failure;
    try {
        auto fetching = fetchFeed();
        feed = co_await std::move(fetching);
        release = feed->latestRelease();
        if (!release) failure = AppUpdateError::missingRelease(options_.siteName);
    } catch (const CheckFailure& f) {
        failure = f.message;
    }
    cachedState_.lastCheckDate = checkDate;
    if (!release) {
        cachedState_.lastStatus = AppUpdateCheckStatus::failed;
        cachedState_.lastFailureSummary = failure;
        persistCachedState();
        VLOG_INFO(Cat::App, QStringLiteral("[Updates] ") + triggerName(trigger) + QStringLiteral(" check failed: ") + failure);
        result.kind = AppUpdateCheckResult::Kind::failed;
        result.message = failure;
        result.pageURL = isAllowedPageURL(options_.updatesURL) ? options_.updatesURL : QUrl();
        co_return result;
    }
    result.latestBeta = release;
    result.pageURL = pageFor(*release, *feed);
    const auto order = release->comparison(result.installed);
    const bool update = !order || *order == ReleaseOrder::newer;
    cachedState_.lastStatus = update ? AppUpdateCheckStatus::updateAvailable : AppUpdateCheckStatus::upToDate;
    cachedState_.latestBeta = release;
    cachedState_.lastFailureSummary.reset();
    persistCachedState();
    if (update) {
        VLOG_DEBUG(Cat::App, QStringLiteral("[Updates] ") + triggerName(trigger) + QStringLiteral(" check found newer release: ") +
                                 release->displayString());
        result.kind = AppUpdateCheckResult::Kind::updateAvailable;
    } else {
        VLOG_DEBUG(Cat::App, QStringLiteral("[Updates] ") + triggerName(trigger) + QStringLiteral(" check reports installed build is current"));
        result.kind = AppUpdateCheckResult::Kind::upToDate;
    }
    co_return result;
}

LifecycleAlertAnswer AppUpdateService::alert(const LifecycleAlert& a) {
    if (!showAlert) {
        VLOG_INFO(Cat::App, QStringLiteral("[Updates] ") + a.message + QStringLiteral(": ") + a.informativeText);
        return {};
    }
    return showAlert(a);
}

void AppUpdateService::presentManualResult(const AppUpdateCheckResult& result) {
    using S = LifecycleAlert::Style;
    const QString site = options_.siteName;
    const QString open = QStringLiteral("Open ") + site;
    const QString installed = result.installed.displayString();
    LifecycleAlert a;
    int openIndex = -1;
    switch (result.kind) {
    case AppUpdateCheckResult::Kind::upToDate:
        a = {S::informational, QStringLiteral("Velmora is up to date"),
             QStringLiteral("No newer release is available on ") + site + QStringLiteral(".\n\nInstalled: ") + installed +
                 QStringLiteral("\nPublished release: ") + result.latestBeta->displayString(),
             {QStringLiteral("OK"), open}, {}};
        openIndex = 1;
        break;
    case AppUpdateCheckResult::Kind::updateAvailable:
        cachedState_.lastPromptedReleaseToken = result.latestBeta->token();
        persistCachedState();
        a = {S::informational, result.latestBeta->displayString() + QStringLiteral(" is available"),
             QStringLiteral("Installed: ") + installed + QStringLiteral("\nLatest release: ") + result.latestBeta->displayString() +
                 QStringLiteral("\n\nDownload the latest release from ") + site + u'.',
             {open, QStringLiteral("Later")}, {}};
        openIndex = 0;
        break;
    case AppUpdateCheckResult::Kind::failed: {
        QString text = result.message;
        if (cachedState_.latestBeta) text += QStringLiteral("\n\nLast cached release: ") + cachedState_.latestBeta->displayString();
        text += QStringLiteral("\n\nYou can still open ") + site + QStringLiteral(" and check manually.");
        a = {S::warning, QStringLiteral("Unable to Check for Updates"), text, {open, QStringLiteral("OK")}, {}};
        openIndex = 0;
        break;
    }
    }
    if (alert(a).button == openIndex) openUpdatesWebsite(result.pageURL);
}

void AppUpdateService::presentPeriodicResultIfNeeded(const AppUpdateCheckResult& result) {
    if (result.kind != AppUpdateCheckResult::Kind::updateAvailable) return;
    const QString token = result.latestBeta->token();
    if (cachedState_.lastPromptedReleaseToken == token) return;
    cachedState_.lastPromptedReleaseToken = token;
    persistCachedState();
    const LifecycleAlert a{LifecycleAlert::Style::informational, result.latestBeta->displayString() + QStringLiteral(" is available"),
                           QStringLiteral("A newer Velmora release was found on ") + options_.siteName +
                               QStringLiteral(".\n\nOpen the release page in your browser to download the update."),
                           {QStringLiteral("View Release"), QStringLiteral("Later")},
                           {}};
    if (alert(a).button == 0) openUpdatesWebsite(result.pageURL);
}

void AppUpdateService::openUpdatesWebsite(const QUrl& url) {
    if (!isAllowedPageURL(url)) {
        VLOG_ERROR(Cat::App, QStringLiteral("[Updates] Refused to open an updates URL that is not https: ") +
                                 (url.isEmpty() ? QStringLiteral("(none)") : url.toString()));
        return;
    }
    const QString address = url.toString(QUrl::FullyEncoded);
    if (openURL && openURL(url)) {
        VLOG_DEBUG(Cat::App, QStringLiteral("[Updates] Opened updates URL: ") + address);
        return;
    }
    alert({LifecycleAlert::Style::warning, QStringLiteral("Unable to Open ") + options_.siteName,
           QStringLiteral("Please visit ") + address + QStringLiteral(" in your browser to check for updates."), {}, {}});
    VLOG_ERROR(Cat::App, QStringLiteral("[Updates] Failed to open updates URL: ") + address);
}

} // namespace velmora

#include "AppUpdateService.moc"
