#include "engine/EngineManager.h"

#include "engine/BackgroundWork.h"
#include "engine/EngineText.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/JSONFileWriter.h"
#include "platform/Log.h"
#include "platform/VelmoraDirectory.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <set>

namespace velmora {

using Cat = Log::Category;

namespace {

std::string describe(EngineManagerError::Kind kind, const std::string& underlying,
                     const std::vector<EngineConfigError>& problems, const QUuid& id) {
    using K = EngineManagerError::Kind;
    switch (kind) {
    case K::loadFailed: return "Failed to load engine configurations: " + underlying;
    case K::saveFailed: return "Failed to save engine configurations: " + underlying;
    case K::validationFailed: {
        std::vector<std::string> texts;
        for (const auto& p : problems) texts.push_back(p.errorDescription());
        return "Validation failed: " + enginetext::join(texts, ", ");
    }
    case K::engineNotFound: return "Engine not found: " + uuidText(id);
    case K::fileSystemError: return "File system error: " + underlying;
    case K::configurationPathUnavailable: return "Cannot access engine configuration directory";
    case K::duplicateExecutablePath: return "An engine with this executable path already exists";
    }
    return {};
}

QString secretAccount(const QUuid& id) { return QStringLiteral("engine-options.") + QString::fromStdString(uuidText(id)); }

} // namespace

EngineManagerError::EngineManagerError(Kind kind, std::string underlying, std::vector<EngineConfigError> problems, QUuid id)
    : std::runtime_error(describe(kind, underlying, problems, id)), kind_(kind), underlying_(std::move(underlying)),
      problems_(std::move(problems)) {}

EngineManager::Environment EngineManager::Environment::standard() {
    Environment e;
    e.applicationFolder = [](QString* error) { return AppFolders::velmoraAppSupportDirectory(error); };
    e.discoverEngines = [] { return AppFolders::findStandardEngines(); };
    return e;
}

EngineManager& EngineManager::shared() {
    static EngineManager* instance = new EngineManager(); // lives until the process ends
    return *instance;
}

EngineManager::EngineManager(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)) {
    QString error;
    auto folder = environment_.applicationFolder ? environment_.applicationFolder(&error) : std::nullopt;
    if (!folder) {
        lastError_ = EngineManagerError(EngineManagerError::Kind::fileSystemError,
                                        error.isEmpty() ? "The application folder is not available." : error.toStdString());
        return;
    }
    configurationURL_ = *folder + QStringLiteral("/engines.json");
    if (environment_.loadOnCreation) QTimer::singleShot(0, this, [this] { loadEngines(); });
}

EngineManager::~EngineManager() = default;

// MARK: published state

void EngineManager::setEngines(std::vector<EngineConfig> engines) {
    engines_ = std::move(engines);
    emit enginesChanged();
}

void EngineManager::setDefault(std::optional<QUuid> id) {
    if (defaultEngineID_ == id) return;
    defaultEngineID_ = id;
    emit defaultEngineIDChanged();
}

void EngineManager::setLoading(bool loading) {
    if (isLoading_ == loading) return;
    isLoading_ = loading;
    emit isLoadingChanged();
}

void EngineManager::setLastError(std::optional<EngineManagerError> error) {
    lastError_ = std::move(error);
    emit lastErrorChanged();
}

// MARK: derived lists

std::optional<EngineConfig> EngineManager::defaultEngine() const {
    if (!defaultEngineID_) return std::nullopt;
    return engine(*defaultEngineID_);
}

std::vector<EngineConfig> EngineManager::enginesSortedByName() const {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    auto sorted = engines_;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const EngineConfig& a, const EngineConfig& b) {
        return collator.compare(QString::fromStdString(a.displayName), QString::fromStdString(b.displayName)) < 0;
    });
    return sorted;
}

std::vector<EngineConfig> EngineManager::enginesSortedByDate() const {
    auto sorted = engines_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const EngineConfig& a, const EngineConfig& b) { return a.createdAt > b.createdAt; });
    return sorted;
}

std::vector<EngineConfig> EngineManager::verifiedEngines() const {
    const EngineDate now = engineNow();
    std::vector<EngineConfig> out;
    for (const auto& e : engines_)
        if (e.status(now) == EngineConfigStatus::verified) out.push_back(e);
    return out;
}

std::optional<EngineConfig> EngineManager::engine(const QUuid& id) const {
    for (const auto& e : engines_)
        if (e.id == id) return e;
    return std::nullopt;
}

// MARK: loading

