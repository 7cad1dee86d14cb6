#pragma once
// Checks the product's release feed at launch (once a day, installed builds only) and on demand,
// one request at a time (later callers share the running check), and tells the user about each
// new release once. Only https feed addresses are fetched (plain http only on the loopback
// interface, for local testing) and only https pages are ever handed to the desktop.

#include "lifecycle/LifecycleAlert.h"
#include "lifecycle/ReleaseFeed.h"
#include "platform/ServiceStandIns.h"

#include <QObject>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace velmora {

class UserDefaults;
class UpdateCheckInFlight;

struct AppUpdateCheckResult {
    enum class Kind { upToDate, updateAvailable, failed };
    Kind kind = Kind::failed;
    AppReleaseIdentity installed;
    std::optional<AppUpdateRelease> latestBeta; // upToDate and updateAvailable
    QString message;                            // failed
    QUrl pageURL;                               // https, or empty when the build names no https site
};

namespace AppUpdateError {
QString httpStatus(const QString& siteName, int status);
QString unexpectedResponse(const QString& siteName);
QString missingRelease(const QString& siteName);
} // namespace AppUpdateError

class AppUpdateService : public QObject, public AppUpdateChecking {
    Q_OBJECT
public:
    static constexpr char cachedStateKey[] = "app.update.cachedState.v1";
    static constexpr double periodicCheckInterval = 86400.0;
    static constexpr int requestTimeoutMs = 8000;
    static constexpr int transferLimitMs = 15000;

    struct Options {
        QUrl updatesURL;                                // the product's site; the feed is "app-update.json" under it
        QString siteName;                               // as users know it
        std::function<AppReleaseIdentity()> installed;  // read afresh at every check
        bool isInstalledBuild = false;                  // periodic checks only run from an installation
        UserDefaults* defaults = nullptr;               // the standard store when none
    };

    explicit AppUpdateService(Options options, QObject* parent = nullptr);
    ~AppUpdateService() override;

    // The build's site and identity; periodic checks when running from the install prefix.
    static Options buildOptions(bool isInstalledBuild);

    QUrl feedURL() const;
    const AppUpdateCachedState& cachedState() const { return cachedState_; }

    // Seams the application fills: alerts, and opening a page in the user's browser (returns
    // whether the desktop took it).
    LifecycleAlertHandler showAlert;
    std::function<bool(const QUrl&)> openURL;

    void schedulePeriodicCheckIfNeeded();
    void performManualCheck();
    // Never fails; joins the running check when there is one.
    QCoro::Task<AppUpdateCheckResult> runCheck(AppUpdateCheckTrigger trigger);

    void presentManualResult(const AppUpdateCheckResult& result);
    void presentPeriodicResultIfNeeded(const AppUpdateCheckResult& result);
    // Opens https pages only; anything else is refused and logged.
    void openUpdatesWebsite(const QUrl& url);

    // The About panel's view.
    std::optional<QDateTime> lastCheckDate() const override { return cachedState_.lastCheckDate; }
    QString releaseSummary(const AppReleaseIdentity& installed) const override;
    AppReleaseIdentity installedRelease() const override;
    void runCheck(AppUpdateCheckTrigger trigger, std::function<void()> done) override;

    static bool isAllowedFeedURL(const QUrl& url);
    static bool isAllowedPageURL(const QUrl& url);

signals:
    // A check ended (tests and the About panel).
    void checkFinished();

private:
    QCoro::Task<AppUpdateCheckResult> fetchUpdateResult(AppUpdateCheckTrigger trigger);
    QCoro::Task<AppUpdateFeed> fetchFeed();
    void persistCachedState();
    QUrl pageFor(const AppUpdateRelease& release, const AppUpdateFeed& feed) const;
    LifecycleAlertAnswer alert(const LifecycleAlert& a);

    Options options_;
    QNetworkAccessManager* network_;
    AppUpdateCachedState cachedState_;
    std::shared_ptr<UpdateCheckInFlight> active_;
};

} // namespace velmora
