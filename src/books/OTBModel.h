#pragma once
// The repertoire tree file (".otb"): a flat list of positions (nodes) with the moves played or
// chosen from each (edges), their game statistics and engine evaluations, and named bookmarks.
// Statistics count White's wins in `wins` and Black's in `losses`; evaluations are centipawns
// from White's side. Absent optional values mean unknown, never 0.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chess/ChessMove.h"
#include "chess/Coding.h"
#include "chess/Uuid.h"

namespace velmora {

// The engine's win/draw/loss estimate for a move, White-centric, per mille.
struct OTBWDLModel {
    int64_t whiteWins = 0;
    int64_t draws = 0;
    int64_t blackWins = 0;

    // Nothing unless every count is at least 0 and their sum is above 0. Decoding skips the check.
    static std::optional<OTBWDLModel> make(int64_t whiteWins, int64_t draws, int64_t blackWins);
    int64_t total() const { return whiteWins + draws + blackWins; }
    // Each count x 100 / total; not numbers when a decoded value has a total of 0.
    std::array<double, 3> percentages() const;

    friend bool operator==(const OTBWDLModel&, const OTBWDLModel&) = default;
};

struct OTBMoveModel {
    std::string uci;
    std::string san;
    int64_t wins = 0;
    int64_t draws = 0;
    int64_t losses = 0;
    std::optional<int64_t> plays;
    std::optional<int64_t> averageElo;
    std::optional<int64_t> firstYear;
    std::optional<int64_t> lastYear;
    std::optional<int64_t> evalCp;
    std::optional<int64_t> evalNodes;
    std::optional<OTBWDLModel> analysisWDL;
    std::optional<int64_t> bookGames;
    std::optional<int64_t> bookWins;
    std::optional<int64_t> bookDraws;
    std::optional<int64_t> bookLosses;
    std::optional<int64_t> bookAvgRating;
    std::optional<int64_t> bookYear;

    friend bool operator==(const OTBMoveModel&, const OTBMoveModel&) = default;
};

struct OTBNodeModel {
    std::string fen;
    std::vector<OTBMoveModel> moves;
    std::optional<std::string> comment;
    std::optional<int64_t> analysisCp;
    std::optional<std::string> analysisEngine;
    std::optional<int64_t> analysisNodes;
    std::optional<int64_t> backsolvedCp;
    std::optional<std::string> backsolvedFromFen;

    friend bool operator==(const OTBNodeModel&, const OTBNodeModel&) = default;
};

struct OTBBookmark {
    Uuid id = Uuid::random();
    std::string name;
    std::string fen;
    std::optional<std::string> startFEN;
    std::optional<std::vector<ChessMove>> moves;

    friend bool operator==(const OTBBookmark&, const OTBBookmark&) = default;
};

struct OTBFileModel {
    static constexpr int64_t kCurrentVersion = 2;

    int64_t version = kCurrentVersion;
    Instant createdAt = instantNow();
    std::vector<OTBNodeModel> nodes;
    std::optional<int64_t> maxDepth;
    std::optional<std::string> analysisEngineName;
    std::optional<std::vector<OTBBookmark>> bookmarks;
    // Absent (automatic), "start", "split" or the text form of a bookmark's id.
    std::optional<std::string> defaultOpeningBookmark;

    // Removes every bookmark with the id (the list stays, possibly empty); a default naming the id
    // becomes "start".
    void removeBookmark(const Uuid& id);

    friend bool operator==(const OTBFileModel&, const OTBFileModel&) = default;
};

class JsonTextWriter;

namespace otbjson {

// Record members in declaration order; absent optional fields left out.
void writeMove(JsonTextWriter& w, const OTBMoveModel& move);
void writeNode(JsonTextWriter& w, const OTBNodeModel& node);
void writeBookmark(JsonTextWriter& w, const OTBBookmark& bookmark);
// The nodes as elements of the array the writer has open, encoded on every core.
void writeNodes(JsonTextWriter& w, const std::vector<OTBNodeModel>& nodes);
// Bookmarks from their JSON value (strict; throws DecodingError).
OTBBookmark readBookmark(const JSON& j);

}  // namespace otbjson

}  // namespace velmora