QCoro::Task<void> EngineManager::loadEngines() {
    if (loadInProgress_) {
        // One load at a time: a second caller waits for the running one.
        co_await qCoro(this, &EngineManager::loadFinished);
        co_return;
    }
    loadInProgress_ = true;
    co_await runLoad();
    loadInProgress_ = false;
    emit loadFinished();
}

QCoro::Task<void> EngineManager::runLoad() {
    setLoading(true);
    setLastError(std::nullopt);
    auto fail = [this](const std::string& underlying) {
        setLastError(EngineManagerError(EngineManagerError::Kind::loadFailed, underlying));
        VLOG_ERROR(Cat::Engine, "Failed to load engine configurations: " + underlying);
        setLoading(false);
    };
    if (!configurationURL_) {
        fail(describe(EngineManagerError::Kind::configurationPathUnavailable, {}, {}, {}));
        co_return;
    }
    const QString path = *configurationURL_;
    if (QFileInfo::exists(path)) {
        struct Outcome {
            std::optional<EngineConfigContainer> container;
            std::string error;
            bool damaged = false;
        };
        // A named awaiter: GCC 12 destroys lambda temporaries of a co_await operand twice.
        auto reading = runInBackground([path] {
            Outcome o;
            try {
                o.container = readEngineListFile(path);
            } catch (const FileReadError& e) {
                o.error = e.what();
            } catch (const JSONDecodeError& e) {
                o.error = e.what();
                o.damaged = true;
            }
            return o;
        });
        Outcome outcome = co_await reading;
        if (!outcome.container) {
            std::string underlying = outcome.error;
            if (outcome.damaged) {
                // Keep the damaged file for the user instead of writing over it later.
                QString moveError;
                if (auto moved = moveCorruptFileAside(path, &moveError, Clock::instance().now().toUTC())) {
                    underlying += " The damaged file was kept as \"" + QFileInfo(*moved).fileName().toStdString() + "\".";
                } else {
                    setAsideBeforeSave_ = true;
                }
            } else {
                setAsideBeforeSave_ = true;
            }
            fail(underlying);
            co_return;
        }
        auto engines = std::move(outcome.container->engines);
        attachSecrets(engines);
        setEngines(std::move(engines));
        setDefault(outcome.container->defaultEngineID);
        VLOG_DEBUG(Cat::Engine, "Loaded " + std::to_string(engines_.size()) + " engine configurations");
    } else {
        auto discover = environment_.discoverEngines;
        auto discovery = runInBackground([discover] {
            return discover ? discover() : std::map<QString, QString>{};
        });
        const auto found = co_await discovery;
        auto engines = engines_;
        for (const auto& [name, executable] : found) {
            EngineConfig c;
            c.id = QUuid::createUuid();
            c.displayName = name.toStdString();
            c.executablePath = executable.toStdString();
            c.createdAt = engineNow();
            engines.push_back(std::move(c));
        }
        setEngines(std::move(engines));
        if (!engines_.empty()) setDefault(engines_.front().id);
        try {
            saveEngines();
        } catch (const std::exception& e) {
            setLastError(EngineManagerError(EngineManagerError::Kind::saveFailed, e.what()));
        }
        VLOG_DEBUG(Cat::Engine, "Created initial engine configuration with " + std::to_string(engines_.size()) +
                                    " discovered engines");
    }
    setLoading(false);
}

// MARK: secrets

void EngineManager::attachSecrets(std::vector<EngineConfig>& engines) const {
    for (auto& e : engines) {
        std::optional<KeychainServiceError> error;
        auto stored = environment_.keychain.get(secretAccount(e.id), false, &error);
        if (error) VLOG_ERROR(Cat::Engine, "Could not read the secret options of " + e.displayName + ": " +
                                               error->description().toStdString());
        if (!stored) continue;
        secretAccounts_.insert(secretAccount(e.id));
        try {
            const auto json = nlohmann::json::parse(stored->toStdString());
            for (const auto& [name, value] : json.items())
                if (!e.optionOverrides.count(name)) e.optionOverrides.insert_or_assign(name, UCIOptionValue::fromJSON(value));
        } catch (const std::exception&) {
            VLOG_ERROR(Cat::Engine, "The secret options of " + e.displayName + " could not be read");
        }
    }
}

