#include "engine/EngineLaunchConfig.h"

#include "engine/EngineText.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

using namespace enginetext;

EngineServiceError::EngineServiceError(Kind kind, std::string detail)
    : std::runtime_error([&] {
          switch (kind) {
          case Kind::launchFailed: return "Failed to launch engine: " + detail;
          case Kind::processError: return "Engine process error: " + detail;
          case Kind::communicationError: return "Engine communication error: " + detail;
          case Kind::engineNotFound: return std::string("Chess engine executable not found");
          }
          return std::string();
      }()),
      kind_(kind), detail_(std::move(detail)) {}

std::map<std::string, std::string> processEnvironment() {
    std::map<std::string, std::string> env;
    const auto system = QProcessEnvironment::systemEnvironment();
    for (const auto& key : system.keys()) env[key.toStdString()] = system.value(key).toStdString();
    return env;
}

const EngineTimeouts EngineTimeouts::classic{};
const EngineTimeouts EngineTimeouts::nnue{std::chrono::seconds(20), std::chrono::seconds(10), std::chrono::seconds(15),
                                          std::chrono::seconds(20)};
const EngineTimeouts EngineTimeouts::gpu{std::chrono::seconds(90), std::chrono::seconds(30), std::chrono::seconds(30),
                                         std::chrono::seconds(30)};

namespace {

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

bool exists(const std::string& path, struct stat* st = nullptr) {
    struct stat local {};
    return ::stat(path.c_str(), st ? st : &local) == 0;
}

} // namespace

namespace EnginePathResolver {

std::string expandTildeAndEnv(const std::string& path) {
    std::string result = path;
    if (startsWith(result, "~/")) result = QDir::homePath().toStdString() + result.substr(1);
    if (result.find('$') == std::string::npos) return result;
    for (const auto& [name, value] : processEnvironment()) {
        replaceAll(result, "$" + name, value);
        replaceAll(result, "${" + name + "}", value);
    }
    return result;
}

std::string resolvePath(const std::string& path, const std::optional<std::string>& workingDirectory) {
    const std::string expanded = expandTildeAndEnv(path);
    if (startsWith(expanded, "/")) return expanded;
    std::string base = workingDirectory ? expandTildeAndEnv(*workingDirectory) : QDir::currentPath().toStdString();
    if (base.empty() || base.back() != '/') base += '/';
    return base + expanded;
}

std::string absoluteURL(const std::string& path, const std::optional<std::string>& workingDirectory) {
    return resolvePath(path, workingDirectory);
}

bool isExecutable(const std::string& path) {
    const std::string expanded = expandTildeAndEnv(path);
    return !expanded.empty() && ::access(expanded.c_str(), X_OK) == 0;
}

ValidatedLaunchConfig validateConfig(const EngineLaunchConfig& config) {
    const std::string resolved = resolvePath(config.executablePath, config.workingDirectory);
    if (!exists(resolved)) throw EngineServiceError::engineNotFound();
    const bool executable = ::access(resolved.c_str(), X_OK) == 0;
    if (!executable && !config.allowNonExecutable) throw EngineServiceError::engineNotFound();
    std::optional<std::string> workingDirectory;
    if (config.workingDirectory) {
        const std::string expanded = expandTildeAndEnv(*config.workingDirectory);
        struct stat st {};
        if (!exists(expanded, &st) || !S_ISDIR(st.st_mode))
            throw EngineServiceError::launchFailed("Working directory does not exist: " + expanded);
        workingDirectory = expanded;
    }
    return {resolved, config.arguments, workingDirectory, config.environment, executable, config.allowNonExecutable};
}

std::string buildShellCommand(const std::string& executablePath, const std::vector<std::string>& arguments,
                              const std::optional<std::string>& workingDirectory) {
    auto quote = [](const std::string& word) {
        bool plain = true;
        for (unsigned char c : word) {
            const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                              std::string_view("@%+=:,./-_").find(static_cast<char>(c)) != std::string_view::npos;
            if (!safe) {
                plain = false;
                break;
            }
        }
        if (plain) return word;
        std::string quoted = "'";
        for (char c : word) {
            if (c == '\'') quoted += "'\"'\"'";
            else quoted += c;
        }
        return quoted + "'";
    };
    std::vector<std::string> quotedArguments;
    for (const auto& a : arguments) quotedArguments.push_back(quote(a));
    const std::string joined = join(quotedArguments, " ");
    std::string command = joined.empty() ? quote(executablePath) : quote(executablePath) + " " + joined;
    if (workingDirectory) return "cd " + quote(*workingDirectory) + " && " + command;
    return command;
}

} // namespace EnginePathResolver

void ValidatedLaunchConfig::configureProcess(QProcess& process) const {
    QStringList args;
    if (isExecutable) {
        process.setProgram(QString::fromStdString(executableURL));
        for (const auto& a : arguments) args << QString::fromStdString(a);
        process.setArguments(args);
        if (workingDirectoryURL) process.setWorkingDirectory(QString::fromStdString(*workingDirectoryURL));
    } else if (!allowNonExecutable) {
        throw EngineServiceError::engineNotFound();
    } else {
        // A wrapper file without execute permission runs through a login shell with every word quoted.
        process.setProgram(QStringLiteral("/bin/sh"));
        process.setArguments({QStringLiteral("-lc"), QString::fromStdString(EnginePathResolver::buildShellCommand(
                                                         executableURL, arguments, workingDirectoryURL))});
    }
    QProcessEnvironment env;
    for (const auto& [key, value] : environment) env.insert(QString::fromStdString(key), QString::fromStdString(value));
    process.setProcessEnvironment(env);
}

namespace EngineTypeDetector {

EngineType detectEngineType(const std::string& name, const std::string& path, const std::vector<std::string>& options) {
    const std::string lowerName = asciiLower(name);
    const std::string lowerPath = asciiLower(path);
    std::vector<std::string> lowerOptions;
    for (const auto& o : options) lowerOptions.push_back(asciiLower(o));
    auto hasOption = [&](std::initializer_list<std::string_view> names) {
        for (const auto& o : lowerOptions)
            for (auto n : names)
                if (o == n) return true;
        return false;
    };
    if (contains(lowerName, "lc0")) return EngineType::gpu;
    if (contains(lowerPath, "lc0") || hasOption({"backend", "network", "weightsfile"})) return EngineType::gpu;
    if (hasOption({"use nnue", "evalfile"})) return EngineType::nnue;
    return EngineType::classic;
}

EngineTimeouts timeouts(EngineType type) {
    switch (type) {
    case EngineType::classic: return EngineTimeouts::classic;
    case EngineType::nnue: return EngineTimeouts::nnue;
    case EngineType::gpu: return EngineTimeouts::gpu;
    }
    return EngineTimeouts::classic;
}

} // namespace EngineTypeDetector

} // namespace velmora
