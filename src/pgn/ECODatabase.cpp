#include "pgn/ECODatabase.h"

#include "pgn/PGNNormalizer.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace velmora {

std::vector<std::string> DetailedOpening::moveList() const {
    std::vector<std::string> moves;
    std::size_t i = 0;
    while (i < pgn.size()) {
        const std::size_t sp = pgn.find(' ', i);
        const std::size_t end = sp == std::string::npos ? pgn.size() : sp;
        const std::string_view piece(pgn.data() + i, end - i);
        const bool numberOnly =
            std::all_of(piece.begin(), piece.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
        if (!piece.empty() && !numberOnly) moves.emplace_back(piece);
        i = end + 1;
    }
    return moves;
}

std::string ECODatabase::normalizeMove(std::string_view san) {
    std::string_view t = pgntext::trim(san);
    while (!t.empty() && (t.back() == '+' || t.back() == '#' || t.back() == '!' || t.back() == '?'))
        t.remove_suffix(1);
    if (t == "0-0") return "O-O";
    if (t == "0-0-0") return "O-O-O";
    return std::string(t);
}

namespace {

void readTSV(const std::filesystem::path& file, std::vector<DetailedOpening>& out) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t t1 = line.find('\t');
        const std::size_t t2 = t1 == std::string::npos ? std::string::npos : line.find('\t', t1 + 1);
        if (t2 == std::string::npos) continue;
        DetailedOpening o{line.substr(0, t1), line.substr(t1 + 1, t2 - t1 - 1), line.substr(t2 + 1)};
        const bool header = first && o.ecoCode == "eco" && o.name == "name";
        first = false;
        if (!header && !o.ecoCode.empty()) out.push_back(std::move(o));
    }
}

bool hasECO(const std::filesystem::path& dir) {
    std::error_code ec;
    return !dir.empty() && std::filesystem::is_directory(dir / "eco", ec);
}

}  // namespace

ECODatabase::ECODatabase(const std::filesystem::path& ecoDirectory) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(ecoDirectory, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".tsv") files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) readTSV(f, openings_);
    for (std::size_t i = 0; i < openings_.size(); ++i) insert(static_cast<std::int32_t>(i));
}

void ECODatabase::insert(std::int32_t index) {
    std::int32_t node = 0;
    for (const std::string& move : openings_[static_cast<std::size_t>(index)].moveList()) {
        const std::string key = normalizeMove(move);
        auto& children = nodes_[static_cast<std::size_t>(node)].children;
        auto it = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.first == key; });
        if (it != children.end()) {
            node = it->second;
            continue;
        }
        const auto child = static_cast<std::int32_t>(nodes_.size());
        children.emplace_back(key, child);
        nodes_.emplace_back();
        node = child;
    }
    // The first line listed for a move sequence names it.
    if (node != 0 && nodes_[static_cast<std::size_t>(node)].opening < 0) nodes_[static_cast<std::size_t>(node)].opening = index;
}

std::optional<DetailedOpening> ECODatabase::findBestMatchingOpening(const std::vector<std::string>& moves) const {
    std::int32_t node = 0;
    std::int32_t best = -1;
    for (const std::string& move : moves) {
        const std::string key = normalizeMove(move);
        const auto& children = nodes_[static_cast<std::size_t>(node)].children;
        auto it = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.first == key; });
        if (it == children.end()) break;
        node = it->second;
        if (nodes_[static_cast<std::size_t>(node)].opening >= 0) best = nodes_[static_cast<std::size_t>(node)].opening;
    }
    if (best < 0) return std::nullopt;
    return openings_[static_cast<std::size_t>(best)];
}

std::filesystem::path ECODatabase::dataDirectory() {
    if (const char* env = std::getenv("VELMORA_DATA_DIR"); env && *env && hasECO(env)) return env;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path dir = exe.parent_path();
        for (const char* rel : {"data", "../data", "../share/velmora/data"})
            if (hasECO(dir / rel)) return (dir / rel).lexically_normal();
    }
    // Builds run from the source tree find the data next to the sources.
    const std::filesystem::path source = VELMORA_SOURCE_DATA_DIR;
    if (hasECO(source)) return source.lexically_normal();
    return {};
}

const ECODatabase& ECODatabase::shared() {
    static const ECODatabase instance = [] {
        const std::filesystem::path dir = dataDirectory();
        return dir.empty() ? ECODatabase() : ECODatabase(dir / "eco");
    }();
    return instance;
}

}  // namespace velmora
