#include "LoopbackServer.h"

#include "lifecycle/AppUpdateService.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/TaskRunner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;
using namespace std::chrono_literals;
using Kind = AppUpdateCheckResult::Kind;
using testsupport::LoopbackServer;

namespace {

constexpr char kSite[] = "velmora.example";

QByteArray feedWith(const QByteArray& release, const QByteArray& extra = {}) {
    return R"({"schemaVersion":1,)" + extra + R"("channels":{"current":)" + release + "}}";
}

bool pump(const bool& done) { return testsupport::pumpUntil([&] { return done; }, nullptr, 0ms, 20s, 5); }

AppUpdateCheckResult check(AppUpdateService& service, AppUpdateCheckTrigger trigger = AppUpdateCheckTrigger::manual) {
    return testsupport::runTask(service.runCheck(trigger), [](auto&, const bool& done) { return pump(done); });
}

struct Fixture {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("defaults.json")};
    LoopbackServer server;
    std::vector<LifecycleAlert> alerts;
    std::vector<QUrl> opened;
    int answer = -1;

    std::unique_ptr<AppUpdateService> service(QUrl site = {}, bool installedBuild = true) {
        AppUpdateService::Options o;
        o.updatesURL = site.isEmpty() ? QUrl(server.base()) : site;
        o.siteName = kSite;
        o.installed = [] { return AppReleaseIdentity{QString("2.1"), QString("812"), std::nullopt}; };
        o.isInstalledBuild = installedBuild;
        o.defaults = &defaults;
        auto s = std::make_unique<AppUpdateService>(o);
        s->showAlert = [this](const LifecycleAlert& a) {
            alerts.push_back(a);
            return LifecycleAlertAnswer{answer, {}};
        };
        s->openURL = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        return s;
    }
};

} // namespace

