#include "annotations/NAGCatalog.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace velmora {

namespace {

std::mutex& loggerMutex() {
    static std::mutex m;
    return m;
}
std::function<void(std::string_view)>& logger() {
    static std::function<void(std::string_view)> f;
    return f;
}
void debugLog(const std::string& message) {
    std::lock_guard lock(loggerMutex());
    if (logger()) logger()(message);
}

// Reads and decodes one "NAGs.json"; none when it is missing, unreadable or malformed.
std::optional<std::vector<NAGEntry>> readTable(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    try {
        auto j = nlohmann::json::parse(ss.str());
        if (!j.is_array()) return std::nullopt;
        std::vector<NAGEntry> rows;
        for (const auto& row : j) {
            if (!row.is_object() || !row.at("id").is_number_integer() || !row.at("symbol").is_string() ||
                !row.at("description").is_string())
                return std::nullopt;
            rows.push_back(row.template get<NAGEntry>());
        }
        return rows;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::filesystem::path executableDir() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p.parent_path();
}

} // namespace

NAGCatalog::NAGCatalog(Sources sources) : sources_(std::move(sources)) {}

NAGCatalog::Sources NAGCatalog::defaultSources() {
    Sources s;
    std::filesystem::path exe = executableDir();
    std::filesystem::path installed = exe.empty() ? std::filesystem::path() : exe.parent_path() / "share" / "velmora";
    if (!installed.empty()) s.resourceDirs.push_back(installed);
#ifdef VELMORA_RESOURCE_DATA_DIR
    s.resourceDirs.push_back(VELMORA_RESOURCE_DATA_DIR);
#endif
    if (!installed.empty()) s.nestedBundle = installed / "Velmora_Velmora.bundle";
    return s;
}

NAGCatalog& NAGCatalog::shared() {
    static NAGCatalog catalog(defaultSources());
    return catalog;
}

void NAGCatalog::setDebugLogger(std::function<void(std::string_view)> f) {
    std::lock_guard lock(loggerMutex());
    logger() = std::move(f);
}

const std::vector<NAGEntry>& NAGCatalog::builtInTable() {
    static const std::vector<NAGEntry> table = {
        {0, "", "Null annotation"},
        {1, "!", "Good move"},
        {2, "?", "Poor move"},
        {3, "!!", "Brilliant move"},
        {4, "??", "Blunder"},
        {5, "!?", "Interesting / risky move"},
        {6, "?!", "Dubious move"},
        {7, "\u25A1", "Only move (no reasonable alternative)"},
        {8, "??", "Worst move"},
        {9, "=", "Equal position"},
        {10, "=", "Equal chances, quiet position"},
        {11, "=", "Equal chances, active position"},
        {12, "\u221E", "Unclear position"},
        {13, "\u2A72", "White slightly better"},
        {14, "\u2A71", "Black slightly better"},
        {15, "\u00B1", "White better"},
        {16, "\u2213", "Black better"},
        {17, "+/-", "White much better"},
        {18, "-/+", "Black much better"},
        {19, "+-", "White has decisive advantage"},
        {20, "-+", "Black has decisive advantage"},
        {25, "\u2248", "Drawish position"},
        {26, "Zugzwang", "Zugzwang (White to move)"},
        {27, "Zugzwang", "Zugzwang (Black to move)"},
        {36, "\u2192", "White has initiative"},
        {140, "\u2192", "With initiative"},
        {141, "\u2191", "With attack"},
        {142, "\u21C6", "With counterplay"},
        {143, "\u23F3", "With time pressure"},
        {144, "\u25CB", "Without counterplay"},
        {145, "\u2299", "With control of the center"},
        {146, "\u2694", "With kingside attack"},
        {147, "\u2694", "With queenside attack"},
    };
    return table;
}

bool NAGCatalog::loaded() const {
    std::lock_guard lock(mutex_);
    return loaded_;
}

void NAGCatalog::loadIfNeeded() {
    if (loaded_) return;
    auto install = [&](const std::vector<NAGEntry>& rows) {
        table_.clear();
        for (const auto& r : rows) table_[r.id] = {r.symbol, r.description};
        loaded_ = true;
    };
    for (const auto& dir : sources_.resourceDirs) {
        if (auto rows = readTable(dir / "nags" / "NAGs.json")) {
            install(*rows);
            debugLog("[NAGCatalog] Loaded NAGs.json from " + dir.string());
            return;
        }
    }
    if (sources_.nestedBundle) {
        if (auto rows = readTable(*sources_.nestedBundle / "nags" / "NAGs.json")) {
            install(*rows);
            debugLog("[NAGCatalog] Loaded NAGs.json from nested bundle at " + sources_.nestedBundle->string());
            return;
        }
    }
    install(builtInTable());
}

std::optional<std::pair<std::string, std::string>> NAGCatalog::lookup(std::int64_t nag) {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    auto it = table_.find(nag);
    if (it == table_.end()) return std::nullopt;
    return it->second;
}

} // namespace velmora
