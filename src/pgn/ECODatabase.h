#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// One opening of the shipped opening lists.
struct DetailedOpening {
    std::string ecoCode;
    std::string name;
    std::string pgn;

    // The SAN moves of `pgn`: blank-separated pieces, move numbers (digits and dots only) dropped.
    std::vector<std::string> moveList() const;
    bool operator==(const DetailedOpening&) const = default;
};

// The opening catalogue read from data/eco/*.tsv (eco, name, pgn per line).
class ECODatabase {
public:
    // Created on first use from the data folder (see dataDirectory()); empty when none is found.
    static const ECODatabase& shared();

    ECODatabase() = default;
    // Reads every *.tsv of the folder, in name order.
    explicit ECODatabase(const std::filesystem::path& ecoDirectory);

    // The deepest opening whose whole line is a prefix of the moves; nothing for no moves or no match.
    std::optional<DetailedOpening> findBestMatchingOpening(const std::vector<std::string>& moves) const;

    const std::vector<DetailedOpening>& openings() const { return openings_; }

    // SAN compared without check, mate and annotation marks, castling with zeros read as letters.
    static std::string normalizeMove(std::string_view san);

    // The program's data folder: $VELMORA_DATA_DIR, else next to the executable, else the source
    // tree this file was built from. Empty when none holds an "eco" folder.
    static std::filesystem::path dataDirectory();

private:
    struct Node {
        std::vector<std::pair<std::string, std::int32_t>> children;
        std::int32_t opening = -1;
    };
    void insert(std::int32_t index);

    std::vector<DetailedOpening> openings_;
    std::vector<Node> nodes_{Node{}};
};

}  // namespace velmora
