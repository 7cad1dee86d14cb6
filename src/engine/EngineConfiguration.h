#pragma once
// The small configuration record of the standalone engine service, and its observable list.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <nlohmann/json.hpp>

namespace velmora {

struct EngineConfiguration {
    std::string name = "Stockfish";
    std::string command = "stockfish";
    std::optional<std::string> workingDirectory;
    std::map<std::string, std::string> options;
    bool logging = false;
    bool sendHistory = true;

    bool operator==(const EngineConfiguration&) const = default;

    // Keys are the field names; an absent working directory is left out.
    nlohmann::json toJSON() const;
    // Throws JSONDecodeError when a required key is missing or has the wrong type.
    static EngineConfiguration fromJSON(const nlohmann::json& json);
};

class EngineConfigurationManager : public QObject {
    Q_OBJECT
public:
    explicit EngineConfigurationManager(QObject* parent = nullptr);
    const QString& engineConfigKey() const { return engineConfigKey_; }
    const std::vector<EngineConfiguration>& configurations() const { return configurations_; }
    const std::optional<EngineConfiguration>& selectedConfiguration() const { return selectedConfiguration_; }

signals:
    void configurationsChanged();
    void selectedConfigurationChanged();

private:
    QString engineConfigKey_ = QStringLiteral("engine_configurations_v1");
    std::vector<EngineConfiguration> configurations_;
    std::optional<EngineConfiguration> selectedConfiguration_;
};

} // namespace velmora
