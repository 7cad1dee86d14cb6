#include "engine/StockfishInstallerService.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "engine/DriverSupport.h"
#include "engine/EngineConfig.h"
#include "engine/EngineText.h"

namespace velmora {

StockfishInstallerError StockfishInstallerError::installFailed(const std::string& details) {
    const std::string trimmed(enginetext::trimWhitespaceAndNewlines(details));
    return {Kind::installFailed,
            trimmed.empty() ? "Stockfish installation failed." : "Stockfish installation failed: " + trimmed};
}
StockfishInstallerError StockfishInstallerError::packageInstallerNotFound() {
    return {Kind::packageInstallerNotFound, "The package installer (pkexec and apt-get) was not found. Use "
                                            "\u201CI already downloaded Stockfish\u201D to select an executable manually."};
}
StockfishInstallerError StockfishInstallerError::invalidExecutablePath() {
    return {Kind::invalidExecutablePath, "The selected file is not a valid executable."};
}
StockfishInstallerError StockfishInstallerError::stockfishNotFoundAfterInstall() {
    return {Kind::stockfishNotFoundAfterInstall, "Stockfish installed but executable path could not be located automatically."};
}

namespace {

bool isExecutableFile(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.isFile() && info.isExecutable();
}

QCoro::Task<StockfishToolResult> runWithQProcess(QString program, QStringList arguments) {
    QProcess process;
    // Arguments go to the program directly, never through a shell.
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // Each state change wakes the wait. (A slot without arguments: the signal's private tag
    // argument must not be bound.)
    auto stateChange = [&process]() -> QCoro::Task<void> {
        auto changed = std::make_shared<driverdetail::DriverEvent>();
        QObject guard;
        QObject::connect(&process, &QProcess::stateChanged, &guard, [changed] { changed->set(); });
        co_await changed->wait();
    };
    // A program that cannot start reports it by a state change, not by "started".
    while (process.state() == QProcess::Starting) {
        auto wait = stateChange();
        co_await std::move(wait);
    }
    if (process.state() != QProcess::Running && process.error() == QProcess::FailedToStart)
        throw std::runtime_error(process.errorString().toStdString());
    // QProcess drains both pipes as they fill, so a chatty tool never blocks.
    while (process.state() != QProcess::NotRunning) {
        auto wait = stateChange();
        co_await std::move(wait);
    }
    StockfishToolResult result;
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    const QByteArray out = process.readAllStandardOutput();
    const QByteArray err = process.readAllStandardError();
    if (enginetext::isValidUTF8(out.toStdString())) result.standardOutput = out.toStdString();
    if (enginetext::isValidUTF8(err.toStdString())) result.standardError = err.toStdString();
    co_return result;
}

} // namespace

StockfishInstallerService::Tools StockfishInstallerService::Tools::standard() {
    Tools tools;
    tools.runProcess = runWithQProcess;
    tools.findInPath = [](const QString& name) -> std::optional<QString> {
        // Debian installs engines under /usr/games, which is not on every PATH.
        QString found = QStandardPaths::findExecutable(name);
        if (found.isEmpty()) found = QStandardPaths::findExecutable(name, {"/usr/games"});
        if (found.isEmpty()) return std::nullopt;
        return found;
    };
    tools.stockfishCandidates = {"/usr/games/stockfish", "/usr/local/bin/stockfish", "/usr/bin/stockfish"};
    return tools;
}

QStringList StockfishInstallerService::installCommand() { return {"pkexec", "apt-get", "install", "-y", "stockfish"}; }

QString StockfishInstallerService::installCommandText() { return installCommand().join(' '); }

StockfishInstallerService::StockfishInstallerService(Tools tools, DriverEngineRegistry* registry)
    : tools_(std::move(tools)), registry_(registry) {}

DriverEngineRegistry& StockfishInstallerService::registry() const {
    return registry_ ? *registry_ : *DriverEngineRegistry::current();
}

bool StockfishInstallerService::hasUsableDefaultEngine() const {
    auto& r = registry();
    auto id = r.defaultEngineID();
    if (!id) return false;
    auto engine = r.engine(*id);
    if (!engine) return false;
    const QString path = QString::fromStdString(engine->executablePath);
    if (!QFileInfo::exists(path)) return false;
    return engine->allowNonExecutable || QFileInfo(path).isExecutable();
}

QCoro::Task<std::optional<QString>> StockfishInstallerService::detectInstalledStockfishPath() {
    for (const auto& candidate : tools_.stockfishCandidates)
        if (isExecutableFile(candidate)) co_return candidate;
    if (tools_.findInPath)
        if (auto found = tools_.findInPath("stockfish"); found && isExecutableFile(found->trimmed()))
            co_return found->trimmed();
    co_return std::nullopt;
}

QCoro::Task<void> StockfishInstallerService::installUsingPackageManagerAndConfigure(std::function<void(const QString&)> progress) {
    auto report = [&](const QString& text) {
        if (progress) progress(text);
    };
    report(QStringLiteral("Looking for the package installer\u2026"));
    const QStringList command = installCommand();
    const auto pkexec = tools_.findInPath ? tools_.findInPath(command[0]) : std::nullopt;
    const auto aptGet = tools_.findInPath ? tools_.findInPath(command[1]) : std::nullopt;
    if (!pkexec || !aptGet) throw StockfishInstallerError::packageInstallerNotFound();

    report(QStringLiteral("Installing Stockfish (this can take a minute)\u2026"));
    auto run = tools_.runProcess(*pkexec, command.mid(1));
    const StockfishToolResult result = co_await std::move(run);
    if (result.status != 0)
        throw StockfishInstallerError::installFailed(result.standardError.empty() ? result.standardOutput
                                                                                  : result.standardError);

    report(QStringLiteral("Locating installed Stockfish\u2026"));
    auto detect = detectInstalledStockfishPath();
    const auto path = co_await std::move(detect);
    if (!path) throw StockfishInstallerError::stockfishNotFoundAfterInstall();

    report(QStringLiteral("Configuring Velmora to use Stockfish\u2026"));
    upsertStockfishConfig(*path);
    report(QStringLiteral("Stockfish is installed and set as default."));
}

std::optional<QString> StockfishInstallerService::pickExistingExecutable() {
    if (!tools_.pickExecutable) return std::nullopt;
    return tools_.pickExecutable();
}

void StockfishInstallerService::installFromExistingExecutable(const QString& path) {
    if (path.trimmed().isEmpty() || !QFileInfo::exists(path) || !QFileInfo(path).isExecutable())
        throw StockfishInstallerError::invalidExecutablePath();
    upsertStockfishConfig(path);
}

void StockfishInstallerService::upsertStockfishConfig(const QString& qpath) {
    auto& r = registry();
    const std::string path = qpath.toStdString();
    const auto engines = r.engines();
    for (const auto& engine : engines)
        if (engine.executablePath == path) {
            r.setDefaultEngine(engine.id);
            return;
        }
    for (auto engine : engines)
        if (QString::fromStdString(engine.displayName).contains(QLatin1String("stockfish"), Qt::CaseInsensitive)) {
            engine.executablePath = path;
            engine.allowNonExecutable = false;
            engine.lastVerifiedAt = engineNow();
            r.updateEngine(engine);
            r.setDefaultEngine(engine.id);
            return;
        }
    EngineConfig config;
    config.id = QUuid::createUuid();
    config.displayName = "Stockfish";
    config.executablePath = path;
    config.lastVerifiedAt = engineNow();
    config.createdAt = *config.lastVerifiedAt;
    r.addEngine(config);
    r.setDefaultEngine(config.id);
}

} // namespace velmora
