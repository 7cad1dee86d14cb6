#pragma once
// The application store for the tests that need it (kept apart: the store declares its own small
// repertoire-tree record, which clashes with the tree files' record the filter tests use).
#include "BrowserTestSupport.h"
#include "appstate/AppState.h"
#include "database/DatabaseModificationTracker.h"

namespace velmora::browsertest {

// The application store on the test's settings file, with no engines.
class StoreHarness {
public:
    AppState& make(UserDefaults& defaults)
    {
        AppState::Dependencies d;
        d.defaults = &defaults;
        d.databaseService = &DatabaseService::shared();
        d.modificationTracker = &tracker;
        d.engines.engine = [](const QUuid&) { return std::optional<EngineSummary>(); };
        d.engines.defaultEngineID = [] { return std::optional<QUuid>(); };
        d.keychainTimeout = std::chrono::milliseconds(50);
        d.settingsCoalesce = std::chrono::milliseconds(5);
        state = std::make_unique<AppState>(d);
        return *state;
    }
    ~StoreHarness() { state.reset(); }

    DatabaseModificationTracker tracker;
    std::unique_ptr<AppState> state;
};

}  // namespace velmora::browsertest
