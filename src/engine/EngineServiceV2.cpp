#include "engine/EngineServiceV2.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

#include "chess/ChessPosition.h"
#include "engine/DriverSupport.h"
#include "engine/EngineText.h"
#include "engine/PVToSANConverter.h"
#include "engine/UCIParsers.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/VelmoraDirectory.h"

namespace velmora {

using Cat = Log::Category;
using namespace std::chrono_literals;

PVLineV2::PVLineV2(int m, int d, EngineScoreV2 s, std::vector<std::string> moves)
    : id(std::to_string(m) + "-" + std::to_string(d)), multipv(m), depth(d), score(s), pv(std::move(moves)) {}

bool PVLineV2::shouldReplace(const PVLineV2& old) const {
    if (multipv != old.multipv) return false;
    if (depth != old.depth) return depth > old.depth;
    if (!timeMs || !old.timeMs) return true;
    return *old.timeMs < *timeMs;
}

namespace {

EngineScoreV2 scoreV2(const AnalysisScore& score) {
    using B = AnalysisScore::Bound;
    const int value = static_cast<int>(score.value());
    if (score.kind() == AnalysisScore::Kind::mate) return {EngineScoreV2::Kind::mate, value};
    if (score.bound() == B::lowerBound) return {EngineScoreV2::Kind::lowerBound, value};
    if (score.bound() == B::upperBound) return {EngineScoreV2::Kind::upperBound, value};
    return {EngineScoreV2::Kind::cp, value};
}

} // namespace

EngineServiceV2::EngineServiceV2(EngineConfiguration configuration, QObject* parent)
    : QObject(parent), configuration_(std::move(configuration)),
      timeouts_(EngineTypeDetector::timeouts(
          EngineTypeDetector::detectEngineType(configuration_.name, configuration_.command, {}))) {
    meta_.name = configuration_.name;
}

EngineServiceV2::~EngineServiceV2() {
    VLOG_INFO(Cat::Engine, "EngineServiceV2 deinitializing");
    cleanupLogging();
    if (state_ != EngineState::terminated) terminateEngine(true);
}

void EngineServiceV2::setState(EngineState state) {
    if (state_ == state) return;
    state_ = state;
    emit stateChanged();
}

bool EngineServiceV2::start() {
    if (state_ != EngineState::notStarted) return false;
    QString program = QString::fromStdString(configuration_.command);
    if (!program.contains('/')) {
        QString found = QStandardPaths::findExecutable(program);
        if (found.isEmpty()) found = QStandardPaths::findExecutable(program, {"/usr/games"});
        if (!found.isEmpty()) program = found;
    }
    if (configuration_.logging) {
        QString error;
        if (auto folder = AppFolders::velmoraDirectory(VelmoraDirectory::engineLogs, &error)) {
            const QString path = *folder + "/" + AppFolders::engineLogFileName(QString::fromStdString(configuration_.name));
            if (logFile_.open(path, QIODevice::WriteOnly | QIODevice::Append))
                logFile_.write("=== Engine logging started: " +
                               Clock::instance().now().toUTC().toString(Qt::ISODate).toStdString() + " ===\n");
        }
    }
    auto* process = new QProcess(this);
    engineProcess_ = process;
    process->setProgram(program);
    if (configuration_.workingDirectory) process->setWorkingDirectory(QString::fromStdString(*configuration_.workingDirectory));
    connect(process, &QProcess::readyReadStandardOutput, this, &EngineServiceV2::readOutput);
    connect(process, &QProcess::started, this, [this] {
        send("uci");
        setState(EngineState::sentUci);
    });
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        lastError_ = EngineServiceError::launchFailed(engineProcess_ ? engineProcess_->errorString().toStdString() : "");
        emit lastErrorChanged();
        terminateEngine(true);
    });
    connect(process, &QProcess::finished, this, [this] {
        if (state_ != EngineState::terminated) {
            cleanup();
            setState(EngineState::terminated);
        }
    });
    setState(EngineState::starting);
    process->start();
    return true;
}

