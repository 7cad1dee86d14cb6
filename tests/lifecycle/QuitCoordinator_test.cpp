#include "lifecycle/QuitCoordinator.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "support/TaskRunner.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

const QString kTree = QStringLiteral("Zuvezozira Diroriz");

// A scripted application: what is unsaved, how the user answers, and what happened.
struct App {
    ManualClock clock;
    NotificationCenter center;
    bool dbUnsaved = false;
    bool treeUnsaved = false;
    QStringList names;
    bool saveFails = false;
    bool treePaneAnswers = false;
    std::vector<LifecycleAlertAnswer> answers; // in order
    std::vector<LifecycleAlert> alerts;
    QStringList events;
    std::unique_ptr<QuitCoordinator> quit;

    App() {
        Clock::setInstance(&clock);
        center.addObserver(QString::fromLatin1(NotificationName::openingTreeSaveRequest), nullptr, [this](const Notification&) {
            events << "tree save requested";
            if (treePaneAnswers) {
                treeUnsaved = false;
                center.post(QString::fromLatin1(NotificationName::openingTreeSaveCompleted));
            }
        });
        QuitCoordinator::Environment env;
        env.hasUnsavedDatabases = [this] { return dbUnsaved; };
        env.modifiedDatabaseNames = [this] { return names; };
        env.treeHasUnsavedChanges = [this] { return treeUnsaved; };
        env.saveAllModifiedDatabases = [this]() -> QCoro::Task<void> {
            events << "save databases";
            if (saveFails) throw std::runtime_error("disk full");
            dbUnsaved = false;
            co_return;
        };
        env.showAlert = [this](const LifecycleAlert& a) {
            alerts.push_back(a);
            if (answers.empty()) return LifecycleAlertAnswer{};
            auto answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
        env.clearBrowserWebsiteData = [this]() -> QCoro::Task<void> { events << "browser data"; co_return; };
        env.cancelGenerations = [this]() -> QCoro::Task<void> { events << "generations"; co_return; };
        env.shutdownEngines = [this]() -> QCoro::Task<void> {
            co_await Clock::sleep(100ms); // engines take a moment to end
            events << "engines";
        };
        env.closeDetachedWindows = [this] { events << "detached windows"; };
        env.terminate = [this] { events << "terminate"; };
        quit = std::make_unique<QuitCoordinator>(env, &center);
    }
    ~App() {
        quit.reset();
        Clock::setInstance(nullptr);
    }
    // Lets virtual time pass until the coordinator settles (terminated or back to idle).
    void settle() {
        testsupport::pumpUntil([this] { return !quit->isDeciding() || events.contains("terminate"); }, &clock, 250ms, 10s, 1);
        clock.advance(20s); // nothing further may happen
    }
    int terminations() const { return static_cast<int>(events.count("terminate")); }
};

const QStringList kSequence{"browser data", "generations", "engines", "detached windows", "terminate"};

} // namespace

TEST(QuitCoordinator, NothingUnsavedQuitsAfterTheSequenceAndAnswersOnce) {
    App app;
    EXPECT_EQ(app.quit->requestQuit(), QuitCoordinator::Answer::later);
    // A second Quit (and the last window closing) while the engines stop changes nothing.
    EXPECT_EQ(app.quit->requestQuit(), QuitCoordinator::Answer::later);
    app.settle();
    EXPECT_TRUE(app.alerts.empty());
    EXPECT_EQ(app.events, kSequence);
    EXPECT_EQ(app.quit->requestQuit(), QuitCoordinator::Answer::later);
    app.settle();
    EXPECT_EQ(app.terminations(), 1);
}

