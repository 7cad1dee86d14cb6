#include "ui/analysis/AnalysisPaneController.h"

#include <QThread>
#include <QVariantMap>

#include <algorithm>

#include "analysis/AnalysisViewModel.h"
#include "appstate/AppState.h"
#include "engine/EngineManager.h"
#include "engine/SharedEngineService.h"
#include "engine/UCIEngineDriver.h"
#include "game/GameViewModel.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "ui/analysis/AnalysisPaneText.h"

namespace velmora::analysispane {

using Cat = Log::Category;
using K = UCIEngineState::Kind;

EngineManager& AnalysisPaneServices::engineRegistry() const { return engines ? *engines : EngineManager::shared(); }
SharedEngineService& AnalysisPaneServices::engineService() const {
    return sharedEngine ? *sharedEngine : SharedEngineService::shared();
}
UserDefaults& AnalysisPaneServices::userDefaults() const { return defaults ? *defaults : UserDefaults::standard(); }

namespace {

ChessPosition boardPosition(const ChessBoard& board) {
    try {
        return ChessPosition(board.toFEN());
    } catch (const std::exception&) {
        return ChessPosition(board);
    }
}

} // namespace

AnalysisPaneController::AnalysisPaneController(AnalysisPaneServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    connect(&services_.engineRegistry(), &EngineManager::enginesChanged, this, &AnalysisPaneController::headerInputsChanged);
    connect(services_.appState, &AppState::propertyChanged, this, [this](const QString& name) {
        if (name == QLatin1String("analysisSelectedEngineID") || name.contains(QLatin1String("Lichess")) ||
            name.contains(QLatin1String("playLichess")))
            emit headerInputsChanged();
    });
}

bool AnalysisPaneController::liveGame() const { return services_.appState->isLiveLichessGameInProgress(); }

std::optional<QString> AnalysisPaneController::headerEngineName() const {
    return analysispane::headerEngineName(services_.analysis->engineDisplayName(),
                                          services_.appState->analysisSelectedEngineID(),
                                          services_.engineRegistry().engines());
}

QCoro::Task<void> AnalysisPaneController::prepareOnShow() {
    QPointer<AnalysisPaneController> self(this);
    AppState& app = *services_.appState;
    AnalysisViewModel& analysis = *services_.analysis;
    analysis.setMultiPVEnabled(app.analysisDefaultMultiPVEnabled());
    analysis.setMultiPVValue(app.analysisDefaultMultiPVLines());
    analysis.setSortByScore(app.analysisSortByScore());
    analysis.setPreviewPlies(app.analysisPreviewPlies());
    if (analysis.threads() == 0) analysis.setThreads(std::max(1, QThread::idealThreadCount()));
    if (analysis.hashMB() == 0) analysis.setHashMB(256);

    EngineManager& registry = services_.engineRegistry();
    if (registry.engines().empty() || registry.isLoading()) {
        auto load = registry.loadEngines();
        co_await std::move(load);
        if (!self) co_return;
    }
    // A stored choice of a registered engine is kept: the pane is shown again at every tab switch.
    const auto chosen = engineChosenOnShow(app.analysisSelectedEngineID(), registry.defaultEngineID(), registry.engines());
    if (chosen != app.analysisSelectedEngineID()) app.setAnalysisSelectedEngineID(chosen);
    if (const EngineConfig* engine = findEngine(registry.engines(), chosen)) analysis.setSortByScore(engine->sortLinesByScore);
    VLOG_DEBUG(Cat::Service, "[ANALYSIS STARTUP] Auto-start disabled; waiting for user to click Go");
    analysis.bindTo(services_.game);
    const ChessPosition start = boardPosition(services_.game->board());
    analysis.setCurrentPosition(start);
    VLOG_DEBUG(Cat::Service, "[ANALYSIS STARTUP] Initial position set to: " + start.toFEN());
    installReactions();
    emit headerInputsChanged();
}

void AnalysisPaneController::installReactions() {
    if (reactionsInstalled_) return;
    reactionsInstalled_ = true;
    connect(services_.appState, &AppState::propertyChanged, this, [this](const QString& name) {
        if (name == QLatin1String("analysisSelectedEngineID")) onSelectedEngineChanged();
    });
    connect(&services_.engineRegistry(), &EngineManager::defaultEngineIDChanged, this,
            &AnalysisPaneController::onDefaultEngineChanged);
}

void AnalysisPaneController::onSelectedEngineChanged() {
    const auto& engines = services_.engineRegistry().engines();
    if (const EngineConfig* engine = findEngine(engines, services_.appState->analysisSelectedEngineID()))
        services_.analysis->setSortByScore(engine->sortLinesByScore);
}

void AnalysisPaneController::onDefaultEngineChanged() {
    const EngineManager& registry = services_.engineRegistry();
    const auto id = registry.defaultEngineID();
    if (findEngine(registry.engines(), id)) services_.appState->setAnalysisSelectedEngineID(id);
}

QCoro::Task<void> AnalysisPaneController::toggleAnalysis() {
    QPointer<AnalysisPaneController> self(this);
    QPointer<AnalysisViewModel> analysis(services_.analysis);
    if (analysis->isAnalyzing()) {
        analysis->setUserRequestedStop(true);
        analysis->setAnalysisSessionRequested(false);
        analysis->setIsAnalyzing(false);  // the button reads "Go" at once
        auto stop = services_.engineService().stopCurrentSearch();
        co_await std::move(stop);
        co_return;
    }
    const auto engines = services_.engineRegistry().engines();
    const EngineConfig* found = findEngine(engines, services_.appState->analysisSelectedEngineID());
    if (!found) {
        auto start = analysis->startEngine(std::nullopt);
        co_await std::move(start);
    } else {
        const EngineConfig engine = *found;
        const auto& driver = analysis->driver();
        const K kind = driver ? driver->state().kind() : K::idle;
        const bool up = driver && (kind == K::launching || kind == K::handshaking || kind == K::ready ||
                                   kind == K::analyzing || kind == K::stopping);
        if (up) {
            const auto& running = driver->engineConfig();
            if (!running || running->id != engine.id) {
                auto relaunch = analysis->relaunch(engine);
                co_await std::move(relaunch);
            }
        } else {
            auto start = analysis->startEngine(engine);
            co_await std::move(start);
        }
    }
    if (!self || !analysis) co_return;
    analysis->setCurrentPosition(boardPosition(services_.game->board()));
    auto analyze = analysis->analyzeCurrentPosition(std::nullopt);
    co_await std::move(analyze);
}

void AnalysisPaneController::askAI() {
    VLOG_DEBUG(Cat::UI, "[AI] Ask AI Describe Position (Header)");
    QVariantMap object;
    object.insert(QStringLiteral("source"), QStringLiteral("header"));
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::aiDescribePositionRequest), object);
}

} // namespace velmora::analysispane