void EngineServiceV2::readOutput() {
    if (!engineProcess_) return;
    outputBuffer_ += engineProcess_->readAllStandardOutput();
    qsizetype lf;
    while ((lf = outputBuffer_.indexOf('\n')) >= 0) {
        QByteArray line = outputBuffer_.left(lf);
        outputBuffer_.remove(0, lf + 1);
        if (line.endsWith('\r')) line.chop(1);
        handleLine(line.toStdString());
    }
}

void EngineServiceV2::handleLine(const std::string& line) {
    logTraffic("--> ", line);
    const auto text = enginetext::trimWhitespaceAndNewlines(line);
    if (enginetext::startsWith(text, "id name ")) {
        meta_.name = std::string(text.substr(8));
    } else if (enginetext::startsWith(text, "id author ")) {
        meta_.author = std::string(text.substr(10));
    } else if (enginetext::startsWith(text, "option ")) {
        if (auto definition = UCIOptionDefinition::parse(text)) optionDefinitions_[definition->name] = *definition;
        setState(EngineState::collectingOptions);
    } else if (text == "uciok") {
        for (const auto& [name, value] : configuration_.options) {
            auto it = optionDefinitions_.find(name);
            if (it == optionDefinitions_.end()) continue;
            if (it->second.kind == UCIOptionKind::button) send("setoption name " + name);
            else send("setoption name " + name + " value " + value);
        }
        readyPhase_ = ReadyPhase::afterInit;
        setState(EngineState::waitingReadyAfterInit);
        send("isready");
    } else if (text == "readyok") {
        setState(EngineState::idle);
    } else if (enginetext::startsWith(text, "info ")) {
        auto fields = UCIParsers::parseInfo(text);
        if (!fields || !fields->pv || !fields->score) return;
        PVLineV2 pvLine(static_cast<int>(fields->multipv.value_or(1)), static_cast<int>(fields->depth.value_or(0)),
                        scoreV2(*fields->score), *fields->pv);
        if (fields->selectiveDepth) pvLine.seldepth = static_cast<int>(*fields->selectiveDepth);
        pvLine.nodes = fields->nodes;
        pvLine.nps = fields->nps;
        pvLine.timeMs = fields->time;
        pvLine.pvSAN = PVToSANConverter::convertToSAN(pvLine.pv, currentPosition_);
        if (pvLine.multipv == 1) lastPrincipalScore_ = pvLine.score;
        auto it = currentAnalysis_.find(pvLine.multipv);
        if (it == currentAnalysis_.end()) currentAnalysis_.emplace(pvLine.multipv, pvLine);
        else if (pvLine.shouldReplace(it->second)) it->second = pvLine;
        currentDepth_ = fields->depth ? std::optional<int>(static_cast<int>(*fields->depth)) : currentDepth_;
        if (fields->nodes) currentNodes_ = fields->nodes;
        if (fields->nps) currentNps_ = fields->nps;
        if (fields->hashfull) hashfullPercent_ = static_cast<int>(std::clamp<std::int64_t>(*fields->hashfull / 10, 0, 100));
        pvLines_.clear();
        for (const auto& [_, l] : currentAnalysis_) pvLines_.push_back(l);
        emit pvLinesChanged();
    } else if (enginetext::startsWith(text, "bestmove ")) {
        const auto words = enginetext::splitDroppingEmpty(text, ' ');
        EngineAnalysisResult result;
        result.bestMove = words.size() > 1 ? std::string(words[1]) : "";
        if (!pvLines_.empty()) {
            const auto& best = pvLines_.front();
            result.principalVariation = best.pv;
            result.depth = best.depth;
            result.evaluation = best.score.kind == EngineScoreV2::Kind::mate ? (best.score.value >= 0 ? 100.0 : -100.0)
                                                                             : best.score.value / 100.0;
        }
        for (const auto& l : pvLines_)
            if (!l.pv.empty()) result.candidateMoves.push_back(l.pv.front());
        setState(EngineState::idle);
        if (analysisCallback_) analysisCallback_(result);
    }
}

