#include "books/OTBCheckpoint.h"

#include "books/AtomicFileWriter.h"
#include "books/IsoDate.h"
#include "books/JsonFields.h"
#include "books/JsonTextWriter.h"
#include "books/TreeDocumentReader.h"

namespace velmora {

namespace {

void encodeTo(const OTBCheckpoint& c, JsonTextWriter& w) {
    w.beginObject();
    w.member("version", c.version);
    w.member("timestamp", isodate::format(c.timestamp));
    w.member("sourceURL", c.sourceURL);
    w.member("gameIndex", c.gameIndex);
    w.member("totalGames", c.totalGames);
    w.key("nodes");
    w.beginArray();
    otbjson::writeNodes(w, c.nodes);
    w.endArray();
    w.key("nodeComments");
    w.beginObject();
    for (const auto& [key, text] : c.nodeComments) w.member(key, text);
    w.endObject();
    w.member("maxDepth", c.maxDepth);
    w.member("includeVariations", c.includeVariations);
    w.member("includeComments", c.includeComments);
    w.optionalMember("fileOffset", c.fileOffset);
    w.optionalMember("sourceSize", c.sourceSize);
    w.optionalMember("sourceModificationTime", c.sourceModificationTime);
    w.optionalMember("sourceGameCount", c.sourceGameCount);
    w.endObject();
    w.finish();
}

OTBCheckpoint fromDocument(TreeDocument&& doc) {
    using namespace jsonfields;
    const JSON& j = doc.members;
    OTBCheckpoint c;
    c.version = requireInt(j, "version");
    const auto stamp = isodate::parse(requireString(j, "timestamp"));
    if (!stamp)
        throw DecodingError(DecodingError::Kind::dataCorrupted,
                            "Expected date string to be ISO8601-formatted (key \"timestamp\").");
    c.timestamp = *stamp;
    c.sourceURL = requireString(j, "sourceURL");
    c.gameIndex = requireInt(j, "gameIndex");
    c.totalGames = requireInt(j, "totalGames");
    if (!doc.nodes) keyNotFound("nodes");
    const JSON& comments = require(j, "nodeComments");
    if (!comments.is_object()) typeMismatch("nodeComments", "Dictionary");
    for (auto it = comments.begin(); it != comments.end(); ++it)
        c.nodeComments[it.key()] = asString(it.value(), "nodeComments." + it.key());
    c.maxDepth = requireInt(j, "maxDepth");
    c.includeVariations = asBool(require(j, "includeVariations"), "includeVariations");
    c.includeComments = asBool(require(j, "includeComments"), "includeComments");
    c.fileOffset = optionalInt(j, "fileOffset");
    c.sourceSize = optionalInt(j, "sourceSize");
    c.sourceModificationTime = optionalInt(j, "sourceModificationTime");
    c.sourceGameCount = optionalInt(j, "sourceGameCount");
    c.nodes = std::move(*doc.nodes);
    return c;
}

bool unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string OTBCheckpoint::encode() const {
    std::string text;
    JsonTextWriter w([&](std::string_view bytes) { text.append(bytes); }, false);
    encodeTo(*this, w);
    return text;
}

void OTBCheckpoint::write(const std::filesystem::path& file) const {
    AtomicFileWriter out(file);
    JsonTextWriter w([&](std::string_view bytes) { out.write(bytes); }, false);
    encodeTo(*this, w);
    out.commit();
}

OTBCheckpoint OTBCheckpoint::read(const std::filesystem::path& file) { return fromDocument(readTreeDocument(file, {})); }

OTBCheckpoint OTBCheckpoint::decode(std::string_view text) { return fromDocument(readTreeDocumentText(text, {})); }

std::string fileURLString(const std::filesystem::path& path) {
    const std::string p = std::filesystem::absolute(path).lexically_normal().string();
    std::string out = "file://";
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : p) {
        if (unreserved(c)) {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::optional<std::filesystem::path> pathFromFileURL(std::string_view url) {
    constexpr std::string_view scheme = "file://";
    if (url.substr(0, scheme.size()) != scheme) return std::nullopt;
    url.remove_prefix(scheme.size());
    // An authority part ("file://localhost/...") is dropped.
    if (!url.empty() && url.front() != '/') {
        const auto slash = url.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        url.remove_prefix(slash);
    }
    std::string path;
    for (size_t i = 0; i < url.size(); ++i) {
        if (url[i] == '%' && i + 2 < url.size() && hexValue(url[i + 1]) >= 0 && hexValue(url[i + 2]) >= 0) {
            path.push_back(char(hexValue(url[i + 1]) * 16 + hexValue(url[i + 2])));
            i += 2;
        } else {
            path.push_back(url[i]);
        }
    }
    return std::filesystem::path(path);
}

}  // namespace velmora
