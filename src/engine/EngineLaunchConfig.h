#pragma once
// Launch fields of an engine turned into a validated process set-up, and the engine classes
// (classic, NNUE, GPU) with their protocol time-outs.
#include <chrono>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class QProcess;

namespace velmora {

class EngineServiceError : public std::runtime_error {
public:
    enum class Kind { launchFailed, processError, communicationError, engineNotFound };
    EngineServiceError(Kind kind, std::string detail = {});
    Kind kind() const { return kind_; }
    const std::string& detail() const { return detail_; }

    static EngineServiceError launchFailed(std::string d) { return {Kind::launchFailed, std::move(d)}; }
    static EngineServiceError engineNotFound() { return {Kind::engineNotFound}; }

private:
    Kind kind_;
    std::string detail_;
};

// The application's own environment, as a map.
std::map<std::string, std::string> processEnvironment();

struct EngineLaunchConfig {
    std::string executablePath;
    std::vector<std::string> arguments;
    std::optional<std::string> workingDirectory;
    std::map<std::string, std::string> environment = processEnvironment();
    bool allowNonExecutable = false;
    bool operator==(const EngineLaunchConfig&) const = default;
};

struct ValidatedLaunchConfig {
    std::string executableURL; // absolute path
    std::vector<std::string> arguments;
    std::optional<std::string> workingDirectoryURL;
    std::map<std::string, std::string> environment;
    bool isExecutable = false;
    bool allowNonExecutable = false;

    // Sets program, arguments, folder and the whole environment of a process not yet started.
    // Throws EngineServiceError::engineNotFound when the file may not be started.
    void configureProcess(QProcess& process) const;
};

namespace EnginePathResolver {
std::string expandTildeAndEnv(const std::string& path);
std::string resolvePath(const std::string& path, const std::optional<std::string>& workingDirectory);
std::string absoluteURL(const std::string& path, const std::optional<std::string>& workingDirectory);
bool isExecutable(const std::string& path);
ValidatedLaunchConfig validateConfig(const EngineLaunchConfig& config); // throws EngineServiceError
std::string buildShellCommand(const std::string& executablePath, const std::vector<std::string>& arguments,
                              const std::optional<std::string>& workingDirectory);
} // namespace EnginePathResolver

enum class EngineType { classic, nnue, gpu };

struct EngineTimeouts {
    using Duration = std::chrono::milliseconds;
    Duration uciTimeout{10000};
    Duration readyTimeout{5000};
    Duration newGameReadyTimeout{10000};
    Duration optionApplyTimeout{15000};
    bool operator==(const EngineTimeouts&) const = default;

    static const EngineTimeouts classic;
    static const EngineTimeouts nnue;
    static const EngineTimeouts gpu;
};

namespace EngineTypeDetector {
EngineType detectEngineType(const std::string& name, const std::string& path, const std::vector<std::string>& options);
EngineTimeouts timeouts(EngineType type);
} // namespace EngineTypeDetector

} // namespace velmora
