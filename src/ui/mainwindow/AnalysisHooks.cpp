#include "ui/mainwindow/BoardActions.h"

#include "analysis/AnalysisHosts.h"
#include "analysis/AnalysisViewModel.h"
#include "game/GameViewModel.h"
#include "engine/SharedEngineService.h"

#include <QPointer>

namespace velmora {

namespace {
QCoro::Task<void> runAnalysis(QPointer<AnalysisViewModel> analysis, ChessPosition position) {
    if (!analysis) co_return;
    analysis->setCurrentPosition(std::move(position));
    auto run = analysis->analyzeCurrentPosition();
    co_await std::move(run);
}

QCoro::Task<void> stopSearch(SharedEngineService* engines) {
    if (!engines) co_return;
    auto stop = engines->stopCurrentSearch();
    co_await std::move(stop);
}
} // namespace

AnalysisHooks AnalysisHooks::from(AnalysisViewModel* analysis, SharedEngineService* engines) {
    AnalysisHooks hooks;
    if (!analysis) return hooks;
    QPointer<AnalysisViewModel> model(analysis);
    hooks.analyze = [model](const ChessPosition& position) {
        try {
            runAnalysis(model, position);
        } catch (const std::exception&) {
            // The driver's refusal is on the analysis model already (its error line).
        }
    };
    hooks.stop = [model, engines] {
        if (model) {
            model->setUserRequestedStop(true);
            model->setAnalysisSessionRequested(false);
            model->setIsAnalyzing(false);
        }
        stopSearch(engines);
    };
    return hooks;
}

AnalysisHooks AnalysisHooks::forMainBoard(GameViewModel& game, PaneManager& panes, QObject* owner, AnalysisViewModel** created) {
    auto* settings = new UserDefaultsAnalysisAppState(nullptr, owner);
    auto* analysis = new AnalysisViewModel(&SharedEngineService::shared(), owner);
    analysis->setAppState(settings);
    analysis->setPaneManager(&panes);
    analysis->bindTo(&game);
    if (created) *created = analysis;
    return from(analysis, &SharedEngineService::shared());
}

} // namespace velmora
