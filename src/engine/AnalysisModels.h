#pragma once
// Values passed around the engine side: search limits, scores, lines, analysis state, errors.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace velmora {

struct SearchLimits {
    struct Depth { std::int64_t plies; bool operator==(const Depth&) const = default; };
    struct Movetime { std::int64_t milliseconds; bool operator==(const Movetime&) const = default; };
    struct Nodes { std::int64_t count; bool operator==(const Nodes&) const = default; };
    struct GameTime {
        std::int64_t wtime, btime, winc, binc;
        std::optional<std::int64_t> movestogo;
        bool operator==(const GameTime&) const = default;
    };
    struct Infinite { bool operator==(const Infinite&) const = default; };
    using Mode = std::variant<Depth, Movetime, Nodes, GameTime, Infinite>;

    SearchLimits(Mode mode, std::int64_t multipv = 1, std::optional<std::vector<std::string>> searchMoves = std::nullopt,
                 bool showWDL = false);

    Mode mode;
    std::int64_t multipv;
    std::optional<std::vector<std::string>> searchMoves;
    bool showWDL;

    static std::string commandString(const Mode& mode);
    std::string goCommand() const;
    bool operator==(const SearchLimits&) const = default;
};

class AnalysisScore {
public:
    enum class Bound { exact, lowerBound, upperBound };
    enum class Kind { centipawns, mate };

    static AnalysisScore centipawns(std::int64_t value, Bound bound = Bound::exact) { return {Kind::centipawns, value, bound}; }
    static AnalysisScore mate(std::int64_t value, Bound bound = Bound::exact) { return {Kind::mate, value, bound}; }

    Kind kind() const { return kind_; }
    std::int64_t value() const { return value_; }
    Bound bound() const { return bound_; }

    std::string displayString() const;
    std::string shortString() const;
    // One number that orders every score; mates beyond any centipawn value, faster mates further out.
    std::int64_t numericValue() const;
    bool isPlausibleEngineScore() const;

    bool operator==(const AnalysisScore&) const = default;

private:
    AnalysisScore(Kind k, std::int64_t v, Bound b) : kind_(k), value_(v), bound_(b) {}
    Kind kind_;
    std::int64_t value_;
    Bound bound_;
};

std::string uciString(AnalysisScore::Bound bound);

class AnalysisWDL {
public:
    static std::optional<AnalysisWDL> make(std::int64_t wins, std::int64_t draws, std::int64_t losses);
    std::int64_t wins() const { return wins_; }
    std::int64_t draws() const { return draws_; }
    std::int64_t losses() const { return losses_; }
    // Saturates instead of overflowing for absurd counts.
    std::int64_t total() const;
    struct Percentages { double win, draw, loss; };
    Percentages percentages() const;
    bool operator==(const AnalysisWDL&) const = default;

private:
    AnalysisWDL(std::int64_t w, std::int64_t d, std::int64_t l) : wins_(w), draws_(d), losses_(l) {}
    std::int64_t wins_, draws_, losses_;
};

struct PVLine {
    std::int64_t id = 1; // the multipv number
    std::int64_t depth = 0;
    std::optional<std::int64_t> selectiveDepth;
    AnalysisScore score = AnalysisScore::centipawns(0);
    std::optional<std::int64_t> nodes;
    std::optional<std::int64_t> nodesPerSecond;
    std::optional<std::int64_t> timeMs;
    std::optional<std::int64_t> tablebaseHits;
    std::optional<AnalysisWDL> wdl;
    std::vector<std::string> uciMoves;
    std::vector<std::string> sanMoves;
    std::optional<std::int64_t> hashFull;

    bool operator==(const PVLine&) const = default;
};

struct UCIAnalysisState {
    std::vector<PVLine> lines;
    std::optional<std::int64_t> currentDepth;
    std::optional<std::int64_t> totalNodes;
    std::optional<std::int64_t> totalTimeMs;
    std::optional<std::int64_t> nodesPerSecond;
    std::optional<std::int64_t> hashFull;
    bool isSearching = false;
    std::optional<std::string> lastBestMoveUCI;
    std::optional<std::string> lastPonderMoveUCI;

    const PVLine* bestLine() const { return lines.empty() ? nullptr : &lines.front(); }
    const PVLine* line(std::int64_t id) const;
    void updateLine(const PVLine& line);
    void reset() { *this = UCIAnalysisState(); }
    bool operator==(const UCIAnalysisState&) const = default;
};

class UCIEngineState {
public:
    enum class Kind { idle, launching, handshaking, ready, analyzing, stopping, terminated, error };
    UCIEngineState(Kind kind = Kind::idle) : kind_(kind) {}
    static UCIEngineState error(std::string message) { return UCIEngineState(Kind::error, std::move(message)); }
    Kind kind() const { return kind_; }
    const std::string& errorMessage() const { return message_; }
    std::string description() const;
    bool canAcceptCommands() const { return kind_ == Kind::ready || kind_ == Kind::analyzing; }
    bool operator==(const UCIEngineState&) const = default;

private:
    UCIEngineState(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
    Kind kind_;
    std::string message_;
};

class UCIError : public std::runtime_error {
public:
    enum class Kind {
        launchFailed,
        invalidResponse,
        parseError,
        ioError,
        configurationError,
        handshakeTimeout,
        engineTerminated,
        notReady
    };
    UCIError(Kind kind, std::string detail = {});
    Kind kind() const { return kind_; }
    const std::string& detail() const { return detail_; }
    std::string errorDescription() const { return what(); }

    static UCIError launchFailed(std::string d) { return {Kind::launchFailed, std::move(d)}; }
    static UCIError ioError(std::string d) { return {Kind::ioError, std::move(d)}; }
    static UCIError configurationError(std::string d) { return {Kind::configurationError, std::move(d)}; }
    static UCIError notReady() { return {Kind::notReady}; }

private:
    static std::string describe(Kind kind, const std::string& detail);
    Kind kind_;
    std::string detail_;
};

} // namespace velmora
