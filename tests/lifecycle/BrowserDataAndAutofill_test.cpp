// Logging out of marked sites on quit (which hosts, and what belongs to them) and reading an
// exported autofill file back.
#include "lifecycle/AutofillProfileImporter.h"
#include "lifecycle/BrowserWebsiteData.h"

#include "appstate/AppStateTestSupport.h"

#include <QTemporaryDir>

using namespace velmora;
using namespace velmora::testing;
namespace BW = velmora::BrowserWebsiteData;

TEST(BrowserWebsiteData, CanonicalHostsDropOnePrefix) {
    const std::pair<const char*, const char*> cases[] = {
        {"example.org", "example.org"},     {" Example.ORG \n", "example.org"}, {"www.example.org", "example.org"},
        {".example.org", "example.org"},    {"www.www.example.org", "www.example.org"},
        {".www.example.org", "www.example.org"}, {"   ", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(BW::canonicalHost(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    EXPECT_EQ(BW::canonicalHosts({"example.org", " WWW.Example.org", ".example.org"}), QSet<QString>{"example.org"});
}

TEST(BrowserWebsiteData, RecordsAndCookiesOfTheHostItsSubDomainsAndParentsMatch) {
    const QSet<QString> targets = BW::canonicalHosts({"chess.example.org"});
    const std::pair<const char*, bool> cases[] = {
        {"chess.example.org", true},
        {".chess.example.org", true},        // a cookie for the domain
        {"www.chess.example.org", true},
        {"play.chess.example.org", true},    // a sub-domain
        {"example.org", true},               // a parent domain
        {"morechess.example.org", false},    // ends with the letters, not a sub-domain
        {"xchess.example.org", false},
        {"example.com", false},
        {"", false},
        {"  ", false},
    };
    for (const auto& [host, match] : cases) EXPECT_EQ(BW::matches(QString::fromUtf8(host), targets), match) << host;
    // Blank hosts make a set that matches nothing.
    EXPECT_FALSE(BW::matches(QStringLiteral("example.org"), BW::canonicalHosts({"  ", ""})));
}

TEST(BrowserWebsiteData, HostsOfTheSitesMarkedToLogOut) {
    auto site = [](const char* url, bool logout) {
        BrowserBookmark b;
        b.urlString = QString::fromUtf8(url);
        b.forceLogoutOnLeave = logout;
        return b;
    };
    const std::vector<BrowserBookmark> sites{
        site("https://lichess.org/study", true),  site("https://chess.com", false),
        site("https://lichess.org/", true),       site("not a url at all %%", true),
        site("mailto:someone@example.org", true), site("https://www.chessbase.com/x", true),
    };
    EXPECT_EQ(BW::hostsToClear(sites), (std::vector<QString>{"lichess.org", "lichess.org", "www.chessbase.com"}));
    EXPECT_TRUE(BW::hostsToClear({site("https://a.org", false)}).empty());
    // Without a browser store the clearing ends at once, with or without hosts.
    LogCapture log;
    await(BW::clearWebsiteData({}));
    EXPECT_FALSE(log.contains("[BROWSER]"));
    await(BW::clearWebsiteData(BW::hostsToClear(sites)));
    EXPECT_TRUE(log.contains("skipped clearing website data on exit for 2 host(s)"));
}

TEST(AutofillProfileImporter, ReadsTheAddressFieldsOnly) {
    QTemporaryDir dir;
    auto file = [&](const char* name, const QByteArray& content) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    };
    EXPECT_EQ(await(AutofillProfileImporter::load(file("empty.json", "{}"))), AutofillProfile{});

    const AutofillProfile cityOnly = await(AutofillProfileImporter::load(file("city.json", R"({"city":"Reykjavik"})")));
    AutofillProfile expected;
    expected.city = QStringLiteral("Reykjavik");
    EXPECT_EQ(cityOnly, expected);

    const AutofillProfile withCard = await(AutofillProfileImporter::load(
        file("card.json", R"({"fullName":"A B","cardNumber":"4111111111111111","cardCVV":"123","zipCode":null,"extra":true})")));
    EXPECT_EQ(withCard.fullName, QStringLiteral("A B"));
    EXPECT_TRUE(withCard.cardNumber.isEmpty());
    EXPECT_TRUE(withCard.cardCVV.isEmpty());
    EXPECT_TRUE(withCard.zipCode.isEmpty());

    // Every failure reaches the caller; none gives a profile.
    const std::pair<const char*, QString> failures[] = {
        {"a number for a field", file("zip.json", R"({"zipCode":10115})")},
        {"an array at the top", file("array.json", R"([{"city":"x"}])")},
        {"not JSON", file("text.json", "city = x")},
        {"a missing file", dir.filePath("absent.json")},
        {"a folder", dir.path()},
    };
    auto threw = [](QString path) -> QCoro::Task<bool> {
        try {
            (void)co_await AutofillProfileImporter::load(path);
        } catch (const std::exception&) {
            co_return true;
        }
        co_return false;
    };
    for (const auto& [name, path] : failures) EXPECT_TRUE(await(threw(path))) << name;
}
