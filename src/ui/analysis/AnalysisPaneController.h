#pragma once
// What the analysis pane does, without widgets: the work when the pane is shown (settings copied
// into the analysis, the engine chosen, the board bound; the engine is not started), the Go/Stop
// action, the reactions to a new engine choice or default engine, and "Ask AI". The analysis,
// registry, board and settings it works on are the application's (tests give their own).
#include <QObject>
#include <QPointer>

#ifndef Q_MOC_RUN
#include <coroutine>
#include <qcoro/qcorotask.h>
#endif

#include <functional>

#include "engine/TablebaseRecords.h"

namespace velmora {
class AnalysisViewModel;
class AppState;
class EngineManager;
class GameManager;
class GameViewModel;
class SharedEngineService;
class UserDefaults;
}

namespace velmora::analysispane {

// Everything the pane and its parts work with.
struct AnalysisPaneServices {
    AppState* appState = nullptr;
    GameViewModel* game = nullptr;              // the main board's game
    AnalysisViewModel* analysis = nullptr;
    EngineManager* engines = nullptr;           // null: the application's registry
    SharedEngineService* sharedEngine = nullptr;  // null: the application's shared engine
    GameManager* games = nullptr;               // the game picker's list; optional
    TablebaseProber tablebase;                  // for the best-moves playback; none: no tablebase connected
    UserDefaults* defaults = nullptr;           // the pane's own settings; null: the standard store

    EngineManager& engineRegistry() const;
    SharedEngineService& engineService() const;
    UserDefaults& userDefaults() const;
};

class AnalysisPaneController final : public QObject {
    Q_OBJECT
public:
    explicit AnalysisPaneController(AnalysisPaneServices services, QObject* parent = nullptr);

    const AnalysisPaneServices& services() const { return services_; }

    // The work of each showing of the pane; starts no engine.
    QCoro::Task<void> prepareOnShow();
    // Go (start, relaunch or reuse the engine, then analyse the board's position) or Stop.
    QCoro::Task<void> toggleAnalysis();
    // Posts "aiDescribePositionRequest" with the object {"source": "header"}.
    void askAI();
    // The engine name of the header, if any.
    std::optional<QString> headerEngineName() const;
    bool liveGame() const;

signals:
    // The header's inputs changed outside the analysis (engine list, selection, live game).
    void headerInputsChanged();

private:
    void installReactions();
    void onSelectedEngineChanged();
    void onDefaultEngineChanged();

    AnalysisPaneServices services_;
    bool reactionsInstalled_ = false;
};

} // namespace velmora::analysispane
