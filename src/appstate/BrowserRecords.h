#pragma once
// The in-app browser's saved sites and the autofill profile, as the settings store keeps them.
#include <QString>

#include <optional>
#include <vector>

#include "chess/Coding.h"
#include "chess/Uuid.h"

namespace velmora {

struct BrowserBookmark {
    Uuid id = Uuid::random();
    QString title;
    QString urlString;
    std::optional<QString> username;
    // Kept in the keychain, never in the stored list (older lists carried it in clear text).
    std::optional<QString> password;
    bool forceLogoutOnLeave = false;

    friend bool operator==(const BrowserBookmark&, const BrowserBookmark&) = default;

    // "id", "title", "urlString", "username" (when present), "forceLogoutOnLeave"; "password"
    // only when asked (a legacy clear-text password not yet in the keychain).
    JSON toJSON(bool withPassword = false) const;
    static BrowserBookmark fromJSON(const JSON& j);  // throws DecodingError; reads a legacy "password"

    // The default sites of a fresh installation.
    static std::vector<BrowserBookmark> seededDefaults();
    // True when the list still equals the first version of the default sites (ids aside).
    static bool matchesSeededDefaultsV1(const std::vector<BrowserBookmark>& bookmarks);
    // The list with the Stockfish download site appended unless a bookmark for its host exists.
    static std::vector<BrowserBookmark> ensuringStockfishDefault(std::vector<BrowserBookmark> bookmarks);
};

struct AutofillProfile {
    QString fullName;
    QString email;
    QString phone;
    QString usChessId;
    QString address;
    QString city;
    QString state;
    QString zipCode;
    QString country;
    // The card lives in memory and in the keychain only.
    QString cardNumber;
    QString cardExpiration;
    QString cardCVV;
    QString cardholderName;

    friend bool operator==(const AutofillProfile&, const AutofillProfile&) = default;

    // The nine address fields only; a missing key reads as "".
    JSON toJSON() const;
    static AutofillProfile fromJSON(const JSON& j);  // throws DecodingError when not an object
};

}  // namespace velmora
