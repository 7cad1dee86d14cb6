#pragma once
// The records of the engine speed benchmark: positions, run parameters, progress and results.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QUuid>

namespace velmora {

struct EngineBenchmarkPreset {
    std::string id;
    std::string name;
    std::string description;
    std::string fen;

    static const EngineBenchmarkPreset& typicalMiddlegame();
    static const EngineBenchmarkPreset& startPosition();
    static const std::vector<EngineBenchmarkPreset>& all();
    bool operator==(const EngineBenchmarkPreset&) const = default;
};

struct EngineBenchmarkRequest {
    // At least one node; time-outs of at least 5 s (not a number: 5 s).
    EngineBenchmarkRequest(std::int64_t targetNodes, EngineBenchmarkPreset preset, double readyTimeout,
                           double searchTimeout);
    std::int64_t targetNodes;
    EngineBenchmarkPreset preset;
    double readyTimeout;
    double searchTimeout;
};

struct EngineBenchmarkProgress {
    QUuid engineID;
    std::string engineName;
    std::int64_t currentNodes;
    std::int64_t targetNodes;
};

class EngineBenchmarkOutcome {
public:
    enum class Kind { completed, cancelled, failed };
    static EngineBenchmarkOutcome completed() { return {Kind::completed, {}}; }
    static EngineBenchmarkOutcome cancelled() { return {Kind::cancelled, {}}; }
    static EngineBenchmarkOutcome failed(std::string reason) { return {Kind::failed, std::move(reason)}; }
    Kind kind() const { return kind_; }
    std::string label() const;
    std::optional<std::string> failureReason() const;
    bool operator==(const EngineBenchmarkOutcome&) const = default;

private:
    EngineBenchmarkOutcome(Kind kind, std::string reason) : kind_(kind), reason_(std::move(reason)) {}
    Kind kind_;
    std::string reason_;
};

struct EngineBenchmarkResult {
    enum class ElapsedSource { engine, wall, unavailable };

    QUuid id;
    std::string engineName;
    std::string presetName;
    std::int64_t targetNodes = 0;
    std::int64_t finalNodes = 0;
    std::optional<std::int64_t> elapsedMs;
    std::optional<std::int64_t> wallElapsedMs;
    ElapsedSource elapsedSource = ElapsedSource::unavailable;
    std::optional<std::int64_t> reportedNps;
    std::optional<std::string> bestMove;
    EngineBenchmarkOutcome outcome = EngineBenchmarkOutcome::completed();

    // Nodes per second at which the target was reached; nothing without a usable time.
    std::optional<std::int64_t> effectiveNps() const;
    std::optional<double> elapsedSeconds() const;
    bool completedSuccessfully() const { return outcome.kind() == EngineBenchmarkOutcome::Kind::completed; }
    bool operator==(const EngineBenchmarkResult&) const = default;
};

std::string_view rawValue(EngineBenchmarkResult::ElapsedSource source);
std::optional<EngineBenchmarkResult::ElapsedSource> elapsedSourceFromRaw(std::string_view raw);

} // namespace velmora
