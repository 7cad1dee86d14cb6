#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// One row of "NAGs.json".
struct NAGEntry {
    std::int64_t id = 0;
    std::string symbol;
    std::string description;

    friend bool operator==(const NAGEntry&, const NAGEntry&) = default;
};

// JSON form of a row: "id", "symbol" and "description", all required when reading.
template <class Json>
void to_json(Json& j, const NAGEntry& e) {
    j = Json::object();
    j["id"] = e.id;
    j["symbol"] = e.symbol;
    j["description"] = e.description;
}
template <class Json>
void from_json(const Json& j, NAGEntry& e) {
    e.id = j.at("id").template get<std::int64_t>();
    e.symbol = j.at("symbol").template get<std::string>();
    e.description = j.at("description").template get<std::string>();
}

// NAG number -> (symbol, description), loaded once from "NAGs.json" or, when no readable copy
// is found, from the built-in table.
class NAGCatalog {
public:
    struct Sources {
        std::vector<std::filesystem::path> resourceDirs; // tried in order: main resources, then the code's own
        std::optional<std::filesystem::path> nestedBundle; // "Velmora_Velmora.bundle" inside the main resources
    };

    explicit NAGCatalog(Sources sources);
    static NAGCatalog& shared();
    static Sources defaultSources();
    static const std::vector<NAGEntry>& builtInTable();
    // Receives the catalog's debug messages; the application connects it to its log.
    static void setDebugLogger(std::function<void(std::string_view)> logger);

    std::optional<std::pair<std::string, std::string>> lookup(std::int64_t nag);
    bool loaded() const;

private:
    void loadIfNeeded();

    Sources sources_;
    mutable std::mutex mutex_;
    bool loaded_ = false;
    std::map<std::int64_t, std::pair<std::string, std::string>> table_;
};

} // namespace velmora
