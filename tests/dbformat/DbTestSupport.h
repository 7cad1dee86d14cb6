#pragma once
// Small helpers shared by the binary database tests: temporary folders, games, byte fixtures.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chess/ChessGame.h"
#include "chess/PGNDate.h"
#include "dbformat/BinaryGameRecord.h"
#include "dbformat/BinaryMetadataCoder.h"

namespace velmora {
// Readable failure output for records.
inline void PrintTo(const BinaryGameRecord& r, std::ostream* os) {
    *os << "{#" << r.locator.index.value_or(-1) << " " << r.metadata.white << " - " << r.metadata.black << " @"
        << r.locator.offset << "+" << r.locator.length << " fp " << r.locator.fingerprint.value_or(0) << " "
        << r.locator.filePath << "}";
}
}  // namespace velmora

namespace velmora::testing {

using Bytes = std::vector<uint8_t>;

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vmrdb-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline Bytes readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::filesystem::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

inline Bytes fromHex(const std::string& hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ' || hex[i] == '\n') {
            ++i;
            continue;
        }
        out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

inline void putU32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void putU64(Bytes& b, uint64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A game with distinct headers and a short PGN text; n varies everything.
inline ChessGame sampleGame(int n) {
    ChessGame g;
    g.white = "White " + std::to_string(n);
    g.black = "Black Player " + std::to_string(n % 97);
    g.result = kAllGameResults[size_t(n % 4)];
    g.date = makeUTCDate(1990 + n % 30, 1 + n % 12, 1 + n % 28);
    if (n % 3) g.event = "Event " + std::to_string(n % 11);
    if (n % 5) g.site = "Site";
    if (n % 7) g.round = std::to_string(n % 9 + 1);
    if (n % 2) g.whiteElo = 1500 + n % 1300;
    if (n % 4) g.blackElo = 1400 + n % 1200;
    if (n % 6) g.timeControl = "300+3";
    if (n % 8) g.eco = "B" + std::to_string(10 + n % 90);
    if (n % 10) g.opening = "Sicilian Defense";
    g.pgn = "[Event \"Event\"]\n[White \"" + g.white + "\"]\n[Black \"" + g.black + "\"]\n\n1. e4 c5 2. Nf3 d6 " +
            std::to_string(n) + "... " + std::string(rawValue(g.result)) + "\n";
    g.cachedPlyCount = 4 + n % 50;
    return g;
}

}  // namespace velmora::testing