TEST(QuitCoordinator, TerminationAlertTexts) {
    struct Case {
        bool db, tree;
        QStringList names;
        QString message, informative;
        QStringList boxes;
    } cases[] = {
        {false, true, {}, "Save changes to \"Zuvezozira Diroriz\" before quitting?",
         "Your changes will be lost if you don't save them.", {kTree}},
        {true, false, {"Club"}, "Save changes to \"Club\" before quitting?", "Your changes will be lost if you don't save them.",
         {"Databases"}},
        {true, true, {"Club", "Openings"}, "Save changes to 3 items before quitting?",
         "The following have unsaved changes:\n• Club\n• Openings\n• Zuvezozira Diroriz\n\nYour changes will be lost if you don't save them.",
         {"Databases", kTree}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        App app;
        app.dbUnsaved = c.db;
        app.treeUnsaved = c.tree;
        app.names = c.names;
        app.answers = {{2, {}}};
        EXPECT_EQ(app.quit->requestQuit(), QuitCoordinator::Answer::cancel);
        ASSERT_EQ(app.alerts.size(), 1u);
        EXPECT_EQ(app.alerts[0].message, c.message);
        EXPECT_EQ(app.alerts[0].informativeText, c.informative);
        EXPECT_EQ(app.alerts[0].checkBoxes, c.boxes);
        EXPECT_EQ(app.alerts[0].buttons, (QStringList{"Save", "Don't Save", "Cancel"}));
        app.settle();
        EXPECT_EQ(app.terminations(), 0);
        EXPECT_FALSE(app.quit->isDeciding());
    }
}

TEST(QuitCoordinator, ChoicesOfTheQuitPrompt) {
    struct Case {
        const char* name;
        bool db, tree, saveFails, treeAnswers;
        std::vector<LifecycleAlertAnswer> answers;
        QStringList events;          // what happened, in order
        QStringList alertMessages;   // every alert shown
    } cases[] = {
        {"don't save", true, true, false, false, {{1, {}}}, kSequence, {"Save changes to 2 items before quitting?"}},
        {"save with both boxes unticked", true, true, false, false, {{0, {false, false}}}, kSequence,
         {"Save changes to 2 items before quitting?"}},
        {"save both, tree pane answers", true, true, false, true, {{0, {true, true}}},
         QStringList{"save databases", "tree save requested"} + kSequence, {"Save changes to 2 items before quitting?"}},
        {"save databases only", true, true, false, false, {{0, {true, false}}}, QStringList{"save databases"} + kSequence,
         {"Save changes to 2 items before quitting?"}},
        {"tree wait times out, cancel keeps running", false, true, false, false, {{0, {true}}, {1, {}}},
         {"tree save requested"}, {"Save changes to \"Zuvezozira Diroriz\" before quitting?", "Could not save Zuvezozira Diroriz"}},
        {"tree wait times out, quit anyway", false, true, false, false, {{0, {true}}, {0, {}}},
         QStringList{"tree save requested"} + kSequence,
         {"Save changes to \"Zuvezozira Diroriz\" before quitting?", "Could not save Zuvezozira Diroriz"}},
        {"database save fails, cancel keeps the window", true, false, true, false, {{0, {true}}, {1, {}}},
         {"save databases"}, {"Save changes to \"Club\" before quitting?", "Could not save databases"}},
        {"database save fails, quit anyway", true, false, true, false, {{0, {true}}, {0, {}}},
         QStringList{"save databases"} + kSequence, {"Save changes to \"Club\" before quitting?", "Could not save databases"}},
        {"database save fails, tree still tried", true, true, true, true, {{0, {true, true}}, {1, {}}},
         {"save databases", "tree save requested"}, {"Save changes to 2 items before quitting?", "Could not save databases"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App app;
        app.dbUnsaved = c.db;
        app.treeUnsaved = c.tree;
        app.names = c.db ? QStringList{"Club"} : QStringList{};
        app.saveFails = c.saveFails;
        app.treePaneAnswers = c.treeAnswers;
        app.answers = c.answers;
        app.quit->requestQuit();
        app.settle();
        EXPECT_EQ(app.events, c.events);
        QStringList shown;
        for (const auto& a : app.alerts) shown << a.message;
        EXPECT_EQ(shown, c.alertMessages);
        if (!c.events.contains("terminate")) {
            EXPECT_FALSE(app.quit->isDeciding()); // a later Quit asks again
        }
    }
}

TEST(QuitCoordinator, TreeWaitTimesOutAfterItsTimeButNeverBelowHalfASecond) {
    struct Case {
        double timeout;
        int waitedMs;
    } cases[] = {{8.0, 8000}, {0.1, 500}, {-1.0, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeout);
        App app;
        const auto start = app.clock.monotonicMs();
        testsupport::TaskOutcome<bool> outcome;
        auto recorder = testsupport::recordOutcome(app.quit->saveOpeningTreeAndWait(c.timeout), outcome);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return outcome.done; }, &app.clock, 50ms, 10s, 1));
        EXPECT_FALSE(*outcome.value);
        EXPECT_NEAR(app.clock.monotonicMs() - start, c.waitedMs, 50);
    }
    App answering;
    answering.treePaneAnswers = true;
    testsupport::TaskOutcome<bool> outcome;
    auto recorder = testsupport::recordOutcome(answering.quit->saveOpeningTreeAndWait(8.0), outcome);
    ASSERT_TRUE(outcome.done); // the pane answered during the request itself
    EXPECT_TRUE(*outcome.value);
}

