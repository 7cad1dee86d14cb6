#include "engine/EngineListFile.h"

#include "platform/JSONFileWriter.h"

#include <QFile>

namespace velmora {

nlohmann::json EngineConfigContainer::toJSON() const {
    nlohmann::json json = nlohmann::json::object();
    nlohmann::json list = nlohmann::json::array();
    for (const auto& e : engines) list.push_back(e.toJSON());
    json["engines"] = std::move(list);
    if (defaultEngineID) json["defaultEngineID"] = uuidText(*defaultEngineID);
    json["version"] = version;
    json["exportedAt"] = formatISO8601(exportedAt);
    return json;
}

namespace {

EngineConfigContainer decodeHeader(const nlohmann::json& json) {
    if (!json.is_object()) throw JSONDecodeError("The engine list is not a JSON object.");
    if (!json.contains("engines") || !json.at("engines").is_array())
        throw JSONDecodeError("The engine list has no 'engines' array.");
    if (!json.contains("version") || !json.at("version").is_number_integer())
        throw JSONDecodeError("The engine list has no integer 'version'.");
    if (!json.contains("exportedAt") || !json.at("exportedAt").is_string())
        throw JSONDecodeError("The engine list has no 'exportedAt' date.");
    EngineConfigContainer c;
    c.version = json.at("version").get<std::int64_t>();
    auto date = parseISO8601(json.at("exportedAt").get<std::string>());
    if (!date) throw JSONDecodeError("The engine list's 'exportedAt' is not an ISO 8601 date.");
    c.exportedAt = *date;
    if (json.contains("defaultEngineID") && !json.at("defaultEngineID").is_null()) {
        const auto& v = json.at("defaultEngineID");
        auto id = v.is_string() ? uuidFromText(v.get<std::string>()) : std::nullopt;
        if (!id) throw JSONDecodeError("The engine list's 'defaultEngineID' is not a UUID.");
        c.defaultEngineID = *id;
    }
    return c;
}

} // namespace

EngineConfigContainer EngineConfigContainer::fromJSON(const nlohmann::json& json) {
    EngineConfigContainer c = decodeHeader(json);
    for (const auto& record : json.at("engines")) c.engines.push_back(EngineConfig::fromJSON(record));
    return c;
}

EngineConfigContainer EngineConfigContainer::fromJSON(const nlohmann::json& json, std::vector<RejectedRecord>& rejected) {
    EngineConfigContainer c = decodeHeader(json);
    std::size_t index = 0;
    for (const auto& record : json.at("engines")) {
        try {
            c.engines.push_back(EngineConfig::fromJSON(record));
        } catch (const JSONDecodeError& e) {
            std::string name;
            if (record.is_object() && record.contains("displayName") && record.at("displayName").is_string())
                name = record.at("displayName").get<std::string>();
            rejected.push_back({index, name, e.what()});
        }
        ++index;
    }
    return c;
}

nlohmann::json readJSONFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw FileReadError(file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) throw FileReadError(file.errorString().toStdString());
    try {
        return nlohmann::json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const nlohmann::json::exception& e) {
        throw JSONDecodeError(std::string("The file is not valid JSON: ") + e.what());
    }
}

EngineConfigContainer readEngineListFile(const QString& path) { return EngineConfigContainer::fromJSON(readJSONFile(path)); }

void writeEngineListFile(const EngineConfigContainer& container, const QString& path) {
    writeJSON(container.toJSON(), path);
}

} // namespace velmora
