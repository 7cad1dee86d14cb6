// The in-app browser's saved sites with their passwords in the keychain, and the autofill profile
// whose card fields live in the keychain only. Keychain calls run off the GUI thread (SecretStore).
#include "appstate/AppStateInternal.h"
#include "appstate/SecretStore.h"

namespace velmora {
namespace {

const QStringList& cardAccounts() {
    static const QStringList accounts{QStringLiteral("autofill_card_number"), QStringLiteral("autofill_card_expiration"),
                                      QStringLiteral("autofill_card_cvv"), QStringLiteral("autofill_cardholder_name")};
    return accounts;
}

QString* cardField(AutofillProfile& p, int index) {
    QString* fields[] = {&p.cardNumber, &p.cardExpiration, &p.cardCVV, &p.cardholderName};
    return fields[index];
}

bool sameCard(const AutofillProfile& a, const AutofillProfile& b) {
    return a.cardNumber == b.cardNumber && a.cardExpiration == b.cardExpiration && a.cardCVV == b.cardCVV &&
           a.cardholderName == b.cardholderName;
}

}  // namespace

QString AppState::bookmarkPasswordAccount(const Uuid& bookmarkID) {
    return QStringLiteral("browser_bookmark_password_") + QString::fromStdString(bookmarkID.uuidString());
}

void AppState::loadBrowserSettings() {
    std::vector<BrowserBookmark> bookmarks;
    const QString key = QString::fromLatin1(browserBookmarksStorageKey);
    if (auto stored = readStoredList<BrowserBookmark>(key, QStringLiteral("browser bookmarks"), &BrowserBookmark::fromJSON))
        bookmarks = std::move(*stored);
    if (bookmarks.empty() || BrowserBookmark::matchesSeededDefaultsV1(bookmarks)) {
        bookmarks = BrowserBookmark::seededDefaults();
    } else {
        // Passwords that older versions kept in the list stay there until the keychain holds them.
        for (const auto& b : bookmarks)
            if (b.password && !b.password->isEmpty()) clearTextPasswordSites_.insert(b.id);
    }
    bookmarks = BrowserBookmark::ensuringStockfishDefault(std::move(bookmarks));
    setBrowserBookmarks(std::move(bookmarks));

    std::optional<Uuid> selected;
    if (auto raw = store_->optString(QString::fromLatin1(browserSelectedBookmarkIDStorageKey)))
        if (auto id = Uuid::fromString(raw->toStdString()))
            for (const auto& b : browserBookmarks_)
                if (b.id == *id) selected = *id;
    if (!selected && !browserBookmarks_.empty()) selected = browserBookmarks_.front().id;
    setBrowserSelectedBookmarkID(selected);

    if (auto data = store_->optData(QString::fromLatin1(autofillProfileStorageKey)))
        if (auto parsed = json_read::parse(*data)) {
            try {
                setAutofillProfile(AutofillProfile::fromJSON(*parsed));
            } catch (const std::exception&) {
            }
        }

    // The card and the site passwords come from the keychain without holding up the start.
    QStringList accounts = cardAccounts();
    for (const auto& b : browserBookmarks_)
        if (!clearTextPasswordSites_.contains(b.id)) accounts.push_back(bookmarkPasswordAccount(b.id));
    cardEditedSinceRead_ = false;
    QPointer<AppState> self(this);
    secrets_->read(accounts, [self](std::vector<SecretStore::ReadResult> results, bool timedOut) {
        if (!self) return;
        std::vector<std::pair<QString, std::optional<QString>>> values;
        bool cardStopped = false;
        for (auto& r : results) {
            if (r.error) {
                if (cardAccounts().contains(r.account) && !cardStopped) {
                    VLOG_ERROR(Log::Category::Service,
                               QStringLiteral("[Autofill] Failed to load credit card info from Keychain: ") + r.error->description());
                    cardStopped = true;
                }
                continue;
            }
            if (cardAccounts().contains(r.account) && cardStopped) continue;
            values.emplace_back(r.account, r.value);
        }
        self->applyKeychainReads(values, timedOut);
    });
}

void AppState::applyKeychainReads(const std::vector<std::pair<QString, std::optional<QString>>>& values, bool timedOut) {
    if (timedOut) {
        VLOG_ERROR(Log::Category::Service, "[Autofill] The keychain did not answer; the card and site passwords were not loaded");
    } else {
        if (!cardEditedSinceRead_) {
            AutofillProfile profile = autofillProfile_;
            for (const auto& [account, value] : values) {
                const int index = cardAccounts().indexOf(account);
                if (index >= 0) *cardField(profile, index) = value.value_or(QString());
            }
            setAutofillProfile(std::move(profile));
            cardEditedSinceRead_ = false;
        }
        auto bookmarks = browserBookmarks_;
        bool changed = false;
        for (const auto& [account, value] : values) {
            for (auto& b : bookmarks) {
                if (bookmarkPasswordAccount(b.id) != account) continue;
                keychainPasswords_[b.id] = value.value_or(QString());
                // A password set meanwhile wins over the one read.
                if (!b.password && value && !value->isEmpty()) {
                    b.password = value;
                    changed = true;
                }
            }
        }
        if (changed) publish(browserBookmarks_, std::move(bookmarks), QStringLiteral("browserBookmarks"));
    }
    keychainLoaded_ = true;
    syncBookmarkPasswords(browserBookmarks_);
    emit keychainReadFinished();
}

void AppState::setBrowserBookmarks(std::vector<BrowserBookmark> bookmarks) {
    const auto previous = browserBookmarks_;
    if (browserSelectedBookmarkID_) {
        const bool present = std::any_of(bookmarks.begin(), bookmarks.end(),
                                         [&](const BrowserBookmark& b) { return b.id == *browserSelectedBookmarkID_; });
        if (!present)
            setBrowserSelectedBookmarkID(bookmarks.empty() ? std::nullopt : std::optional<Uuid>(bookmarks.front().id));
    }
    browserBookmarks_ = std::move(bookmarks);
    writeBookmarks();
    syncBookmarkPasswords(previous);
    emit propertyChanged(QStringLiteral("browserBookmarks"));
}

void AppState::writeBookmarks() {
    JSON array = JSON::array();
    for (const auto& b : browserBookmarks_) array.push_back(b.toJSON(clearTextPasswordSites_.contains(b.id)));
    writeJSON(QString::fromLatin1(browserBookmarksStorageKey), array);
}

void AppState::syncBookmarkPasswords(const std::vector<BrowserBookmark>& previous) {
    QPointer<AppState> self(this);
    // Sites no longer in the list lose their stored password.
    for (const auto& old : previous) {
        const bool kept = std::any_of(browserBookmarks_.begin(), browserBookmarks_.end(),
                                      [&](const BrowserBookmark& b) { return b.id == old.id; });
        if (kept) continue;
        keychainPasswords_.erase(old.id);
        clearTextPasswordSites_.remove(old.id);
        secrets_->remove(bookmarkPasswordAccount(old.id), [](const SecretStore::WriteResult& r) {
            if (r.error)
                VLOG_ERROR(Log::Category::Service,
                           QStringLiteral("[Browser] Failed to delete a removed site's password from Keychain: ") +
                               r.error->description());
        });
    }
    for (const auto& b : browserBookmarks_) {
        const QString wanted = b.password.value_or(QString());
        const bool legacy = clearTextPasswordSites_.contains(b.id);
        const auto known = keychainPasswords_.find(b.id);
        // Until the start-up read has told what the keychain holds, only clear-text passwords move.
        if (!legacy && known == keychainPasswords_.end()) {
            if (!keychainLoaded_) continue;
        } else if (!legacy && known->second == wanted) {
            continue;
        }
        keychainPasswords_[b.id] = wanted;
        const Uuid id = b.id;
        auto done = [self, id, wanted](const SecretStore::WriteResult& r) {
            if (!self) return;
            if (r.error || r.timedOut) {
                self->keychainPasswords_.erase(id);
                if (r.error)
                    VLOG_ERROR(Log::Category::Service,
                               QStringLiteral("[Browser] Failed to save a site password to Keychain: ") + r.error->description());
                return;
            }
            // The clear-text copy in the list goes only once the keychain really holds the password.
            if (r.durable && self->clearTextPasswordSites_.contains(id)) {
                const bool stillSame = std::any_of(self->browserBookmarks_.begin(), self->browserBookmarks_.end(),
                                                   [&](const BrowserBookmark& x) { return x.id == id && x.password.value_or(QString()) == wanted; });
                if (stillSame) {
                    self->clearTextPasswordSites_.remove(id);
                    self->writeBookmarks();
                }
            }
        };
        if (wanted.isEmpty()) {
            clearTextPasswordSites_.remove(b.id);
            secrets_->remove(bookmarkPasswordAccount(b.id), done);
        } else {
            secrets_->write(bookmarkPasswordAccount(b.id), wanted, done);
        }
    }
}

void AppState::setBrowserSelectedBookmarkID(std::optional<Uuid> id) {
    const QString key = QString::fromLatin1(browserSelectedBookmarkIDStorageKey);
    if (id) store_->setString(key, QString::fromStdString(id->uuidString()));
    else store_->remove(key);
    publish(browserSelectedBookmarkID_, id, QStringLiteral("browserSelectedBookmarkID"));
}

void AppState::setBrowserPendingNavigateBookmarkID(std::optional<Uuid> id) {
    publish(browserPendingNavigateBookmarkID_, id, QStringLiteral("browserPendingNavigateBookmarkID"));
}

void AppState::setAutofillProfile(AutofillProfile profile) {
    if (!sameCard(profile, autofillProfile_)) cardEditedSinceRead_ = true;
    writeJSON(QString::fromLatin1(autofillProfileStorageKey), profile.toJSON());
    publish(autofillProfile_, std::move(profile), QStringLiteral("autofillProfile"));
}

void AppState::saveAutofillCreditCardToKeychain() {
    // One field after the other, in the order of the accounts; the first error stops the rest.
    struct Step {
        QPointer<AppState> self;
        AutofillProfile profile;
        bool allDurable = true;
    };
    auto state = std::make_shared<Step>(Step{QPointer<AppState>(this), autofillProfile_, true});
    auto next = std::make_shared<std::function<void(int)>>();
    *next = [state, next](int index) {
        if (!state->self) return;
        if (index == cardAccounts().size()) {
            if (state->allDurable) VLOG_DEBUG(Log::Category::Service, "[Autofill] Saved credit card info to Keychain");
            else
                VLOG_INFO(Log::Category::Service,
                          "[Autofill] No keychain is available; the credit card info is kept for this session only");
            *next = nullptr;  // breaks the cycle
            return;
        }
        const QString value = *cardField(state->profile, index);
        auto done = [state, next, index](const SecretStore::WriteResult& r) {
            if (r.error) {
                VLOG_ERROR(Log::Category::Service,
                           QStringLiteral("[Autofill] Failed to save credit card info to Keychain: ") + r.error->description());
                *next = nullptr;
                return;
            }
            state->allDurable = state->allDurable && r.durable;
            (*next)(index + 1);
        };
        if (value.isEmpty()) state->self->secrets_->remove(cardAccounts().at(index), done);
        else state->self->secrets_->write(cardAccounts().at(index), value, done);
    };
    (*next)(0);
}

void AppState::loadAutofillCreditCardFromKeychain() {
    cardEditedSinceRead_ = false;
    QPointer<AppState> self(this);
    secrets_->read(cardAccounts(), [self](std::vector<SecretStore::ReadResult> results, bool timedOut) {
        if (!self || timedOut || self->cardEditedSinceRead_) return;
        AutofillProfile profile = self->autofillProfile_;
        for (const auto& r : results) {
            if (r.error) {
                VLOG_ERROR(Log::Category::Service,
                           QStringLiteral("[Autofill] Failed to load credit card info from Keychain: ") + r.error->description());
                break;
            }
            *cardField(profile, static_cast<int>(cardAccounts().indexOf(r.account))) = r.value.value_or(QString());
        }
        self->setAutofillProfile(std::move(profile));
        self->cardEditedSinceRead_ = false;
    });
}

}  // namespace velmora
