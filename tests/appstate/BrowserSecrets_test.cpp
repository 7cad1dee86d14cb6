// Saved sites and the autofill card: secrets live in the keychain only, a slow or silent keychain
// never holds up the start, clear-text passwords of older lists stay until the keychain really
// holds them, and a removed site's password leaves the keychain.
#include "AppStateTestSupport.h"

using namespace velmora;
using namespace velmora::testing;

namespace {

const QString kMain = QStringLiteral("com.velmora.velmora");
const QString kLegacy = QStringLiteral("com.velmora.ai");
const Uuid kClub = *Uuid::fromString("00000000-0000-4000-8000-0000000000B1");
const Uuid kNews = *Uuid::fromString("00000000-0000-4000-8000-0000000000B2");

QByteArray storedBookmarks(StoreHarness& h) { return h.reread().data(QStringLiteral("browser_bookmarks_v1")); }

}  // namespace

TEST(BrowserSecrets, ASlowKeychainDoesNotHoldUpTheStartAndTheCardArrivesLater) {
    StoreHarness h;
    h.secretService->latencyMs = 200;  // a blocking start would take over a second
    h.secretService->put(kLegacy, "autofill_card_number", "4111 1111");
    AppState& state = h.make();
    // Each read takes 200 ms: a start that waited for them would come back with the keychain read.
    EXPECT_FALSE(state.keychainLoaded()) << "the keychain is read off the GUI thread";
    EXPECT_TRUE(state.autofillProfile().cardNumber.isEmpty());
    ASSERT_TRUE(pumpUntil([&] { return state.keychainLoaded(); }));
    EXPECT_EQ(state.autofillProfile().cardNumber, QStringLiteral("4111 1111"));
    EXPECT_EQ(h.secretService->item(kMain, "autofill_card_number"), QStringLiteral("4111 1111"))
        << "an item of the older service is copied forward";
    const QByteArray profile = h.reread().data(QStringLiteral("browser_autofill_profile_v1"));
    EXPECT_FALSE(profile.contains("cardNumber"));
    EXPECT_FALSE(profile.contains("4111"));
}

TEST(BrowserSecrets, AKeychainThatDoesNotAnswerIsGivenUpForTheSession) {
    StoreHarness h;
    h.keychainTimeoutMs = 1000;
    h.secretService->hang = true;
    AppState& state = h.make();
    EXPECT_FALSE(state.keychainLoaded()) << "the start does not wait for the keychain's time-out";
    ASSERT_TRUE(pumpUntil([&] { return state.keychainLoaded(); }, 3000));
    AutofillProfile p = state.autofillProfile();
    p.cardNumber = QStringLiteral("5500");
    state.setAutofillProfile(p);
    state.saveAutofillCreditCardToKeychain();
    state.waitForKeychain();
    EXPECT_EQ(state.autofillProfile().cardNumber, QStringLiteral("5500"));
    EXPECT_FALSE(h.reread().data(QStringLiteral("browser_autofill_profile_v1")).contains("5500")) << "never in a file";
    h.secretService->hang = false;
}

TEST(BrowserSecrets, ClearTextPasswordsLeaveTheListOnlyOnceTheKeychainHoldsThem) {
    StoreHarness h;
    h.copySettingsFixture("legacy_bookmarks.json");
    AppState& state = h.make();
    h.settle();
    EXPECT_EQ(h.secretService->item(kMain, AppState::bookmarkPasswordAccount(kClub)), QStringLiteral("hunter2"));
    EXPECT_FALSE(storedBookmarks(h).contains("hunter2"));
    EXPECT_EQ(state.browserBookmarks().front().password, QStringLiteral("hunter2"));
    EXPECT_EQ(state.browserSelectedBookmarkID(), kNews);

    // The next start reads the password back from the keychain.
    h.state.reset();
    AppState& again = h.make();
    ASSERT_TRUE(pumpUntil([&] { return again.keychainLoaded(); }));
    EXPECT_EQ(again.browserBookmarks().front().password, QStringLiteral("hunter2"));
}

