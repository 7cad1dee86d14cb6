#include "engine/EngineBenchmark.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

const EngineBenchmarkPreset& EngineBenchmarkPreset::typicalMiddlegame() {
    static const EngineBenchmarkPreset preset{
        "typical-middlegame", "Typical Middlegame",
        "A balanced developed position that is more representative than startpos.",
        "r1b2rk1/ppp1qppp/2nb1n2/1B2p3/1P2P3/2PN2P1/PP1N1P1P/R1BQ1RK1 w - - 3 14"};
    return preset;
}

const EngineBenchmarkPreset& EngineBenchmarkPreset::startPosition() {
    static const EngineBenchmarkPreset preset{"start-position", "Start Position",
                                              "Useful as a baseline, but less representative for real analysis workloads.",
                                              "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"};
    return preset;
}

const std::vector<EngineBenchmarkPreset>& EngineBenchmarkPreset::all() {
    static const std::vector<EngineBenchmarkPreset> presets{typicalMiddlegame(), startPosition()};
    return presets;
}

namespace {
double atLeastFive(double seconds) { return std::isnan(seconds) ? 5.0 : std::max(seconds, 5.0); }
} // namespace

EngineBenchmarkRequest::EngineBenchmarkRequest(std::int64_t target, EngineBenchmarkPreset p, double ready, double search)
    : targetNodes(std::max<std::int64_t>(target, 1)), preset(std::move(p)), readyTimeout(atLeastFive(ready)),
      searchTimeout(atLeastFive(search)) {}

std::string EngineBenchmarkOutcome::label() const {
    switch (kind_) {
    case Kind::completed: return "Completed";
    case Kind::cancelled: return "Cancelled";
    case Kind::failed: return "Failed";
    }
    return "Failed";
}

std::optional<std::string> EngineBenchmarkOutcome::failureReason() const {
    if (kind_ == Kind::failed) return reason_;
    return std::nullopt;
}

std::optional<std::int64_t> EngineBenchmarkResult::effectiveNps() const {
    if (!elapsedMs || *elapsedMs < 1 || targetNodes < 1) return std::nullopt;
    const double nps = static_cast<double>(targetNodes) * 1000.0 / static_cast<double>(*elapsedMs);
    if (nps >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(nps);
}

std::optional<double> EngineBenchmarkResult::elapsedSeconds() const {
    if (!elapsedMs) return std::nullopt;
    return static_cast<double>(*elapsedMs) / 1000.0;
}

std::string_view rawValue(EngineBenchmarkResult::ElapsedSource source) {
    switch (source) {
    case EngineBenchmarkResult::ElapsedSource::engine: return "engine";
    case EngineBenchmarkResult::ElapsedSource::wall: return "wall";
    case EngineBenchmarkResult::ElapsedSource::unavailable: return "unavailable";
    }
    return "unavailable";
}

std::optional<EngineBenchmarkResult::ElapsedSource> elapsedSourceFromRaw(std::string_view raw) {
    if (raw == "engine") return EngineBenchmarkResult::ElapsedSource::engine;
    if (raw == "wall") return EngineBenchmarkResult::ElapsedSource::wall;
    if (raw == "unavailable") return EngineBenchmarkResult::ElapsedSource::unavailable;
    return std::nullopt;
}

} // namespace velmora