TEST(AppUpdateService, ReadsTheFeedOverHTTPAndChoosesOnlyHttpsPages) {
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        Kind kind;
        QString messageOrVersion;
        QUrl page;
    } cases[] = {
        {"newer release with its page", 200,
         feedWith(R"({"version":"2.2","build":900,"pageURL":"https://velmora.example/r/2.2"})"), Kind::updateAvailable, "2.2",
         QUrl("https://velmora.example/r/2.2")},
        {"same release, feed page", 200, feedWith(R"({"version":"2.1","build":"812"})", R"("updatesPageURL":"https://velmora.example/u",)"),
         Kind::upToDate, "2.1", QUrl("https://velmora.example/u")},
        {"pages of other schemes are never chosen", 200,
         feedWith(R"({"version":"3.0","pageURL":"file:///etc/passwd"})", R"x("updatesPageURL":"javascript:alert(1)",)x"),
         Kind::updateAvailable, "3.0", QUrl()},
        {"404", 404, "gone", Kind::failed, "velmora.example returned HTTP 404.", QUrl()},
        {"500", 500, "", Kind::failed, "velmora.example returned HTTP 500.", QUrl()},
        {"no release anywhere", 200, R"({"channels":{},"schemaVersion":2})", Kind::failed,
         "velmora.example did not publish a release entry.", QUrl()},
        {"bad JSON", 200, "{not json", Kind::failed, "The release feed is not valid JSON", QUrl()},
        {"wrong types", 200, feedWith(R"({"version":"3.0","pageURL":7})"), Kind::failed, "\"pageURL\" is not a URL string", QUrl()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.server.response.status = c.status;
        f.server.response.reason = c.status == 200 ? "OK" : "Error";
        f.server.response.body = c.body;
        auto service = f.service();
        const AppUpdateCheckResult r = check(*service);
        EXPECT_EQ(r.kind, c.kind);
        if (c.kind == Kind::failed) EXPECT_EQ(r.message, c.messageOrVersion);
        else EXPECT_EQ(r.latestBeta->version, c.messageOrVersion);
        EXPECT_EQ(r.pageURL, c.page);
        EXPECT_EQ(f.server.requests, 1);
        EXPECT_TRUE(f.server.lastRequest.startsWith("GET /app-update.json HTTP/1.1"));
        EXPECT_TRUE(f.server.lastRequest.contains("Accept: application/json"));
        // Choosing "Open" never hands a non-https page to the desktop.
        f.answer = r.kind == Kind::upToDate ? 1 : 0;
        service->presentManualResult(r);
        for (const QUrl& u : f.opened) EXPECT_EQ(u.scheme(), "https");
        EXPECT_EQ(f.opened.size(), c.page.isEmpty() ? 0u : 1u);
    }
}

TEST(AppUpdateService, RefusesFeedsThatAreNotHttps) {
    struct Case {
        const char* name;
        QUrl site;
        QByteArray redirect;
    } cases[] = {
        {"plain http site", QUrl("http://velmora.example/"), {}},
        {"ftp site", QUrl("ftp://velmora.example/"), {}},
        {"no site configured", QUrl("about:blank"), {}},
        {"redirect to file", {}, "file:///etc/passwd"},
        {"redirect to ftp", {}, "ftp://127.0.0.1/app-update.json"},
        {"redirect to plain http elsewhere", {}, "http://velmora.invalid/app-update.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        if (!c.redirect.isEmpty()) {
            f.server.response.status = 302;
            f.server.response.reason = "Found";
            f.server.response.headers = {{"Location", c.redirect}};
        }
        auto service = f.service(c.site);
        const AppUpdateCheckResult r = check(*service);
        EXPECT_EQ(r.kind, Kind::failed);
        EXPECT_FALSE(r.message.isEmpty());
        EXPECT_TRUE(r.pageURL.isEmpty() || r.pageURL.scheme() == "https");
        EXPECT_EQ(service->cachedState().lastStatus, AppUpdateCheckStatus::failed);
    }
}

TEST(AppUpdateService, JoinersShareOneRequest) {
    Fixture f;
    f.server.response.body = feedWith(R"({"version":"2.2"})");
    f.server.response.delayMs = 300;
    auto service = f.service();
    testsupport::TaskOutcome<AppUpdateCheckResult> first, second;
    auto a = testsupport::recordOutcome(service->runCheck(AppUpdateCheckTrigger::periodic), first);
    auto b = testsupport::recordOutcome(service->runCheck(AppUpdateCheckTrigger::manual), second);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return first.done && second.done; }, nullptr, 0ms, 20s, 5));
    EXPECT_EQ(f.server.requests, 1);
    EXPECT_EQ(first.value->kind, Kind::updateAvailable);
    EXPECT_EQ(second.value->latestBeta, first.value->latestBeta);
    // The next check asks again.
    check(*service);
    EXPECT_EQ(f.server.requests, 2);
}

TEST(AppUpdateService, AnnouncesEachReleaseOnce) {
    Fixture f;
    f.server.response.body = feedWith(R"({"version":"2.1","build":"813"})");
    AppUpdateCachedState stored;
    stored.lastPromptedReleaseToken = "2.1#812";
    f.defaults.setData(AppUpdateService::cachedStateKey, stored.toJSON());
    auto service = f.service();
    auto result = check(*service, AppUpdateCheckTrigger::periodic);
    service->presentPeriodicResultIfNeeded(result);
    ASSERT_EQ(f.alerts.size(), 1u);
    EXPECT_EQ(f.alerts[0].message, "Version 2.1 (813) is available");
    EXPECT_EQ(f.alerts[0].buttons, (QStringList{"View Release", "Later"}));
    service->presentPeriodicResultIfNeeded(check(*service, AppUpdateCheckTrigger::periodic));
    EXPECT_EQ(f.alerts.size(), 1u);
    // The token survives the next launch.
    auto relaunched = f.service();
    EXPECT_EQ(relaunched->cachedState().lastPromptedReleaseToken, QString("2.1#813"));

    // A manual check that finds a newer release stores its token, so the periodic one stays silent.
    f.server.response.body = feedWith(R"({"version":"2.2"})");
    relaunched->presentManualResult(check(*relaunched));
    ASSERT_EQ(f.alerts.size(), 2u);
    EXPECT_EQ(f.alerts[1].message, "Version 2.2 is available");
    relaunched->presentPeriodicResultIfNeeded(check(*relaunched, AppUpdateCheckTrigger::periodic));
    EXPECT_EQ(f.alerts.size(), 2u);
}