TEST(BrowserSecrets, ClearTextPasswordsStayWhenTheKeychainKeepsThemForThisSessionOnly) {
    struct Row {
        const char* name;
        std::function<void(StoreHarness&)> prepare;
    };
    const std::vector<Row> rows{
        {"memory keychain", [](StoreHarness&) { KeychainService::setBackend(std::make_shared<MemoryKeychainBackend>()); }},
        {"refused writes", [](StoreHarness& h) { h.secretService->failWrites = true; }},
        {"switched off", [](StoreHarness&) { qputenv("VELMORA_DISABLE_KEYCHAIN", "1"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StoreHarness h;
        h.copySettingsFixture("legacy_bookmarks.json");
        row.prepare(h);
        h.make();
        h.settle();
        EXPECT_TRUE(storedBookmarks(h).contains("hunter2")) << "nothing the user had is lost";
        qputenv("VELMORA_DISABLE_KEYCHAIN", "0");
    }
}

TEST(BrowserSecrets, ARemovedSiteLosesItsPasswordAndTheSelectionMoves) {
    StoreHarness h;
    h.copySettingsFixture("legacy_bookmarks.json");
    AppState& state = h.make();
    h.settle();
    ASSERT_TRUE(h.secretService->item(kMain, AppState::bookmarkPasswordAccount(kClub)));

    auto sites = state.browserBookmarks();
    sites.erase(sites.begin());  // the club site
    state.setBrowserBookmarks(sites);
    h.settle();
    EXPECT_FALSE(h.secretService->item(kMain, AppState::bookmarkPasswordAccount(kClub)));

    state.setBrowserBookmarks({});
    EXPECT_FALSE(state.browserSelectedBookmarkID());
    EXPECT_FALSE(h.reread().contains(QStringLiteral("browser_selected_bookmark_id")));

    // A new password goes to the keychain, never into the list.
    BrowserBookmark site;
    site.title = "Site";
    site.urlString = "https://example.org";
    site.password = QStringLiteral("s3cret");
    state.setBrowserBookmarks({site});
    h.settle();
    EXPECT_FALSE(state.browserSelectedBookmarkID()) << "with nothing selected, nothing is chosen for the user";
    EXPECT_EQ(h.secretService->item(kMain, AppState::bookmarkPasswordAccount(site.id)), QStringLiteral("s3cret"));
    EXPECT_FALSE(storedBookmarks(h).contains("s3cret"));
}

TEST(BrowserSecrets, AnEmptyOrFirstVersionListGetsTheCurrentDefaultSites) {
    for (const QByteArray& stored : {QByteArray("[]"), QByteArray(R"([{"id":"00000000-0000-4000-8000-000000000001","title":"Lichess","urlString":"https://lichess.org","forceLogoutOnLeave":false},{"id":"00000000-0000-4000-8000-000000000002","title":"Chess.com","urlString":"https://www.chess.com","forceLogoutOnLeave":false}])")}) {
        StoreHarness h;
        h.defaults().setData(QStringLiteral("browser_bookmarks_v1"), stored);
        AppState& state = h.make();
        auto expected = BrowserBookmark::ensuringStockfishDefault(BrowserBookmark::seededDefaults());
        ASSERT_EQ(state.browserBookmarks().size(), expected.size());
        EXPECT_EQ(state.browserBookmarks().back().title, QStringLiteral("Stockfish"));
        EXPECT_EQ(state.browserSelectedBookmarkID(), state.browserBookmarks().front().id);
    }
}

TEST(BrowserSecrets, TheCardIsSavedFieldByFieldAndAnEmptyFieldIsDeletedEverywhere) {
    StoreHarness h;
    h.secretService->put(kLegacy, "autofill_card_cvv", "999");
    AppState& state = h.make();
    ASSERT_TRUE(pumpUntil([&] { return state.keychainLoaded(); }));
    AutofillProfile p = state.autofillProfile();
    p.fullName = "Ana";
    p.cardNumber = "4000";
    p.cardCVV.clear();
    state.setAutofillProfile(p);
    state.saveAutofillCreditCardToKeychain();
    state.waitForKeychain();
    EXPECT_EQ(h.secretService->item(kMain, "autofill_card_number"), QStringLiteral("4000"));
    EXPECT_FALSE(h.secretService->item(kMain, "autofill_card_cvv"));
    EXPECT_FALSE(h.secretService->item(kLegacy, "autofill_card_cvv"));
    const QByteArray profile = h.reread().data(QStringLiteral("browser_autofill_profile_v1"));
    EXPECT_TRUE(profile.contains("\"fullName\":\"Ana\""));
    EXPECT_FALSE(profile.contains("4000"));

    // A failed write stops the sequence and is not reported as saved.
    h.secretService->failWrites = true;
    p.cardNumber = "4001";
    p.cardExpiration = "12/30";
    state.setAutofillProfile(p);
    LogCapture log;
    state.saveAutofillCreditCardToKeychain();
    state.waitForKeychain();
    EXPECT_TRUE(log.contains("[Autofill] Failed to save credit card info to Keychain: "));
    EXPECT_FALSE(log.contains("[Autofill] Saved credit card info to Keychain"));
    EXPECT_EQ(h.secretService->item(kMain, "autofill_card_number"), QStringLiteral("4000"));
}