void EngineManager::storeSecrets() const {
    std::set<QString> inUse;
    for (const auto& e : engines_) {
        nlohmann::json secrets = nlohmann::json::object();
        for (const auto& [name, value] : e.optionOverrides)
            if (e.isSecureOverride(name)) secrets[name] = value.toJSON();
        const QString account = secretAccount(e.id);
        if (secrets.empty()) continue;
        if (auto error = environment_.keychain.set(QString::fromStdString(secrets.dump()), account))
            throw EngineManagerError(EngineManagerError::Kind::saveFailed,
                                     "The secret options of " + e.displayName + " could not be stored: " +
                                         error->description().toStdString());
        inUse.insert(account);
        secretAccounts_.insert(account);
    }
    // Values no longer set, and those of removed engines, leave the keychain too.
    for (auto it = secretAccounts_.begin(); it != secretAccounts_.end();) {
        if (inUse.count(*it)) {
            ++it;
            continue;
        }
        environment_.keychain.deleteItem(*it);
        it = secretAccounts_.erase(it);
    }
}

EngineConfig EngineManager::withoutSecrets(const EngineConfig& config) {
    EngineConfig copy = config;
    for (auto it = copy.optionOverrides.begin(); it != copy.optionOverrides.end();) {
        if (config.isSecureOverride(it->first)) it = copy.optionOverrides.erase(it);
        else ++it;
    }
    return copy;
}

// MARK: saving and edits

void EngineManager::saveEngines() {
    if (!configurationURL_) throw EngineManagerError(EngineManagerError::Kind::configurationPathUnavailable);
    const QString path = *configurationURL_;
    if (setAsideBeforeSave_ && QFileInfo::exists(path)) {
        QString error;
        if (!moveCorruptFileAside(path, &error, Clock::instance().now().toUTC()))
            throw FileWriteError("The unreadable engine list could not be set aside: " + error.toStdString());
    }
    setAsideBeforeSave_ = false;
    storeSecrets();
    EngineConfigContainer container;
    for (const auto& e : engines_) container.engines.push_back(withoutSecrets(e));
    container.defaultEngineID = defaultEngineID_;
    container.version = 1;
    container.exportedAt = engineNow();
    writeEngineListFile(container, path);
    VLOG_DEBUG(Cat::Engine, "Saved " + std::to_string(engines_.size()) + " engine configurations");
}

void EngineManager::registerRecord(const EngineConfig& config, bool allowSharedPath) {
    if (auto problems = config.validate(); !problems.empty())
        throw EngineManagerError(EngineManagerError::Kind::validationFailed, {}, problems);
    if (!allowSharedPath)
        for (const auto& e : engines_)
            if (e.executablePath == config.executablePath)
                throw EngineManagerError(EngineManagerError::Kind::duplicateExecutablePath);
    auto engines = engines_;
    engines.push_back(config);
    setEngines(std::move(engines));
    if (engines_.size() == 1) setDefault(config.id);
    saveEngines();
    VLOG_DEBUG(Cat::Engine, "Added engine: " + config.displayName);
}

void EngineManager::addEngine(const EngineConfig& config) { registerRecord(config, false); }

EngineConfig EngineManager::addEngineExecutable(const std::string& path) {
    auto config = EngineConfig::suggestedConfiguration(path, engineNow());
    addEngine(config);
    return config;
}

void EngineManager::updateEngine(const EngineConfig& config) {
    auto found = std::find_if(engines_.begin(), engines_.end(), [&](const EngineConfig& e) { return e.id == config.id; });
    if (found == engines_.end()) throw EngineManagerError(EngineManagerError::Kind::engineNotFound, {}, {}, config.id);
    if (auto problems = config.validate(); !problems.empty())
        throw EngineManagerError(EngineManagerError::Kind::validationFailed, {}, problems);
    // Copies may share a path with their source; only a changed path must not collide.
    if (found->executablePath != config.executablePath)
        for (const auto& e : engines_)
            if (e.id != config.id && e.executablePath == config.executablePath)
                throw EngineManagerError(EngineManagerError::Kind::duplicateExecutablePath);
    auto engines = engines_;
    engines[static_cast<size_t>(found - engines_.begin())] = config;
    setEngines(std::move(engines));
    saveEngines();
    VLOG_DEBUG(Cat::Engine, "Updated engine: " + config.displayName);
}

void EngineManager::removeEngine(QUuid id) {
    auto found = std::find_if(engines_.begin(), engines_.end(), [&](const EngineConfig& e) { return e.id == id; });
    if (found == engines_.end()) throw EngineManagerError(EngineManagerError::Kind::engineNotFound, {}, {}, id);
    const std::string name = found->displayName;
    auto engines = engines_;
    engines.erase(engines.begin() + (found - engines_.begin()));
    setEngines(std::move(engines));
    if (defaultEngineID_ == id)
        setDefault(engines_.empty() ? std::nullopt : std::optional<QUuid>(engines_.front().id));
    saveEngines();
    VLOG_DEBUG(Cat::Engine, "Removed engine: " + name);
}

