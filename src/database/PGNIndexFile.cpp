#include "database/PGNIndexFile.h"

#include <QTextBoundaryFinder>
#include <QTimeZone>

#include <limits>

#include "dbformat/Fingerprinter.h"
#include "pgn/ByteSlice.h"

namespace velmora {

using nlohmann::json;

std::string PGNIndexText::textOf(const std::string& bytes)
{
    if (isValidUtf8(bytes)) return bytes;
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size())).toStdString();
}

std::string PGNIndexText::cut(const std::string& text, int n)
{
    const QString s = QString::fromStdString(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    int count = 0;
    qsizetype end = 0;
    while (count < n) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) return text;
        end = next;
        ++count;
    }
    return s.left(end).toStdString();
}

std::optional<int16_t> PGNIndexText::parseElo(const std::string& text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
        if (value > 40000) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max()) return std::nullopt;
    return int16_t(value);
}

std::string PGNIndexText::isoDate(const QDateTime& t)
{
    return t.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")).toStdString();
}

QDateTime PGNIndexText::parseIsoDate(const std::string& text)
{
    QDateTime t = QDateTime::fromString(QString::fromStdString(text), Qt::ISODate);
    if (!t.isValid()) throw std::out_of_range("not an ISO 8601 date: " + text);
    return t.toUTC();
}

GameIndexEntry GameIndexEntry::from(const PartialGame& game, int64_t fileOffset, int64_t gameLength,
                                    std::optional<size_t> moveCount)
{
    using namespace PGNIndexText;
    if (gameLength < 0 || gameLength > std::numeric_limits<int32_t>::max())
        throw IndexLimitError("A game at byte " + std::to_string(fileOffset) + " spans " + std::to_string(gameLength) +
                              " bytes, more than a PGN index can record.");
    const size_t moves =
        moveCount ? *moveCount : game.mainlineMoves.empty() ? game.sanMoves.size() : game.mainlineMoves.size();
    if (moves > size_t(std::numeric_limits<int16_t>::max()))
        throw IndexLimitError("A game at byte " + std::to_string(fileOffset) + " has " + std::to_string(moves) +
                              " moves, more than a PGN index can record.");
    auto tag = [&](const char* name) -> std::optional<std::string> {
        const auto it = game.headers.find(name);
        if (it == game.headers.end()) return std::nullopt;
        return textOf(it->second);
    };
    auto cutTag = [&](const char* name, int n) -> std::optional<std::string> {
        auto v = tag(name);
        if (v) v = cut(*v, n);
        return v;
    };
    GameIndexEntry e;
    e.fileOffset = fileOffset;
    e.gameLength = int32_t(gameLength);
    e.white = cutTag("White", 64).value_or("Unknown");
    e.black = cutTag("Black", 64).value_or("Unknown");
    e.result = tag("Result").value_or("*");
    e.date = tag("Date").value_or("????.??.??");
    e.event = cutTag("Event", 64);
    e.site = cutTag("Site", 64);
    e.round = cutTag("Round", 16);
    e.eco = cutTag("ECO", 8);
    if (auto v = tag("WhiteElo")) e.whiteElo = parseElo(*v);
    if (auto v = tag("BlackElo")) e.blackElo = parseElo(*v);
    e.moveCount = int16_t(moves);
    e.fingerprint = int32_t(uint32_t(uint64_t(Fingerprinter::fingerprint(game, DedupStrategy::default_))));
    return e;
}

json GameIndexEntry::toJSON() const
{
    json j;
    j["fileOffset"] = fileOffset;
    j["gameLength"] = gameLength;
    j["white"] = white;
    j["black"] = black;
    j["result"] = result;
    j["date"] = date;
    if (event) j["event"] = *event;
    if (site) j["site"] = *site;
    if (round) j["round"] = *round;
    if (eco) j["eco"] = *eco;
    if (whiteElo) j["whiteElo"] = *whiteElo;
    if (blackElo) j["blackElo"] = *blackElo;
    j["moveCount"] = moveCount;
    j["fingerprint"] = fingerprint;
    return j;
}

