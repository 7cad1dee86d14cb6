// The settings store: assignments are visible at once, reach the file from another thread, and a
// burst of assignments of one key is written far fewer times than it was assigned.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

#include "appstate/SettingsStore.h"
#include "platform/UserDefaults.h"

using namespace velmora;

TEST(SettingsStore, ReadsSeeAssignmentsBeforeTheyAreWritten) {
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("d.json"));
    defaults.setInteger("n", 1);
    SettingsStore store(defaults, std::chrono::milliseconds(200));
    store.setInteger("n", 2);
    store.setStringArray("list", {"a", "b"});
    store.remove("gone");
    EXPECT_EQ(store.optInteger("n"), 2);
    EXPECT_FALSE(store.optDouble("list"));
    EXPECT_EQ(store.optStringArray("list"), (QStringList{"a", "b"}));
    EXPECT_EQ(store.optDouble("n"), 2.0) << "integers widen to doubles, as in the user defaults";
    EXPECT_FALSE(store.optBool("n"));
    store.flush();
    UserDefaults reread(dir.filePath("d.json"));
    EXPECT_EQ(reread.optInteger("n"), 2);
    EXPECT_EQ(reread.optStringArray("list"), (QStringList{"a", "b"}));
}

TEST(SettingsStore, ARemovedKeyReadsAbsentAndLeavesTheFile) {
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("d.json"));
    defaults.setString("k", "v");
    SettingsStore store(defaults);
    store.remove("k");
    EXPECT_FALSE(store.contains("k"));
    EXPECT_FALSE(store.object("k").isValid());
    store.flush();
    EXPECT_FALSE(UserDefaults(dir.filePath("d.json")).contains("k"));
}

TEST(SettingsStore, ABurstIsCoalescedAndWrittenOffTheCallingThread) {
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("d.json"));
    std::atomic<int> writesOnCaller{0};
    std::atomic<int> writes{0};
    const QThread* caller = QThread::currentThread();
    QObject::connect(&defaults, &UserDefaults::changed, &defaults, [&](const QString&) {
        ++writes;
        if (QThread::currentThread() == caller) ++writesOnCaller;
    }, Qt::DirectConnection);
    SettingsStore store(defaults, std::chrono::milliseconds(20));
    for (int i = 0; i < 2000; ++i) store.setDouble("ui_leftColumnBoardFrac", 0.5 + i * 1e-4);
    store.flush();
    EXPECT_EQ(writesOnCaller.load(), 0);
    EXPECT_LT(writes.load(), 200) << "one write per settled burst, not one per assignment";
    EXPECT_EQ(UserDefaults(dir.filePath("d.json")).optDouble("ui_leftColumnBoardFrac"), 0.5 + 1999 * 1e-4);
    EXPECT_EQ(store.stats().assignments, 2000u);
}

TEST(SettingsStore, NotANumberStaysInMemoryAndIsNeverWritten) {
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("d.json"));
    defaults.setDouble("x", 1.0);
    SettingsStore store(defaults);
    store.setDouble("x", std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(*store.optDouble("x")));
    store.flush();
    EXPECT_EQ(UserDefaults(dir.filePath("d.json")).optDouble("x"), 1.0);
}

TEST(SettingsStore, DestructionWritesWhatIsPending) {
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("d.json"));
    {
        SettingsStore store(defaults, std::chrono::milliseconds(10000));
        store.setBool("b", true);
    }
    EXPECT_EQ(UserDefaults(dir.filePath("d.json")).optBool("b"), true);
}