void EngineManager::removeEngines(const std::vector<QUuid>& ids) {
    const std::set<QUuid> doomed(ids.begin(), ids.end());
    const size_t before = engines_.size();
    std::vector<EngineConfig> engines;
    for (const auto& e : engines_)
        if (!doomed.count(e.id)) engines.push_back(e);
    setEngines(std::move(engines));
    if (defaultEngineID_ && doomed.count(*defaultEngineID_))
        setDefault(engines_.empty() ? std::nullopt : std::optional<QUuid>(engines_.front().id));
    saveEngines();
    VLOG_DEBUG(Cat::Engine, "Removed " + std::to_string(before - engines_.size()) + " engines");
}

void EngineManager::setDefaultEngine(const std::optional<QUuid>& id) {
    if (id && !engine(*id)) throw EngineManagerError(EngineManagerError::Kind::engineNotFound, {}, {}, *id);
    setDefault(id);
    saveEngines();
    VLOG_DEBUG(Cat::Engine, id ? "Set default engine: " + uuidText(*id) : std::string("Cleared default engine"));
}

EngineConfig EngineManager::cloneEngine(const QUuid& id) {
    auto source = engine(id);
    if (!source) throw EngineManagerError(EngineManagerError::Kind::engineNotFound, {}, {}, id);
    EngineConfig copy;
    copy.id = QUuid::createUuid();
    copy.displayName = source->displayName + " (Copy)";
    copy.engineTag = source->engineTag;
    copy.executablePath = source->executablePath;
    copy.arguments = source->arguments;
    copy.workingDirectory = source->workingDirectory;
    copy.environment = source->environment;
    copy.elo = source->elo;
    copy.optionDefinitions = source->optionDefinitions;
    copy.optionOverrides = source->optionOverrides;
    copy.createdAt = engineNow();
    registerRecord(copy, true);
    return copy;
}

// MARK: import and export

void EngineManager::exportConfigs(const QString& path, const std::optional<std::vector<QUuid>>& engineIDs) {
    EngineConfigContainer container;
    for (const auto& e : engines_)
        if (!engineIDs || std::find(engineIDs->begin(), engineIDs->end(), e.id) != engineIDs->end())
            container.engines.push_back(withoutSecrets(e));
    container.version = 1;
    container.exportedAt = engineNow();
    writeEngineListFile(container, path);
    VLOG_DEBUG(Cat::Engine, "Exported " + std::to_string(container.engines.size()) + " engine configurations");
}

ImportResult EngineManager::importConfigs(const QString& path, ImportMergeStrategy) {
    ImportResult result;
    auto container = EngineConfigContainer::fromJSON(readJSONFile(path), result.invalid);
    std::set<std::size_t> rejectedIndices;
    for (const auto& r : result.invalid) rejectedIndices.insert(r.index);
    std::size_t fileIndex = 0;
    auto engines = engines_;
    for (const auto& entry : container.engines) {
        while (rejectedIndices.count(fileIndex)) ++fileIndex;
        const std::size_t index = fileIndex++;
        auto existing = std::find_if(engines.begin(), engines.end(),
                                     [&](const EngineConfig& e) { return e.executablePath == entry.executablePath; });
        if (existing != engines.end()) {
            result.conflicts.push_back({entry, *existing});
            continue;
        }
        EngineConfig record;
        record.id = entry.id;
        // An id that is taken would make lookups find the other engine.
        for (const auto& e : engines)
            if (e.id == record.id) record.id = QUuid::createUuid();
        record.displayName = entry.displayName;
        record.engineTag = entry.engineTag;
        record.executablePath = entry.executablePath;
        record.arguments = entry.arguments;
        record.workingDirectory = entry.workingDirectory;
        record.environment = entry.environment;
        record.elo = entry.elo;
        record.optionDefinitions = entry.optionDefinitions;
        record.optionOverrides = entry.optionOverrides;
        record.createdAt = engineNow();
        if (auto problems = record.validate(); !problems.empty()) {
            result.invalid.push_back(
                {index, entry.displayName, EngineManagerError(EngineManagerError::Kind::validationFailed, {}, problems).what()});
            continue;
        }
        engines.push_back(std::move(record));
        ++result.imported;
    }
    std::stable_sort(result.invalid.begin(), result.invalid.end(),
                     [](const auto& a, const auto& b) { return a.index < b.index; });
    if (result.imported > 0) {
        setEngines(std::move(engines));
        saveEngines();
    }
    return result;
}

} // namespace velmora