namespace {

template <class T>
T integer(const json& j, const char* key)
{
    const json& v = j.at(key);
    if (!v.is_number_integer()) throw std::out_of_range(std::string("not an integer: ") + key);
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        if (u > uint64_t(std::numeric_limits<T>::max())) throw std::out_of_range(std::string("out of range: ") + key);
        return T(u);
    }
    const int64_t s = v.get<int64_t>();
    if (s < int64_t(std::numeric_limits<T>::min()) || (s > 0 && uint64_t(s) > uint64_t(std::numeric_limits<T>::max())))
        throw std::out_of_range(std::string("out of range: ") + key);
    return T(s);
}

std::string text(const json& j, const char* key)
{
    const json& v = j.at(key);
    if (!v.is_string()) throw std::out_of_range(std::string("not a string: ") + key);
    return v.get<std::string>();
}

std::optional<std::string> optionalText(const json& j, const char* key)
{
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    return text(j, key);
}

template <class T>
std::optional<T> optionalInteger(const json& j, const char* key)
{
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    return integer<T>(j, key);
}

}  // namespace

GameIndexEntry GameIndexEntry::fromJSON(const json& j)
{
    if (!j.is_object()) throw std::out_of_range("an index entry is not an object");
    GameIndexEntry e;
    e.fileOffset = integer<int64_t>(j, "fileOffset");
    e.gameLength = integer<int32_t>(j, "gameLength");
    e.white = text(j, "white");
    e.black = text(j, "black");
    e.result = text(j, "result");
    e.date = text(j, "date");
    e.event = optionalText(j, "event");
    e.site = optionalText(j, "site");
    e.round = optionalText(j, "round");
    e.eco = optionalText(j, "eco");
    e.whiteElo = optionalInteger<int16_t>(j, "whiteElo");
    e.blackElo = optionalInteger<int16_t>(j, "blackElo");
    e.moveCount = integer<int16_t>(j, "moveCount");
    e.fingerprint = integer<int32_t>(j, "fingerprint");
    return e;
}

json DatabaseIndex::toJSON() const
{
    json j;
    j["version"] = version;
    j["magic"] = magic;
    j["pgnFilePath"] = pgnFilePath.toStdString();
    j["pgnFileSize"] = pgnFileSize;
    j["pgnFileModified"] = PGNIndexText::isoDate(pgnFileModified);
    j["indexCreated"] = PGNIndexText::isoDate(indexCreated);
    j["gameCount"] = gameCount;
    json entries = json::array();
    for (const auto& e : gameEntries) entries.push_back(e.toJSON());
    j["gameEntries"] = std::move(entries);
    return j;
}

DatabaseIndex DatabaseIndex::fromJSON(const json& j)
{
    if (!j.is_object()) throw std::out_of_range("an index is not an object");
    DatabaseIndex d;
    d.version = integer<uint16_t>(j, "version");
    d.magic = integer<uint32_t>(j, "magic");
    d.pgnFilePath = QString::fromStdString(text(j, "pgnFilePath"));
    d.pgnFileSize = integer<int64_t>(j, "pgnFileSize");
    d.pgnFileModified = PGNIndexText::parseIsoDate(text(j, "pgnFileModified"));
    d.indexCreated = PGNIndexText::parseIsoDate(text(j, "indexCreated"));
    d.gameCount = integer<int32_t>(j, "gameCount");
    const json& entries = j.at("gameEntries");
    if (!entries.is_array()) throw std::out_of_range("gameEntries is not an array");
    for (const auto& e : entries) d.gameEntries.push_back(GameIndexEntry::fromJSON(e));
    return d;
}

std::string DatabaseIndex::encode() const
{
    const std::string compact = toJSON().dump();
    // A "/" can only stand inside a string in JSON, so every one of them is escaped.
    std::string out;
    out.reserve(compact.size() + compact.size() / 16);
    for (char c : compact) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}

DatabaseIndex DatabaseIndex::decode(const std::string& text) { return fromJSON(json::parse(text)); }

}  // namespace velmora
