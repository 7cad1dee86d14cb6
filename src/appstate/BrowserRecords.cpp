#include "appstate/BrowserRecords.h"

#include <QUrl>

#include "appstate/JsonList.h"

namespace velmora {
namespace {
namespace jr = json_read;

BrowserBookmark site(const char* title, const char* url) {
    BrowserBookmark b;
    b.title = QString::fromUtf8(title);
    b.urlString = QString::fromUtf8(url);
    return b;
}

std::vector<BrowserBookmark> seededDefaultsV1() {
    return {site("Lichess", "https://lichess.org"), site("Chess.com", "https://www.chess.com")};
}

const char* const kStockfishURL = "https://stockfishchess.org/download/";

bool sameSite(const BrowserBookmark& a, const BrowserBookmark& b) {
    return a.title == b.title && a.urlString == b.urlString && a.username == b.username &&
           a.forceLogoutOnLeave == b.forceLogoutOnLeave;
}

constexpr const char* kAddressKeys[] = {"fullName", "email", "phone", "usChessId", "address", "city", "state", "zipCode", "country"};

}  // namespace

JSON BrowserBookmark::toJSON(bool withPassword) const {
    JSON j = JSON::object();
    j["id"] = id.uuidString();
    j["title"] = title.toStdString();
    j["urlString"] = urlString.toStdString();
    if (username) j["username"] = username->toStdString();
    if (withPassword && password) j["password"] = password->toStdString();
    j["forceLogoutOnLeave"] = forceLogoutOnLeave;
    return j;
}

BrowserBookmark BrowserBookmark::fromJSON(const JSON& j) {
    BrowserBookmark b;
    auto id = Uuid::fromString(jr::string(j, "id").toStdString());
    if (!id) throw DecodingError(DecodingError::Kind::dataCorrupted, "bookmark id is not a UUID");
    b.id = *id;
    b.title = jr::string(j, "title");
    b.urlString = jr::string(j, "urlString");
    b.username = jr::optionalString(j, "username");
    b.password = jr::optionalString(j, "password");
    b.forceLogoutOnLeave = jr::boolean(j, "forceLogoutOnLeave");
    return b;
}

std::vector<BrowserBookmark> BrowserBookmark::seededDefaults() {
    auto list = seededDefaultsV1();
    list.push_back(site("FIDE Ratings", "https://ratings.fide.com"));
    list.push_back(site("The Week in Chess", "https://theweekinchess.com"));
    list.push_back(site("ICCF", "https://www.iccf.com"));
    return list;
}

bool BrowserBookmark::matchesSeededDefaultsV1(const std::vector<BrowserBookmark>& bookmarks) {
    const auto v1 = seededDefaultsV1();
    if (bookmarks.size() != v1.size()) return false;
    for (std::size_t i = 0; i < v1.size(); ++i)
        if (!sameSite(bookmarks[i], v1[i])) return false;
    return true;
}

std::vector<BrowserBookmark> BrowserBookmark::ensuringStockfishDefault(std::vector<BrowserBookmark> bookmarks) {
    const QString host = QUrl(QString::fromLatin1(kStockfishURL)).host().toLower();
    for (const auto& b : bookmarks)
        if (QUrl(b.urlString).host().toLower() == host) return bookmarks;
    bookmarks.push_back(site("Stockfish", kStockfishURL));
    return bookmarks;
}

JSON AutofillProfile::toJSON() const {
    const QString* fields[] = {&fullName, &email, &phone, &usChessId, &address, &city, &state, &zipCode, &country};
    JSON j = JSON::object();
    for (std::size_t i = 0; i < std::size(kAddressKeys); ++i) j[kAddressKeys[i]] = fields[i]->toStdString();
    return j;
}

AutofillProfile AutofillProfile::fromJSON(const JSON& j) {
    if (!j.is_object()) throw DecodingError(DecodingError::Kind::typeMismatch, "expected an object");
    AutofillProfile p;
    QString* fields[] = {&p.fullName, &p.email, &p.phone, &p.usChessId, &p.address, &p.city, &p.state, &p.zipCode, &p.country};
    for (std::size_t i = 0; i < std::size(kAddressKeys); ++i) *fields[i] = jr::optionalString(j, kAddressKeys[i]).value_or(QString());
    return p;
}

}  // namespace velmora