TEST(QuitCoordinator, MainWindowClosePrompt) {
    {
        App app;
        app.dbUnsaved = true;
        app.names = {"Club"};
        EXPECT_TRUE(app.quit->windowShouldClose(false, [] {})); // other windows never ask
        app.dbUnsaved = false;
        app.treeUnsaved = true;
        EXPECT_TRUE(app.quit->windowShouldClose(true, [] {})); // the tree is the quit prompt's business
        EXPECT_TRUE(app.alerts.empty());
    }
    {
        // "Don't Save" closes and spares the quit that follows its prompt.
        App app;
        app.dbUnsaved = true;
        app.names = {"Club", "Openings"};
        app.answers = {{1, {}}};
        int closed = 0;
        EXPECT_FALSE(app.quit->windowShouldClose(true, [&] { ++closed; }));
        EXPECT_EQ(closed, 1);
        ASSERT_EQ(app.alerts.size(), 1u);
        EXPECT_EQ(app.alerts[0].message, "Save changes to 2 databases before closing?");
        EXPECT_EQ(app.alerts[0].informativeText, "The following databases have unsaved changes:\n• Club\n• Openings");
        app.quit->requestQuit();
        app.settle();
        EXPECT_EQ(app.alerts.size(), 1u);
        EXPECT_EQ(app.events, kSequence);
    }
    {
        // "Save" that fails keeps the window open with its changes.
        App app;
        app.dbUnsaved = true;
        app.names = {"Club"};
        app.saveFails = true;
        app.answers = {{0, {}}, {0, {}}};
        int closed = 0;
        EXPECT_FALSE(app.quit->windowShouldClose(true, [&] { ++closed; }));
        app.settle();
        EXPECT_EQ(closed, 0);
        ASSERT_EQ(app.alerts.size(), 2u);
        EXPECT_EQ(app.alerts[0].message, "Save changes to \"Club\" before closing?");
        EXPECT_EQ(app.alerts[1].message, "Could not save databases");
        EXPECT_EQ(app.alerts[1].informativeText, "Error: disk full");
        EXPECT_TRUE(app.dbUnsaved);
        EXPECT_FALSE(app.quit->suppressUnsavedPromptOnNextTerminate);
    }
    {
        // "Save" that works closes; "Cancel" keeps the window.
        App app;
        app.dbUnsaved = true;
        app.names = {"Club"};
        app.answers = {{2, {}}, {0, {}}};
        int closed = 0;
        EXPECT_FALSE(app.quit->windowShouldClose(true, [&] { ++closed; }));
        EXPECT_EQ(closed, 0);
        EXPECT_FALSE(app.quit->windowShouldClose(true, [&] { ++closed; }));
        app.settle();
        EXPECT_EQ(closed, 1);
        EXPECT_FALSE(app.dbUnsaved);
    }
}
