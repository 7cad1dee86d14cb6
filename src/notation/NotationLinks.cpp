#include "notation/NotationLinks.h"

#include <cctype>
#include <limits>

namespace velmora::notation {

namespace {
bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<std::string> NotationLink::first(std::string_view name) const {
    for (const auto& item : queryItems)
        if (item.name == name) return item.value;
    return std::nullopt;
}

bool NotationLink::hasItem(std::string_view name) const {
    for (const auto& item : queryItems)
        if (item.name == name) return true;
    return false;
}

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string percentEncodeQueryValue(std::string_view value) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        const bool keep = isAsciiAlpha(static_cast<char>(c)) || isAsciiDigit(static_cast<char>(c)) ||
                          std::string_view("-._~:@/?!$'()*+,;").find(static_cast<char>(c)) != std::string_view::npos;
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::optional<NotationLink> parseNotationLink(std::string_view url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAsciiAlpha(url[0])) return std::nullopt;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = url[i];
        if (!isAsciiAlpha(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    NotationLink link;
    link.scheme = std::string(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 1);
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const std::size_t end = rest.find_first_of("/?");
        const std::string_view host = rest.substr(0, end);
        if (!host.empty()) link.host = percentDecode(host);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    if (const std::size_t q = rest.find('?'); q != std::string_view::npos) {
        link.hasQuery = true;
        std::string_view query = rest.substr(q + 1);
        while (true) {
            const std::size_t amp = query.find('&');
            const std::string_view item = query.substr(0, amp);
            QueryItem qi;
            if (const std::size_t eq = item.find('='); eq != std::string_view::npos) {
                qi.name = percentDecode(item.substr(0, eq));
                qi.value = percentDecode(item.substr(eq + 1));
            } else {
                qi.name = percentDecode(item);
            }
            link.queryItems.push_back(std::move(qi));
            if (amp == std::string_view::npos) break;
            query.remove_prefix(amp + 1);
        }
        // "?" alone has no items.
        if (link.queryItems.size() == 1 && link.queryItems[0].name.empty() && !link.queryItems[0].value)
            link.queryItems.clear();
    }
    return link;
}

std::optional<std::int64_t> readInteger(std::string_view text) {
    if (text.empty()) return std::nullopt;
    bool negative = false;
    std::size_t i = 0;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i >= text.size()) return std::nullopt;
    unsigned long long value = 0;
    const unsigned long long limit = negative ? static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max()) + 1
                                              : static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
    for (; i < text.size(); ++i) {
        if (!isAsciiDigit(text[i])) return std::nullopt;
        value = value * 10 + static_cast<unsigned long long>(text[i] - '0');
        if (value > limit) return std::nullopt;
    }
    if (negative) return value == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(value);
    return static_cast<std::int64_t>(value);
}

std::string uuidText(const Uuid& id) {
    std::string s = id.uuidString();
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

namespace {
std::string lineText(const std::optional<Uuid>& lineId) { return lineId ? uuidText(*lineId) : std::string("nil"); }
}  // namespace

std::string PGNLinkBuilder::jumpLink(int ply, const std::optional<Uuid>& lineId, const std::optional<std::string>& signature) {
    std::string out = "velmora://jump?ply=" + std::to_string(ply) + "&var=" + lineText(lineId);
    if (signature && !signature->empty()) out += "&sig=" + percentEncodeQueryValue(*signature);
    return out;
}

std::string PGNLinkBuilder::commentLink(int ply, const std::optional<Uuid>& lineId, std::string_view kind) {
    const std::string_view k = (kind == "pre" || kind == "post") ? kind : std::string_view("post");
    return "cmt://edit?ply=" + std::to_string(ply) + "&var=" + lineText(lineId) + "&kind=" + std::string(k);
}

std::string PGNLinkBuilder::nagLink(int nag, int ply) { return "nag://" + std::to_string(nag) + "?ply=" + std::to_string(ply); }

std::string PGNLinkBuilder::toggleLink(std::string_view variationKey) { return "varctl://toggle?key=" + std::string(variationKey); }

std::string VariationKeyUtil::key(const std::optional<Uuid>& gameId, const std::optional<Uuid>& parentId, int startPly,
                                  const Uuid& lineId) {
    return (gameId ? uuidText(*gameId) : std::string("nogame")) + "/" + (parentId ? uuidText(*parentId) : std::string("root")) +
           "/" + std::to_string(startPly) + "/" + uuidText(lineId);
}

std::set<std::string> PGNVariationExpansionPolicy::retainedKeys(const std::set<std::string>& keys, const std::optional<Uuid>& gameId) {
    const std::string prefix = (gameId ? uuidText(*gameId) : std::string("nogame")) + "/";
    std::set<std::string> out;
    for (const auto& k : keys)
        if (k.compare(0, prefix.size(), prefix) == 0) out.insert(k);
    return out;
}

std::optional<ContextHit> contextHit(std::string_view url) {
    const auto link = parseNotationLink(url);
    if (!link) return std::nullopt;
    const bool move = link->scheme == "velmora";
    if (move) {
        if (link->host != std::optional<std::string>("jump") || link->queryItems.empty()) return std::nullopt;
    } else if (link->scheme == "cmt") {
        if (link->host != std::optional<std::string>("edit") || link->queryItems.empty()) return std::nullopt;
    } else {
        return std::nullopt;
    }
    const auto plyText = link->first("ply");
    if (!plyText) return std::nullopt;
    const auto ply = readInteger(*plyText);
    if (!ply || *ply < std::numeric_limits<int>::min() || *ply > std::numeric_limits<int>::max()) return std::nullopt;
    ContextHit hit;
    hit.ply = static_cast<int>(*ply);
    if (const auto var = link->first("var")) {
        hit.isInVariation = *var != "nil";
        if (hit.isInVariation) hit.variationId = Uuid::fromString(*var);
    }
    if (move) hit.variationSignature = link->first("sig");
    return hit;
}

std::string sanitizeFragment(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t len = 1;
        if (c >= 0xF0) len = 4;
        else if (c >= 0xE0) len = 3;
        else if (c >= 0xC0) len = 2;
        if (len == 1 && (isAsciiAlpha(static_cast<char>(c)) || isAsciiDigit(static_cast<char>(c)) || c == '_' || c == '-'))
            out += static_cast<char>(c);
        else
            out += '-';
        i += len;
    }
    const std::size_t b = out.find_first_not_of('-');
    if (b == std::string::npos) return "item";
    const std::size_t e = out.find_last_not_of('-');
    return out.substr(b, e - b + 1);
}

std::optional<ExportAnchorMetadata> anchorMetadata(std::string_view url) {
    const auto link = parseNotationLink(url);
    if (!link) return std::nullopt;
    ExportAnchorMetadata m;
    m.rawURL = std::string(url);
    auto variationText = [&] {
        const auto v = link->first("var");
        const std::string t = v ? *v : std::string("nil");
        return t == "nil" ? std::string("mainline") : t;
    };
    if (link->scheme == "velmora" || link->scheme == "cmt") {
        const bool move = link->scheme == "velmora";
        if (link->host != std::optional<std::string>(move ? "jump" : "edit") || link->queryItems.empty()) return std::nullopt;
        const auto plyText = link->first("ply");
        const auto ply = plyText ? readInteger(*plyText) : std::nullopt;
        if (!ply) return std::nullopt;
        m.ply = ply;
        m.variation = variationText();
        if (move) {
            m.type = "move";
            m.id = "move-" + std::to_string(*ply) + "-" + sanitizeFragment(*m.variation);
        } else {
            const auto kind = link->first("kind");
            m.kind = kind ? *kind : std::string("post");
            m.type = "comment";
            m.id = "comment-" + *m.kind + "-" + std::to_string(*ply) + "-" + sanitizeFragment(*m.variation);
        }
        return m;
    }
    if (link->scheme == "nag") {
        m.kind = link->host ? *link->host : std::string("nag");
        const auto plyValue = link->first("ply");
        const std::string plyText = plyValue ? *plyValue : std::string("0");
        m.type = "nag";
        m.id = "nag-" + sanitizeFragment(*m.kind) + "-" + sanitizeFragment(plyText);
        m.ply = readInteger(plyText);
        return m;
    }
    return std::nullopt;
}

}  // namespace velmora::notation
