#pragma once
// One parsed engine line, or the end of the engine process.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/AnalysisModels.h"
#include "engine/UCIOption.h"

namespace velmora {

struct UCIEvent {
    struct InfoFields {
        std::optional<std::int64_t> depth;
        std::optional<std::int64_t> selectiveDepth;
        std::optional<std::int64_t> multipv;
        std::optional<std::int64_t> nodes;
        std::optional<std::int64_t> nps;
        std::optional<std::int64_t> time;
        std::optional<AnalysisScore> score;
        std::optional<std::vector<std::string>> pv;
        std::optional<std::int64_t> hashfull;
        std::optional<std::int64_t> tbhits;
        std::optional<AnalysisWDL> wdl;
        std::optional<std::string> string;
        bool operator==(const InfoFields&) const = default;
    };

    struct IdName { std::string name; bool operator==(const IdName&) const = default; };
    struct IdAuthor { std::string author; bool operator==(const IdAuthor&) const = default; };
    struct Option { UCIOptionDefinition definition; bool operator==(const Option&) const = default; };
    struct Info { InfoFields fields; bool operator==(const Info&) const = default; };
    struct BestMove {
        std::string move;
        std::optional<std::string> ponder;
        bool operator==(const BestMove&) const = default;
    };
    struct Error { std::string message; bool operator==(const Error&) const = default; };
    struct EngineReady { bool operator==(const EngineReady&) const = default; };
    struct UciOk { bool operator==(const UciOk&) const = default; };
    struct Terminated { bool operator==(const Terminated&) const = default; };

    using Payload = std::variant<IdName, IdAuthor, Option, Info, BestMove, Error, EngineReady, UciOk, Terminated>;
    Payload payload;

    template <typename T>
    const T* as() const { return std::get_if<T>(&payload); }
    template <typename T>
    bool is() const { return std::holds_alternative<T>(payload); }

    bool operator==(const UCIEvent&) const = default;
};

} // namespace velmora
