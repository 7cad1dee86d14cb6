#include "browser/DatabaseRecords.h"

#include <QUrl>

namespace velmora {

namespace {

const JSON& required(const JSON& j, const char* key)
{
    if (!j.is_object()) throw DecodingError(DecodingError::Kind::typeMismatch, "expected an object");
    const auto it = j.find(key);
    if (it == j.end()) throw DecodingError(DecodingError::Kind::keyNotFound, std::string("missing key ") + key);
    return *it;
}

std::string requiredString(const JSON& j, const char* key)
{
    const JSON& v = required(j, key);
    if (!v.is_string()) throw DecodingError(DecodingError::Kind::typeMismatch, std::string(key) + " is not a string");
    return v.get<std::string>();
}

int64_t requiredInteger(const JSON& j, const char* key)
{
    const JSON& v = required(j, key);
    if (!v.is_number_integer()) throw DecodingError(DecodingError::Kind::typeMismatch, std::string(key) + " is not an integer");
    return v.get<int64_t>();
}

QDateTime requiredDate(const JSON& j, const char* key)
{
    const JSON& v = required(j, key);
    if (!v.is_number()) throw DecodingError(DecodingError::Kind::typeMismatch, std::string(key) + " is not a date");
    // Seconds since 2001-01-01, the program's date coding.
    const double seconds = v.get<double>();
    return QDateTime::fromMSecsSinceEpoch(qint64((seconds + double(kReferenceDateUnixSeconds)) * 1000.0), Qt::UTC);
}

double encodedDate(const QDateTime& d)
{
    return double(d.toMSecsSinceEpoch()) / 1000.0 - double(kReferenceDateUnixSeconds);
}

}  // namespace

std::string_view rawValue(PlayerColor c)
{
    switch (c) {
    case PlayerColor::white: return "white";
    case PlayerColor::black: return "black";
    case PlayerColor::both: return "both";
    }
    return "both";
}

void to_json(JSON& j, PlayerColor c) { j = std::string(rawValue(c)); }

void from_json(const JSON& j, PlayerColor& c)
{
    if (!j.is_string()) throw DecodingError(DecodingError::Kind::typeMismatch, "player colour is not a string");
    const std::string s = j.get<std::string>();
    if (s == "white") c = PlayerColor::white;
    else if (s == "black") c = PlayerColor::black;
    else if (s == "both") c = PlayerColor::both;
    else throw DecodingError(DecodingError::Kind::dataCorrupted, "unknown player colour " + s);
}

JSON encodeDatabase(const ChessDatabase& d)
{
    JSON j = JSON::object();
    j["name"] = d.name.toStdString();
    j["filePath"] = QUrl::fromLocalFile(d.filePath).toString(QUrl::FullyEncoded).toStdString();
    j["createdDate"] = encodedDate(d.createdDate);
    j["modifiedDate"] = encodedDate(d.modifiedDate);
    j["gameCount"] = d.gameCount;
    j["playerCount"] = d.playerCount;
    j["tournamentCount"] = d.tournamentCount;
    j["fileSize"] = d.fileSize.toStdString();
    return j;
}

ChessDatabase decodeDatabase(const JSON& j)
{
    const std::string name = requiredString(j, "name");
    const QUrl url(QString::fromStdString(requiredString(j, "filePath")));
    if (!url.isValid() || !url.isLocalFile())
        throw DecodingError(DecodingError::Kind::dataCorrupted, "filePath is not a file URL");
    const QDateTime created = requiredDate(j, "createdDate");
    const QDateTime modified = requiredDate(j, "modifiedDate");
    const int64_t games = requiredInteger(j, "gameCount");
    const int64_t players = requiredInteger(j, "playerCount");
    const int64_t tournaments = requiredInteger(j, "tournamentCount");
    const std::string size = requiredString(j, "fileSize");
    ChessDatabase d(QString::fromStdString(name), url.toLocalFile());
    d.createdDate = created;
    d.modifiedDate = modified;
    d.gameCount = games;
    d.playerCount = players;
    d.tournamentCount = tournaments;
    d.fileSize = QString::fromStdString(size);
    return d;
}

JSON encodeGameRow(const DatabaseGameRow& row)
{
    JSON j = JSON::object();
    j["id"] = row.id;
    j["game"] = row.game.toJSON();
    j["sequenceNumber"] = row.sequenceNumber;
    return j;
}

DatabaseGameRow decodeGameRow(const JSON& j)
{
    DatabaseGameRow row;
    row.id = requiredInteger(j, "id");
    row.game = ChessGame::fromJSON(required(j, "game"));
    row.sequenceNumber = requiredInteger(j, "sequenceNumber");
    return row;
}

}  // namespace velmora
