#pragma once
// The training options, stored whole as one JSON record (keys are the field names).
#include <QByteArray>

#include <cstdint>
#include <optional>

#include "books/MoveAgentTypes.h"  // MoveAcceptancePolicy
#include "chess/Coding.h"

namespace velmora {

enum class TrainerReplyMode { trainAll, trainRandom };  // stored "train_all", "train_random"
enum class TrainerWeightingMode { none, popularity, centipawn };

const char* rawValue(TrainerReplyMode mode);

struct TrainingSettings {
    TrainerReplyMode trainerReplyMode = TrainerReplyMode::trainRandom;
    int maxDepth = 20;
    bool trainerStartsFirstMove = false;
    bool engineFallbackStudent = false;
    bool engineFallbackTrainer = false;
    MoveAcceptancePolicy studentAcceptancePolicy = MoveAcceptancePolicy::requireApprovedMoves;
    TrainerWeightingMode trainerWeighting = TrainerWeightingMode::none;
    std::uint64_t rngSeed = 42;
    double centipawnTemperature = 120.0;
    int analysisDepthForTraining = 15;
    int multiPVLines = 3;
    int centipawnTolerance = 50;
    double ctgGamePercentageThreshold = 10.0;
    double ctgScorePercentageThreshold = 2.0;
    int ctgMinimumGameCount = 100;
    bool showHintsEnabled = true;
    std::optional<double> timePerMove;
    std::optional<double> aiLessonFontSize;

    friend bool operator==(const TrainingSettings&, const TrainingSettings&) = default;
    JSON toJSON() const;
    static TrainingSettings fromJSON(const JSON& j);  // throws DecodingError
};

}  // namespace velmora
