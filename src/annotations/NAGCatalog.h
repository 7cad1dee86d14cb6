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
