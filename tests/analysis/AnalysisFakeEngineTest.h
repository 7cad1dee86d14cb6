#pragma once
// The analysis view model on the fake UCI engine in virtual time: a private registry and settings
// store, a shared engine service of the test's own, and the commands the engine received.
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <string>

#include "analysis/AnalysisViewModel.h"
#include "engine/SharedEngineService.h"
#include "engine/UCIEngineDriver.h"
#include "enginedriver/DriverTestSupport.h"
#include "platform/UserDefaults.h"

namespace velmora::test {

class AnalysisFakeTest : public VirtualTimeDriverTest {
protected:
    void SetUp() override {
        VirtualTimeDriverTest::SetUp();
        defaults = std::make_unique<UserDefaults>(settingsDir.path() + "/defaults.json");
        UserDefaults::setStandard(defaults.get());
        useEngine(fakeEngine("obedient"));
        DriverEngineRegistry::setCurrent(&registry);
        appState = std::make_unique<UserDefaultsAnalysisAppState>(defaults.get());
        vm = std::make_unique<AnalysisViewModel>(&service);
        vm->setAppState(appState.get());
    }
    void TearDown() override {
        vm.reset();
        run(service.shutdown());
        DriverEngineRegistry::setCurrent(&defaultTestRegistry());
        UserDefaults::setStandard(nullptr);
        VirtualTimeDriverTest::TearDown();
    }
    void useEngine(EngineConfig config) {
        registry.list = {config};
        registry.defaultID = config.id;
    }
    // Commands received that start with the prefix.
    int sent(const std::string& prefix) const {
        const auto lines = commands();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.rfind(prefix, 0) == 0;
        }));
    }
    int sentExactly(const std::string& command) const {
        const auto lines = commands();
        return static_cast<int>(std::count(lines.begin(), lines.end(), command));
    }
    // Lets virtual time pass with the event loop running.
    void settle(std::chrono::milliseconds span, std::chrono::milliseconds step = std::chrono::milliseconds(10)) {
        for (auto passed = std::chrono::milliseconds(0); passed < span; passed += step) testsupport::pumpOnce(&clock, step, 1);
    }
    // Starts the pane's analysis of the current position and waits for its first shown line.
    void analyse() {
        run(vm->analyzeCurrentPosition());
        ASSERT_TRUE(waitFor([&] { return !vm->pvLines().empty() && vm->isAnalyzing(); }));
        settle(std::chrono::milliseconds(200));
    }

    QTemporaryDir settingsDir;
    std::unique_ptr<UserDefaults> defaults;
    TestRegistry registry;
    SharedEngineService service;
    std::unique_ptr<UserDefaultsAnalysisAppState> appState;
    std::unique_ptr<AnalysisViewModel> vm;
};

} // namespace velmora::test
