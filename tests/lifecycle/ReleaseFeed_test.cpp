#include "lifecycle/ReleaseFeed.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

AppUpdateFeed feed(const char* text) { return AppUpdateFeed::read(QByteArray(text)); }

AppUpdateRelease release(const QString& version, std::optional<QString> build = std::nullopt) {
    AppUpdateRelease r;
    r.version = version;
    r.build = std::move(build);
    return r;
}

AppReleaseIdentity installed(std::optional<QString> version, std::optional<QString> build = std::nullopt) {
    AppReleaseIdentity id;
    id.marketingVersion = std::move(version);
    id.buildNumber = std::move(build);
    return id;
}

} // namespace

TEST(ReleaseFeed, PicksTheReleaseByChannelThenRole) {
    struct Case {
        const char* json;
        std::optional<QString> version;
    } cases[] = {
        {R"({"channels":{"current":{"version":"A"}},"current":{"version":"B"}})", "A"},
        {R"({"current":{"version":"B"},"channels":{"beta":{"version":"C"}}})", "B"},
        {R"({"channels":{"beta":{"version":"C"}},"beta":{"version":"D"}})", "C"},
        {R"({"beta":{"version":" D \n"}})", "D"},
        {R"({"channels":{}})", std::nullopt},
        {R"({"channels":null,"current":null})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto r = feed(c.json).latestRelease();
        EXPECT_EQ(r ? std::optional<QString>(r->version) : std::nullopt, c.version);
    }
}

TEST(ReleaseFeed, RejectsMalformedDocuments) {
    const char* bad[] = {
        "not json",
        "[1,2]",
        R"({"current":{"build":"1"}})",
        R"({"current":{"version":3}})",
        R"({"current":{"version":"1","pageURL":42}})",
        R"({"current":{"version":"1","notesURL":"http://bad host/"}})",
        R"({"updatesPageURL":true})",
        R"({"current":{"version":"1","summary":7}})",
        R"({"beta":"1.0"})",
        R"({"channels":[]})",
    };
    for (const char* b : bad) {
        SCOPED_TRACE(b);
        EXPECT_THROW(feed(b), AppUpdateFeedError);
    }
}

TEST(ReleaseFeed, FlexibleReaders) {
    struct Case {
        const char* build;
        std::optional<QString> text;
    } builds[] = {{"812", "812"}, {"812.9", "812"}, {"-3.7", "-3"}, {R"("  ")", std::nullopt},
                  {"true", std::nullopt}, {R"(" 7b ")", "7b"}, {"1e20", std::nullopt}, {"null", std::nullopt}};
    for (const Case& c : builds) {
        SCOPED_TRACE(c.build);
        const QByteArray doc = QByteArray(R"({"current":{"version":"1","build":)") + c.build + "}}";
        EXPECT_EQ(AppUpdateFeed::read(doc).current->build, c.text);
    }

    struct Schema {
        const char* value;
        std::optional<std::int64_t> n;
    } schemas[] = {{"3", 3}, {R"(" 3 ")", 3}, {R"("+4")", 4}, {R"("-2")", -2}, {R"("3.0")", std::nullopt},
                   {"3.5", std::nullopt}, {R"("99999999999999999999")", std::nullopt}, {R"("")", std::nullopt}};
    for (const Schema& s : schemas) {
        SCOPED_TRACE(s.value);
        EXPECT_EQ(AppUpdateFeed::read(QByteArray(R"({"schemaVersion":)") + s.value + "}").schemaVersion, s.n);
    }

    const QDateTime instant = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    struct Date {
        const char* value;
        std::optional<QDateTime> date;
    } dates[] = {
        {"1714564800", instant},
        {R"("1714564800")", instant},
        {R"("2024-05-01T12:00:00Z")", instant},
        {R"(" 2024-05-01T14:00:00+02:00 ")", instant},
        {R"("2024-05-01T12:00:00.250Z")", instant.addMSecs(250)},
        {R"("2024-05-01")", std::nullopt},
        {R"("2024-05-01T12:00:00")", std::nullopt},
        {R"("yesterday")", std::nullopt},
        {"{}", std::nullopt},
    };
    for (const Date& d : dates) {
        SCOPED_TRACE(d.value);
        const auto f = AppUpdateFeed::read(QByteArray(R"({"current":{"version":"1","publishedAt":)") + d.value + "}}");
        EXPECT_EQ(f.current->publishedAt, d.date);
    }
}

TEST(ReleaseFeed, VersionComponentsAndComparison) {
    using V = std::vector<std::int64_t>;
    EXPECT_EQ(AppUpdateVersionIdentity::components(QString("2.10.3")), (V{2, 10, 3}));
    EXPECT_EQ(AppUpdateVersionIdentity::components(QString("v2.0-beta3 (build 7)")), (V{2, 0, 3, 7}));
    EXPECT_EQ(AppUpdateVersionIdentity::components(QString("beta")), V{});
    EXPECT_EQ(AppUpdateVersionIdentity::components(std::nullopt), V{});
    // Arabic-Indic digits are numeric but not ASCII: the run is dropped, the others stay.
    EXPECT_EQ(AppUpdateVersionIdentity::components(QString::fromUtf8("1.\u0662.3")), (V{1, 3}));
    EXPECT_EQ(AppUpdateVersionIdentity::components(QString("1.99999999999999999999.2")), (V{1, 2}));

    using O = ReleaseOrder;
    struct Case {
        AppUpdateRelease release;
        AppReleaseIdentity installed;
        std::optional<O> order;
    } cases[] = {
        {release("1.10"), installed("1.9"), O::newer},
        {release("1.9"), installed("1.10"), O::older},
        {release("1.0", "5"), installed("1", "5"), O::same},
        {release("2.0-beta3", "5"), installed("2.0", "5"), O::newer},
        {release("2.1", "120"), installed("2.1", "119"), O::newer},
        {release("2.1"), installed("2.1", "45"), O::older},
        {release("v2"), installed("2"), O::same},
        {release("beta"), installed("beta"), O::same},
        {release("beta"), installed(" beta "), O::same},
        {release("beta"), installed("Beta"), std::nullopt},
        {release("beta"), installed("beta", "7"), std::nullopt},
        {release("beta", "7"), installed("beta", "7"), O::same},
        {release("2.1"), installed(std::nullopt, "7"), std::nullopt},
        {release("beta"), installed(std::nullopt), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.release.token() + " vs " + c.installed.marketingVersion.value_or("-")).toStdString());
        EXPECT_EQ(c.release.comparison(c.installed), c.order);
    }
}