TEST(AppUpdateService, FailedCheckKeepsTheCachedReleaseAndOffersIt) {
    Fixture f;
    f.server.response.body = feedWith(R"({"version":"2.2"})");
    auto service = f.service(QUrl(), true);
    check(*service);
    f.server.response.status = 404;
    f.server.response.body = "";
    const auto r = check(*service);
    EXPECT_EQ(service->cachedState().latestBeta->version, "2.2");
    EXPECT_EQ(service->cachedState().lastFailureSummary, QString("velmora.example returned HTTP 404."));
    service->presentManualResult(r);
    ASSERT_EQ(f.alerts.size(), 1u);
    EXPECT_EQ(f.alerts[0].message, "Unable to Check for Updates");
    EXPECT_EQ(f.alerts[0].informativeText, "velmora.example returned HTTP 404.\n\nLast cached release: Version 2.2\n\nYou can "
                                           "still open velmora.example and check manually.");
    EXPECT_EQ(service->releaseSummary({QString("2.1"), QString("812"), std::nullopt}), "Version 2.2 (cached; last check failed)");
}

TEST(AppUpdateService, PeriodicCheckOnlyFromAnInstallationOncePerDay) {
    ManualClock clock;
    Clock::setInstance(&clock);
    struct Case {
        const char* name;
        bool installed;
        std::optional<qint64> lastCheckSecondsAgo;
        int requests;
    } cases[] = {
        {"build tree", false, std::nullopt, 0},
        {"never checked", true, std::nullopt, 1},
        {"an hour ago", true, 3600, 0},
        {"in the future", true, -3600, 0},
        {"a day and a second ago", true, 86401, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.server.response.body = feedWith(R"({"version":"2.1","build":"812"})");
        if (c.lastCheckSecondsAgo) {
            AppUpdateCachedState stored;
            stored.lastCheckDate = clock.now().addSecs(-*c.lastCheckSecondsAgo);
            stored.lastStatus = AppUpdateCheckStatus::upToDate;
            f.defaults.setData(AppUpdateService::cachedStateKey, stored.toJSON());
        }
        auto service = f.service(QUrl(), c.installed);
        bool finished = false;
        QObject::connect(service.get(), &AppUpdateService::checkFinished, [&] { finished = true; });
        service->schedulePeriodicCheckIfNeeded();
        if (c.requests) {
            ASSERT_TRUE(pump(finished));
            EXPECT_EQ(service->cachedState().lastCheckDate, clock.now());
        } else {
            testsupport::pumpOnce(nullptr, 0ms, 50);
        }
        EXPECT_EQ(f.server.requests, c.requests);
        EXPECT_TRUE(f.alerts.empty()); // up to date: a periodic check shows nothing
    }
    Clock::setInstance(nullptr);
}

TEST(AppUpdateService, UnreadableCachedRecordStartsEmpty) {
    Fixture f;
    f.defaults.setData(AppUpdateService::cachedStateKey, R"({"lastStatus":"fine"})");
    auto service = f.service();
    EXPECT_EQ(service->cachedState(), AppUpdateCachedState::empty());
    EXPECT_EQ(f.defaults.data(AppUpdateService::cachedStateKey), QByteArray(R"({"lastStatus":"fine"})")); // kept until replaced
}

TEST(AppUpdateService, OpensOnlyHttpsPages) {
    Fixture f;
    auto service = f.service();
    service->openUpdatesWebsite(QUrl("file:///etc/passwd"));
    service->openUpdatesWebsite(QUrl("velmora://settings"));
    service->openUpdatesWebsite(QUrl("http://velmora.example/"));
    EXPECT_TRUE(f.opened.empty());
    service->openUpdatesWebsite(QUrl("https://velmora.example/"));
    EXPECT_EQ(f.opened, (std::vector<QUrl>{QUrl("https://velmora.example/")}));

    // The desktop refuses: the address is shown for the user to visit.
    service->openURL = [](const QUrl&) { return false; };
    service->openUpdatesWebsite(QUrl("https://velmora.example/r"));
    ASSERT_EQ(f.alerts.size(), 1u);
    EXPECT_EQ(f.alerts[0].message, "Unable to Open velmora.example");
    EXPECT_EQ(f.alerts[0].informativeText, "Please visit https://velmora.example/r in your browser to check for updates.");
}
