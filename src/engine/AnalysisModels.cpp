#include "engine/AnalysisModels.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>

namespace velmora {

SearchLimits::SearchLimits(Mode mode_, std::int64_t multipv_, std::optional<std::vector<std::string>> searchMoves_,
                           bool showWDL_)
    : mode(std::move(mode_)), multipv(multipv_ < 2 ? 1 : multipv_), searchMoves(std::move(searchMoves_)),
      showWDL(showWDL_) {}

std::string SearchLimits::commandString(const Mode& mode) {
    struct Visitor {
        std::string operator()(const Depth& d) const { return "depth " + std::to_string(d.plies); }
        std::string operator()(const Movetime& m) const { return "movetime " + std::to_string(m.milliseconds); }
        std::string operator()(const Nodes& n) const { return "nodes " + std::to_string(n.count); }
        std::string operator()(const GameTime& g) const {
            std::string s = "wtime " + std::to_string(g.wtime) + " btime " + std::to_string(g.btime);
            if (g.winc > 0 || g.binc > 0) s += " winc " + std::to_string(g.winc) + " binc " + std::to_string(g.binc);
            if (g.movestogo) s += " movestogo " + std::to_string(*g.movestogo);
            return s;
        }
        std::string operator()(const Infinite&) const { return "infinite"; }
    };
    return std::visit(Visitor{}, mode);
}

std::string SearchLimits::goCommand() const {
    std::string command = "go " + commandString(mode);
    if (searchMoves && !searchMoves->empty()) {
        command += " searchmoves";
        for (const auto& m : *searchMoves) command += " " + m;
    }
    return command;
}

std::string uciString(AnalysisScore::Bound bound) {
    switch (bound) {
    case AnalysisScore::Bound::exact: return "";
    case AnalysisScore::Bound::lowerBound: return "lowerbound";
    case AnalysisScore::Bound::upperBound: return "upperbound";
    }
    return "";
}

namespace {
std::string formatCentipawns(std::int64_t value, const char* format) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, static_cast<double>(value) / 100.0);
    return buffer;
}

// Magnitude as text without negating INT64_MIN.
std::string magnitude(std::int64_t value) {
    std::string digits = std::to_string(value);
    if (!digits.empty() && digits[0] == '-') digits.erase(0, 1);
    return digits;
}

std::string mateText(std::int64_t value) {
    // Built by appending: GCC 12 warns falsely about literal + std::string here.
    std::string text = value >= 1 ? "M" : "-M";
    text += value >= 1 ? std::to_string(value) : magnitude(value);
    return text;
}
} // namespace

std::string AnalysisScore::displayString() const {
    std::string text = kind_ == Kind::centipawns ? formatCentipawns(value_, "%+.2f") : mateText(value_);
    if (bound_ != Bound::exact) text += " (" + uciString(bound_) + ")";
    return text;
}

std::string AnalysisScore::shortString() const {
    return kind_ == Kind::centipawns ? formatCentipawns(value_, "%+.1f") : mateText(value_);
}

std::int64_t AnalysisScore::numericValue() const {
    if (kind_ == Kind::centipawns) return value_;
    // Neither branch can overflow for any 64-bit value.
    return value_ >= 1 ? 30000 - value_ : -30000 - value_;
}

bool AnalysisScore::isPlausibleEngineScore() const {
    return kind_ == Kind::mate || (value_ >= -100000 && value_ <= 100000);
}

std::optional<AnalysisWDL> AnalysisWDL::make(std::int64_t wins, std::int64_t draws, std::int64_t losses) {
    if (wins < 0 || draws < 0 || losses < 0) return std::nullopt;
    if (wins == 0 && draws == 0 && losses == 0) return std::nullopt;
    return AnalysisWDL(wins, draws, losses);
}

std::int64_t AnalysisWDL::total() const {
    std::int64_t sum = 0;
    for (auto v : {wins_, draws_, losses_})
        if (__builtin_add_overflow(sum, v, &sum)) return std::numeric_limits<std::int64_t>::max();
    return sum;
}

AnalysisWDL::Percentages AnalysisWDL::percentages() const {
    const double t = static_cast<double>(wins_) + static_cast<double>(draws_) + static_cast<double>(losses_);
    return {static_cast<double>(wins_) * 100.0 / t, static_cast<double>(draws_) * 100.0 / t,
            static_cast<double>(losses_) * 100.0 / t};
}

const PVLine* UCIAnalysisState::line(std::int64_t id) const {
    for (const auto& l : lines)
        if (l.id == id) return &l;
    return nullptr;
}

void UCIAnalysisState::updateLine(const PVLine& line) {
    auto it = std::find_if(lines.begin(), lines.end(), [&](const PVLine& l) { return l.id == line.id; });
    if (it != lines.end()) *it = line;
    else lines.push_back(line);
    std::stable_sort(lines.begin(), lines.end(), [](const PVLine& a, const PVLine& b) { return a.id < b.id; });
}

std::string UCIEngineState::description() const {
    switch (kind_) {
    case Kind::idle: return "Idle";
    case Kind::launching: return "Launching";
    case Kind::handshaking: return "Connecting";
    case Kind::ready: return "Ready";
    case Kind::analyzing: return "Analyzing";
    case Kind::stopping: return "Stopping";
    case Kind::terminated: return "Terminated";
    case Kind::error: return "Error: " + message_;
    }
    return {};
}

UCIError::UCIError(Kind kind, std::string detail)
    : std::runtime_error(describe(kind, detail)), kind_(kind), detail_(std::move(detail)) {}

std::string UCIError::describe(Kind kind, const std::string& detail) {
    switch (kind) {
    case Kind::launchFailed: return "Failed to launch engine: " + detail;
    case Kind::invalidResponse: return "Invalid engine response: " + detail;
    case Kind::parseError: return "Failed to parse engine output: " + detail;
    case Kind::ioError: return "Engine I/O error: " + detail;
    case Kind::configurationError: return "Engine configuration error: " + detail;
    case Kind::handshakeTimeout: return "Engine handshake timed out";
    case Kind::engineTerminated: return "Engine process terminated unexpectedly";
    case Kind::notReady: return "Engine is not ready to accept commands";
    }
    return {};
}

} // namespace velmora