TEST(ReleaseFeed, TokensAndDisplayTexts) {
    EXPECT_EQ(release("2.1", "812").token(), "2.1#812");
    EXPECT_EQ(release("2.1").token(), "2.1");
    EXPECT_EQ(release("2.1", "812").displayString(), "Version 2.1 (812)");
    EXPECT_EQ(release("2.1", "2.1").displayString(), "Version 2.1");
    EXPECT_EQ(release("2.1").displayString(), "Version 2.1");
}

TEST(CachedUpdateState, SummaryLineTable) {
    using S = AppUpdateCheckStatus;
    const AppReleaseIdentity mine = installed("2.1", "119");
    struct Case {
        std::optional<AppUpdateRelease> cached;
        S status;
        QString text;
    } cases[] = {
        {std::nullopt, S::neverChecked, "Not checked yet"},
        {std::nullopt, S::upToDate, "No release metadata available"},
        {std::nullopt, S::updateAvailable, "No release metadata available"},
        {std::nullopt, S::failed, "Unable to reach velmora.example"},
        {release("2.2"), S::neverChecked, "Version 2.2 (cached)"},
        {release("2.2"), S::failed, "Version 2.2 (cached; last check failed)"},
        {release("2.2"), S::updateAvailable, "Version 2.2 available on velmora.example"},
        {release("2.1", "119"), S::upToDate, "Version 2.1 (119) matches " + mine.displayString()},
        {release("2.1"), S::upToDate, "Version 2.1 (installed build is newer)"},
        {release("beta"), S::upToDate, "Version beta (version comparison unavailable)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        AppUpdateCachedState state;
        state.latestBeta = c.cached;
        state.lastStatus = c.status;
        EXPECT_EQ(state.releaseSummary(mine, "velmora.example"), c.text);
    }
}

TEST(CachedUpdateState, RoundTripsWithTheSameEpochs) {
    AppUpdateCachedState state;
    state.lastCheckDate = QDateTime(QDate(2026, 12, 1), QTime(8, 30, 15, 500), Qt::UTC);
    state.lastStatus = AppUpdateCheckStatus::failed;
    AppUpdateRelease r = release("2.2", "813");
    r.publishedAt = QDateTime(QDate(2026, 11, 20), QTime(10, 0), Qt::UTC);
    r.pageURL = QUrl("https://velmora.example/releases/2.2");
    r.notesURL = QUrl("https://velmora.example/notes/2.2?x=a%20b");
    r.summary = "Faster imports";
    state.latestBeta = r;
    state.lastFailureSummary = "velmora.example returned HTTP 404.";
    state.lastPromptedReleaseToken = "2.2#813";

    const AppUpdateCachedState back = AppUpdateCachedState::fromJSON(state.toJSON());
    EXPECT_EQ(back, state);
    EXPECT_EQ(back.latestBeta->publishedAt, r.publishedAt); // not shifted by the 31 years between the epochs
    EXPECT_EQ(AppUpdateCachedState::fromJSON(AppUpdateCachedState::empty().toJSON()), AppUpdateCachedState::empty());

    // "lastCheckDate" counts from 2001-01-01: 0 is that instant.
    const auto zero = AppUpdateCachedState::fromJSON(R"({"lastCheckDate":0,"lastStatus":"upToDate"})");
    EXPECT_EQ(zero.lastCheckDate, QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
}

TEST(CachedUpdateState, UnreadableRecords) {
    const char* bad[] = {
        R"({"lastStatus":"fine"})",
        R"({})",
        R"({"lastStatus":"upToDate","lastCheckDate":"yesterday"})",
        R"({"lastStatus":"upToDate","lastPromptedReleaseToken":5})",
        R"({"lastStatus":"upToDate","latestBeta":{"build":"5"}})",
        "garbage",
    };
    for (const char* b : bad) {
        SCOPED_TRACE(b);
        EXPECT_THROW(AppUpdateCachedState::fromJSON(QByteArray(b)), AppUpdateFeedError);
    }
}
