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

// Each meaning at its number in the PGN standard (0 to 47, 130 to 139), so that files written by
// other programs read as they were meant and ours mean the same to them.
const std::vector<NAGEntry>& NAGCatalog::builtInTable() {
    static const std::vector<NAGEntry> table = {
        {0, "", "Null annotation"},
        {1, "!", "Good move"},
        {2, "?", "Poor move"},
        {3, "!!", "Brilliant move"},
        {4, "??", "Blunder"},
        {5, "!?", "Interesting / risky move"},
        {6, "?!", "Dubious move"},
        {7, "\u25A1", "Forced move (all others lose quickly)"},
        {8, "\u25A1", "Only move (no reasonable alternative)"},
        {9, "??", "Worst move"},
        {10, "=", "Drawish position"},
        {11, "=", "Equal chances, quiet position"},
        {12, "=", "Equal chances, active position"},
        {13, "\u221E", "Unclear position"},
        {14, "\u2A72", "White slightly better"},
        {15, "\u2A71", "Black slightly better"},
        {16, "\u00B1", "White better"},
        {17, "\u2213", "Black better"},
        {18, "+-", "White has decisive advantage"},
        {19, "-+", "Black has decisive advantage"},
        {20, "+--", "White has crushing advantage"},
        {21, "--+", "Black has crushing advantage"},
        {22, "Zugzwang", "Zugzwang (White to move)"},
        {23, "Zugzwang", "Zugzwang (Black to move)"},
        {24, "\u25CB", "White has a slight space advantage"},
        {25, "\u25CB", "Black has a slight space advantage"},
        {26, "\u25CB", "White has a moderate space advantage"},
        {27, "\u25CB", "Black has a moderate space advantage"},
        {28, "\u25CB", "White has a decisive space advantage"},
        {29, "\u25CB", "Black has a decisive space advantage"},
        {30, "\u2191\u2191", "White has a slight development advantage"},
        {31, "\u2191\u2191", "Black has a slight development advantage"},
        {32, "\u2191\u2191", "White has a moderate development advantage"},
        {33, "\u2191\u2191", "Black has a moderate development advantage"},
        {34, "\u2191\u2191", "White has a decisive development advantage"},
        {35, "\u2191\u2191", "Black has a decisive development advantage"},
        {36, "\u2191", "White has initiative"},
        {37, "\u2191", "Black has initiative"},
        {38, "\u2191", "White has a lasting initiative"},
        {39, "\u2191", "Black has a lasting initiative"},
        {40, "\u2192", "White has the attack"},
        {41, "\u2192", "Black has the attack"},
        {42, "", "White has insufficient compensation for the material"},
        {43, "", "Black has insufficient compensation for the material"},
        {44, "=\u221E", "White has compensation for the material"},
        {45, "=\u221E", "Black has compensation for the material"},
        {46, "=\u221E", "White has more than enough compensation for the material"},
        {47, "=\u221E", "Black has more than enough compensation for the material"},
        {130, "\u21C6", "White has slight counterplay"},
        {131, "\u21C6", "Black has slight counterplay"},
        {132, "\u21C6", "White has counterplay"},
        {133, "\u21C6", "Black has counterplay"},
        {134, "\u21C6", "White has decisive counterplay"},
        {135, "\u21C6", "Black has decisive counterplay"},
        {136, "\u23F3", "White is in time pressure"},
        {137, "\u23F3", "Black is in time pressure"},
        {138, "\u23F3", "White is in severe time pressure"},
        {139, "\u23F3", "Black is in severe time pressure"},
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
