#include "engine/EngineConfiguration.h"

#include "engine/UCIOption.h"

namespace velmora {

nlohmann::json EngineConfiguration::toJSON() const {
    nlohmann::json j;
    j["name"] = name;
    j["command"] = command;
    if (workingDirectory) j["workingDirectory"] = *workingDirectory;
    j["options"] = options;
    j["logging"] = logging;
    j["sendHistory"] = sendHistory;
    return j;
}

EngineConfiguration EngineConfiguration::fromJSON(const nlohmann::json& json) {
    auto required = [&](const char* key) -> const nlohmann::json& {
        if (!json.is_object() || !json.contains(key)) throw JSONDecodeError(std::string("Missing key: ") + key);
        return json.at(key);
    };
    try {
        EngineConfiguration c;
        c.name = required("name").get<std::string>();
        c.command = required("command").get<std::string>();
        if (json.contains("workingDirectory") && !json.at("workingDirectory").is_null())
            c.workingDirectory = json.at("workingDirectory").get<std::string>();
        c.options = required("options").get<std::map<std::string, std::string>>();
        c.logging = required("logging").get<bool>();
        c.sendHistory = required("sendHistory").get<bool>();
        return c;
    } catch (const nlohmann::json::exception& error) {
        throw JSONDecodeError(error.what());
    }
}

EngineConfigurationManager::EngineConfigurationManager(QObject* parent) : QObject(parent) {}

} // namespace velmora
