#include "appstate/TrainingSettings.h"

#include "appstate/JsonList.h"

namespace velmora {
namespace {
namespace jr = json_read;
constexpr const char* kReplyModes[] = {"train_all", "train_random"};
constexpr const char* kPolicies[] = {"requireTopMove", "requireApprovedMoves"};
constexpr const char* kWeightings[] = {"none", "popularity", "centipawn"};
}  // namespace

const char* rawValue(TrainerReplyMode mode) { return kReplyModes[static_cast<int>(mode)]; }

JSON TrainingSettings::toJSON() const {
    JSON j = JSON::object();
    j["trainerReplyMode"] = kReplyModes[static_cast<int>(trainerReplyMode)];
    j["maxDepth"] = maxDepth;
    j["trainerStartsFirstMove"] = trainerStartsFirstMove;
    j["engineFallbackStudent"] = engineFallbackStudent;
    j["engineFallbackTrainer"] = engineFallbackTrainer;
    j["studentAcceptancePolicy"] = kPolicies[static_cast<int>(studentAcceptancePolicy)];
    j["trainerWeighting"] = kWeightings[static_cast<int>(trainerWeighting)];
    j["rngSeed"] = rngSeed;
    j["centipawnTemperature"] = centipawnTemperature;
    j["analysisDepthForTraining"] = analysisDepthForTraining;
    j["multiPVLines"] = multiPVLines;
    j["centipawnTolerance"] = centipawnTolerance;
    j["ctgGamePercentageThreshold"] = ctgGamePercentageThreshold;
    j["ctgScorePercentageThreshold"] = ctgScorePercentageThreshold;
    j["ctgMinimumGameCount"] = ctgMinimumGameCount;
    j["showHintsEnabled"] = showHintsEnabled;
    if (timePerMove) j["timePerMove"] = *timePerMove;
    if (aiLessonFontSize) j["aiLessonFontSize"] = *aiLessonFontSize;
    return j;
}

TrainingSettings TrainingSettings::fromJSON(const JSON& j) {
    TrainingSettings t;
    t.trainerReplyMode = jr::enumeration<TrainerReplyMode>(j, "trainerReplyMode", kReplyModes);
    t.maxDepth = static_cast<int>(jr::integer(j, "maxDepth"));
    t.trainerStartsFirstMove = jr::boolean(j, "trainerStartsFirstMove");
    t.engineFallbackStudent = jr::boolean(j, "engineFallbackStudent");
    t.engineFallbackTrainer = jr::boolean(j, "engineFallbackTrainer");
    t.studentAcceptancePolicy = jr::enumeration<MoveAcceptancePolicy>(j, "studentAcceptancePolicy", kPolicies);
    t.trainerWeighting = jr::enumeration<TrainerWeightingMode>(j, "trainerWeighting", kWeightings);
    const JSON& seed = jr::member(j, "rngSeed");
    if (!seed.is_number_unsigned() && !(seed.is_number_integer() && seed.get<std::int64_t>() >= 0))
        throw DecodingError(DecodingError::Kind::typeMismatch, "expected an unsigned integer for rngSeed");
    t.rngSeed = seed.get<std::uint64_t>();
    t.centipawnTemperature = jr::number(j, "centipawnTemperature");
    t.analysisDepthForTraining = static_cast<int>(jr::integer(j, "analysisDepthForTraining"));
    t.multiPVLines = static_cast<int>(jr::integer(j, "multiPVLines"));
    t.centipawnTolerance = static_cast<int>(jr::integer(j, "centipawnTolerance"));
    t.ctgGamePercentageThreshold = jr::number(j, "ctgGamePercentageThreshold");
    t.ctgScorePercentageThreshold = jr::number(j, "ctgScorePercentageThreshold");
    t.ctgMinimumGameCount = static_cast<int>(jr::integer(j, "ctgMinimumGameCount"));
    t.showHintsEnabled = jr::boolean(j, "showHintsEnabled");
    t.timePerMove = jr::optionalNumber(j, "timePerMove");
    t.aiLessonFontSize = jr::optionalNumber(j, "aiLessonFontSize");
    return t;
}

}  // namespace velmora
