#pragma once
// The engine list file: the registry's "engines.json" and the exported "chess-engines.json".
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QString>
#include <QUuid>
#include <nlohmann/json.hpp>

#include "engine/EngineConfig.h"

namespace velmora {

class FileReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct EngineConfigContainer {
    std::vector<EngineConfig> engines;
    std::optional<QUuid> defaultEngineID;
    std::int64_t version = 1;
    EngineDate exportedAt;

    nlohmann::json toJSON() const;
    // Strict: any record that fails to decode refuses the whole file. Throws JSONDecodeError.
    static EngineConfigContainer fromJSON(const nlohmann::json& json);

    // A record of a file that could not be taken, with the reason.
    struct RejectedRecord {
        std::size_t index;
        std::string displayName; // empty when the record has none
        std::string reason;
    };
    // Lenient on records: the container must be well formed, but broken records are skipped and
    // listed instead of refusing the file.
    static EngineConfigContainer fromJSON(const nlohmann::json& json, std::vector<RejectedRecord>& rejected);
};

// Reads and decodes a whole engine list file. Throws FileReadError or JSONDecodeError.
EngineConfigContainer readEngineListFile(const QString& path);
nlohmann::json readJSONFile(const QString& path);

// Writes a container with the program's JSON writer. Throws FileWriteError.
void writeEngineListFile(const EngineConfigContainer& container, const QString& path);

} // namespace velmora