void EngineServiceV2::analyze(const std::string& fen, int depth, int multipv,
                              std::function<void(const EngineAnalysisResult&)> callback) {
    if (state_ != EngineState::idle) return;
    try {
        // Engines are not written for impossible positions; some crash on them.
        if (auto problem = driverdetail::positionProblem(ChessPosition(fen))) {
            lastError_ = EngineServiceError(EngineServiceError::Kind::processError,
                                            "Position cannot be sent to the engine: " + *problem);
            emit lastErrorChanged();
            return;
        }
    } catch (const std::exception& error) {
        lastError_ = EngineServiceError(EngineServiceError::Kind::processError, error.what());
        emit lastErrorChanged();
        return;
    }
    analysisCallback_ = std::move(callback);
    baseFEN_ = fen;
    currentPosition_ = fen;
    currentAnalysis_.clear();
    pvLines_.clear();
    if (optionDefinitions_.count("MultiPV")) send("setoption name MultiPV value " + std::to_string(multipv));
    send("position fen " + fen);
    send("go depth " + std::to_string(depth));
    setState(EngineState::analyzing);
}

void EngineServiceV2::send(const std::string& command) {
    if (command.empty() || !engineProcess_ || engineProcess_->state() != QProcess::Running) return;
    VLOG_DEBUG(Cat::Engine, "UCI out: " + command);
    logTraffic("<-- ", command);
    const QByteArray bytes = QByteArray::fromStdString(command + "\n");
    if (engineProcess_->write(bytes) != bytes.size()) {
        lastError_ = EngineServiceError(EngineServiceError::Kind::communicationError,
                                        "Write failed: " + engineProcess_->errorString().toStdString());
        emit lastErrorChanged();
        VLOG_ERROR(Cat::Engine, lastError_->what());
    }
}

void EngineServiceV2::logTraffic(const std::string& prefix, const std::string& line) {
    if (logFile_.isOpen()) logFile_.write(prefix + line + "\n");
}

void EngineServiceV2::terminateEngine(bool force) {
    if (state_ == EngineState::terminated) return;
    VLOG_INFO(Cat::Engine, std::string("Terminating engine (force: ") + (force ? "true" : "false") + ")");
    QPointer<QProcess> process = engineProcess_;
    if (process) {
        // The process object outlives the service's interest in it until the engine is gone.
        process->disconnect(this);
        process->setParent(nullptr);
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
        if (process->state() == QProcess::NotRunning) process->deleteLater();
        else if (force) process->kill();
        else {
            send("quit");
            Clock::instance().singleShot(500ms, process, [process] {
                if (process && process->state() != QProcess::NotRunning) {
                    VLOG_INFO(Cat::Engine, "Force terminating engine process");
                    process->kill();
                }
            });
        }
    }
    cleanup();
    setState(EngineState::terminated);
}

void EngineServiceV2::cleanup() {
    if (engineProcess_) engineProcess_->disconnect(this);
    engineProcess_ = nullptr;
    outputBuffer_.clear();
    optionDefinitions_.clear();
    pendingOptionUpdates_.clear();
    currentAnalysis_.clear();
    pvLines_.clear();
    currentDepth_.reset();
    currentNodes_.reset();
    currentNps_.reset();
    hashfullPercent_.reset();
    lastPrincipalScore_.reset();
    emit pvLinesChanged();
    VLOG_INFO(Cat::Engine, "Engine cleanup completed");
}

void EngineServiceV2::cleanupLogging() {
    if (!logFile_.isOpen()) return;
    logFile_.write("=== Engine logging ended: " + Clock::instance().now().toUTC().toString(Qt::ISODate).toStdString() +
                   " ===\n");
    logFile_.close();
}

} // namespace velmora
