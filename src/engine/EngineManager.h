#pragma once
// The user's registered engines ("engines.json" in the application folder) with the default
// engine, first-run discovery, edits, copies, import and export.
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef Q_MOC_RUN // moc cannot parse the C++20 coroutine headers
#include <qcoro/qcorotask.h>
#endif

#include "engine/EngineConfig.h"
#include "engine/EngineListFile.h"
#include "platform/KeychainService.h"

namespace velmora {

class EngineManagerError : public std::runtime_error {
public:
    enum class Kind {
        loadFailed,
        saveFailed,
        validationFailed,
        engineNotFound,
        fileSystemError,
        configurationPathUnavailable,
        duplicateExecutablePath
    };
    EngineManagerError(Kind kind, std::string underlying = {}, std::vector<EngineConfigError> problems = {},
                       QUuid id = {});
    Kind kind() const { return kind_; }
    const std::vector<EngineConfigError>& problems() const { return problems_; }
    const std::string& underlying() const { return underlying_; }
    std::string errorDescription() const { return what(); }

private:
    Kind kind_;
    std::string underlying_;
    std::vector<EngineConfigError> problems_;
};

enum class ImportMergeStrategy { overwrite, skip, prompt };

struct ImportResult {
    struct Conflict {
        EngineConfig imported;
        EngineConfig existing;
    };
    int imported = 0;
    int skipped = 0;
    std::vector<Conflict> conflicts;
    // Records of the file that were not taken because they cannot be read or are not valid.
    std::vector<EngineConfigContainer::RejectedRecord> invalid;
    bool hasConflicts() const { return !conflicts.empty(); }
};

class EngineManager : public QObject {
    Q_OBJECT
public:
    // The outside world the registry touches; tests replace parts of it.
    struct Environment {
        // The application folder; none (with an error text) when it cannot be found or made.
        std::function<std::optional<QString>(QString* error)> applicationFolder;
        // Display name -> executable path of the engines installed on this machine.
        std::function<std::map<QString, QString>()> discoverEngines;
        KeychainService keychain;
        bool loadOnCreation = true;
        static Environment standard();
    };

    static EngineManager& shared();
    explicit EngineManager(Environment environment = Environment::standard(), QObject* parent = nullptr);
    ~EngineManager() override;

    const std::vector<EngineConfig>& engines() const { return engines_; }
    std::optional<QUuid> defaultEngineID() const { return defaultEngineID_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<EngineManagerError>& lastError() const { return lastError_; }
    std::optional<QString> configurationURL() const { return configurationURL_; }

    std::optional<EngineConfig> defaultEngine() const;
    std::vector<EngineConfig> enginesSortedByName() const;
    std::vector<EngineConfig> enginesSortedByDate() const;
    std::vector<EngineConfig> verifiedEngines() const;

    // Never throws; failures land in lastError(). Overlapping calls share one load.
    QCoro::Task<void> loadEngines();

    // Each edit changes the list, then saves; a failed save is thrown after the change.
    void addEngine(const EngineConfig& config);
    EngineConfig addEngineExecutable(const std::string& path);
    void updateEngine(const EngineConfig& config);
    // The id by value: callers may pass the id of an element of engines(), which this replaces.
    void removeEngine(QUuid id);
    void removeEngines(const std::vector<QUuid>& ids);
    void setDefaultEngine(const std::optional<QUuid>& id);
    EngineConfig cloneEngine(const QUuid& id);
    std::optional<EngineConfig> engine(const QUuid& id) const;
    void saveEngines();

    void exportConfigs(const QString& path, const std::optional<std::vector<QUuid>>& engineIDs);
    ImportResult importConfigs(const QString& path, ImportMergeStrategy mergeStrategy);

signals:
    void enginesChanged();
    void defaultEngineIDChanged();
    void isLoadingChanged();
    void lastErrorChanged();
    void loadFinished();

private:
    void setEngines(std::vector<EngineConfig> engines);
    void setDefault(std::optional<QUuid> id);
    void setLoading(bool loading);
    void setLastError(std::optional<EngineManagerError> error);
    void registerRecord(const EngineConfig& config, bool allowSharedPath);
    void attachSecrets(std::vector<EngineConfig>& engines) const;
    void storeSecrets() const;
    static EngineConfig withoutSecrets(const EngineConfig& config);
    QCoro::Task<void> runLoad();

    Environment environment_;
    std::vector<EngineConfig> engines_;
    std::optional<QUuid> defaultEngineID_;
    bool isLoading_ = false;
    bool loadInProgress_ = false;
    std::optional<EngineManagerError> lastError_;
    std::optional<QString> configurationURL_;
    // A file that could not be read is set aside before anything is written over it.
    bool setAsideBeforeSave_ = false;
    // Keychain accounts known to hold secret option values, so saves touch only those.
    mutable std::set<QString> secretAccounts_;
};

} // namespace velmora
