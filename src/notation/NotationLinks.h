#pragma once
// The links of the rendered movetext, read and written by one small parser of our own: move links
// "velmora://jump?ply=&var=&sig=", comment links "cmt://edit?ply=&var=&kind=", NAG links
// "nag://<code>?ply=" and fold links "varctl://toggle?key=". Schemes, hosts and item names are
// compared exactly (a general URL parser lower-cases hosts and reads "nag://14" as an address).
// None of these links is ever handed to the operating system.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chess/Uuid.h"

namespace velmora::notation {

struct QueryItem {
    std::string name;
    std::optional<std::string> value;  // none: the item has no "="
};

// "scheme:" ["//" host] [path] ["?" query] ["#" fragment], query items percent-decoded in order.
struct NotationLink {
    std::string scheme;
    std::optional<std::string> host;
    std::vector<QueryItem> queryItems;
    bool hasQuery = false;

    // Value of the first item with that name (none when absent or without a value).
    std::optional<std::string> first(std::string_view name) const;
    bool hasItem(std::string_view name) const;
};

// None when the text has no scheme ("letter *(letter / digit / + - .)" followed by ":").
std::optional<NotationLink> parseNotationLink(std::string_view url);
// A decimal integer with an optional leading sign that fits 64 bits.
std::optional<std::int64_t> readInteger(std::string_view text);
std::string percentEncodeQueryValue(std::string_view value);
std::string percentDecode(std::string_view text);

// Canonical upper-case UUID text.
std::string uuidText(const Uuid& id);

struct PGNLinkBuilder {
    static std::string jumpLink(int ply, const std::optional<Uuid>& lineId, const std::optional<std::string>& signature);
    // Any kind but "pre" and "post" becomes "post".
    static std::string commentLink(int ply, const std::optional<Uuid>& lineId, std::string_view kind);
    static std::string nagLink(int nag, int ply);
    static std::string toggleLink(std::string_view variationKey);
};

struct VariationKeyUtil {
    // <game or "nogame">/<parent or "root">/<start ply>/<line id>
    static std::string key(const std::optional<Uuid>& gameId, const std::optional<Uuid>& parentId, int startPly,
                           const Uuid& lineId);
};

struct PGNVariationExpansionPolicy {
    // The keys that begin with the game's id and "/"; without a game id, the "nogame" keys.
    static std::set<std::string> retainedKeys(const std::set<std::string>& keys, const std::optional<Uuid>& gameId);
};

// What a right-click on a move or comment link names.
struct ContextHit {
    int ply = 0;
    bool isInVariation = false;
    std::optional<Uuid> variationId;
    std::optional<std::string> variationSignature;
    friend bool operator==(const ContextHit&, const ContextHit&) = default;
};
std::optional<ContextHit> contextHit(std::string_view link);

// One anchor of the HTML export.
struct ExportAnchorMetadata {
    std::string id;
    std::string type;
    std::optional<std::int64_t> ply;
    std::optional<std::string> variation;
    std::optional<std::string> kind;
    std::string rawURL;
    friend bool operator==(const ExportAnchorMetadata&, const ExportAnchorMetadata&) = default;
};
std::optional<ExportAnchorMetadata> anchorMetadata(std::string_view link);
// Every character outside [A-Za-z0-9_-] becomes "-", then "-" is trimmed; empty gives "item".
std::string sanitizeFragment(std::string_view text);

}  // namespace velmora::notation
