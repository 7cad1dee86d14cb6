#pragma once
// Gets a working Stockfish registered as the default engine: find an installed one, install the
// Debian package through the desktop's privilege prompt, or take an executable the user picks.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include <QString>
#include <QStringList>
#ifndef Q_MOC_RUN
#include <coroutine>
#include <qcoro/qcorotask.h>
#endif

namespace velmora {

class DriverEngineRegistry;

class StockfishInstallerError : public std::runtime_error {
public:
    enum class Kind { installFailed, packageInstallerNotFound, invalidExecutablePath, stockfishNotFoundAfterInstall };
    static StockfishInstallerError installFailed(const std::string& details);
    static StockfishInstallerError packageInstallerNotFound();
    static StockfishInstallerError invalidExecutablePath();
    static StockfishInstallerError stockfishNotFoundAfterInstall();
    Kind kind() const { return kind_; }

private:
    StockfishInstallerError(Kind kind, std::string text) : std::runtime_error(std::move(text)), kind_(kind) {}
    Kind kind_;
};

struct StockfishToolResult {
    int status = 0;
    std::string standardOutput;
    std::string standardError;
};

class StockfishInstallerService {
public:
    // The outside world: tests replace each tool.
    struct Tools {
        // Runs a program to its end, both outputs captured; throws when it cannot be started.
        std::function<QCoro::Task<StockfishToolResult>(QString program, QStringList arguments)> runProcess;
        // The executable of that name on PATH, if any.
        std::function<std::optional<QString>(const QString& name)> findInPath;
        // The file dialog; nothing when cancelled.
        std::function<std::optional<QString>()> pickExecutable;
        QStringList stockfishCandidates;
        static Tools standard();
    };

    // The command the user is shown before the privilege prompt, and the one that runs.
    static QStringList installCommand();
    static QString installCommandText();

    explicit StockfishInstallerService(Tools tools = Tools::standard(), DriverEngineRegistry* registry = nullptr);

    bool hasUsableDefaultEngine() const;
    QCoro::Task<std::optional<QString>> detectInstalledStockfishPath();
    // Throws StockfishInstallerError, a tool's start error or a registry error.
    QCoro::Task<void> installUsingPackageManagerAndConfigure(std::function<void(const QString&)> progress);
    std::optional<QString> pickExistingExecutable();
    // Throws StockfishInstallerError::invalidExecutablePath or a registry error.
    void installFromExistingExecutable(const QString& path);

private:
    void upsertStockfishConfig(const QString& path);
    DriverEngineRegistry& registry() const;

    Tools tools_;
    DriverEngineRegistry* registry_;
};

} // namespace velmora
