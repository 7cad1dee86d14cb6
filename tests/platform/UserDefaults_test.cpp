#include "platform/UserDefaults.h"

#include "TestHome.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using velmora::testing::TestHome;

TEST(UserDefaults, ValuesKeepTheirTypesAcrossReload) {
    TestHome home;
    const QString file = home.sub("d/defaults.json");
    {
        UserDefaults d(file);
        d.setBool("b", true);
        d.setInteger("i", 9007199254740993LL); // beyond double precision
        d.setDouble("whole", 2.0);
        d.setDouble("f", 0.1);
        d.setString("s", QStringLiteral("Zürich \"quoted\""));
        d.setData("bytes", QByteArray("\x00\xff{}", 4));
        d.setStringArray("list", {"a", "b"});
        d.setDictionary("dict", QVariantMap{{"n", 1}, {"nested", QVariantMap{{"x", true}}}});
    }
    UserDefaults d(file);
    EXPECT_EQ(d.optBool("b"), true);
    EXPECT_EQ(d.optInteger("i"), 9007199254740993LL);
    EXPECT_EQ(d.optDouble("whole"), 2.0);
    EXPECT_FALSE(d.optInteger("whole")) << "a double stays a double";
    EXPECT_EQ(d.optDouble("f"), 0.1);
    EXPECT_EQ(d.optString("s"), QStringLiteral("Zürich \"quoted\""));
    EXPECT_EQ(d.optData("bytes"), QByteArray("\x00\xff{}", 4));
    EXPECT_EQ(d.optStringArray("list"), (QStringList{"a", "b"}));
    const auto dict = d.optDictionary("dict");
    ASSERT_TRUE(dict);
    EXPECT_EQ(dict->value("n").toLongLong(), 1);
    EXPECT_EQ(dict->value("nested").toMap().value("x").toBool(), true);
}

TEST(UserDefaults, WrongTypedValueReadsAsDefault) {
    TestHome home;
    auto& d = home.defaults();
    d.setString("analysis_mpv_white", "3");
    d.setInteger("training_debug_logging", 1);
    d.setBool("ui_flag", true);
    d.setInteger("count", 4);

    EXPECT_EQ(d.integer("analysis_mpv_white", 2), 2);
    EXPECT_EQ(d.boolValue("training_debug_logging", false), false);
    EXPECT_EQ(d.string("ui_flag", "dflt"), "dflt");
    EXPECT_EQ(d.doubleValue("count", 0.5), 4.0) << "integers widen to doubles";
    EXPECT_EQ(d.integer("missing", 7), 7);
    EXPECT_FALSE(d.optStringArray("count"));
}

TEST(UserDefaults, RemoveAndChangeSignal) {
    TestHome home;
    auto& d = home.defaults();
    QSignalSpy spy(&d, &UserDefaults::changed);
    d.setString("k", "v");
    d.setString("k", "v"); // unchanged: no signal, no write
    d.remove("k");
    d.remove("k");
    EXPECT_EQ(spy.count(), 2);
    EXPECT_FALSE(d.contains("k"));
    UserDefaults reread(d.filePath());
    EXPECT_FALSE(reread.contains("k"));
}

TEST(UserDefaults, RefusesValuesJsonCannotHold) {
    TestHome home;
    auto& d = home.defaults();
    EXPECT_FALSE(d.setObject("nan", std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(d.contains("nan"));
    d.setDouble("inf", std::numeric_limits<double>::infinity());
    EXPECT_FALSE(d.contains("inf"));
    EXPECT_TRUE(d.setObject("ok", QVariantList{1, "two", 3.5}));
    const auto list = d.optArray("ok");
    ASSERT_TRUE(list);
    EXPECT_EQ((*list)[0].typeId(), QMetaType::LongLong);
}

TEST(UserDefaults, DamagedFileIsMovedAsideNotOverwritten) {
    TestHome home;
    const QString file = home.touch("d/defaults.json", "{\"a\": tru");
    UserDefaults d(file);
    EXPECT_TRUE(d.keys().isEmpty());
    ASSERT_FALSE(d.corruptFileMovedTo().isEmpty());
    QFile moved(d.corruptFileMovedTo());
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), "{\"a\": tru");
    d.setBool("a", true);
    EXPECT_EQ(UserDefaults(file).optBool("a"), true);
}

TEST(UserDefaults, NonObjectTopLevelCountsAsDamaged) {
    TestHome home;
    const QString file = home.touch("d/defaults.json", "[1,2]");
    UserDefaults d(file);
    EXPECT_FALSE(d.corruptFileMovedTo().isEmpty());
}

// What sits at the settings path may be anything a user or an attacker put there. Reading it
// must neither block nor read without end; what is not a regular file is set aside.
TEST(UserDefaults, OnlyRegularFilesOfBoundedSizeAreRead) {
    struct Case {
        const char* name;
        std::function<void(const QString& file)> make;
        bool readable;
    };
    const std::vector<Case> cases = {
        {"link to /dev/zero", [](const QString& f) { ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(f).constData()), 0); }, false},
        {"link to /dev/urandom", [](const QString& f) { ASSERT_EQ(::symlink("/dev/urandom", QFile::encodeName(f).constData()), 0); }, false},
        {"FIFO", [](const QString& f) { ASSERT_EQ(::mkfifo(QFile::encodeName(f).constData(), 0600), 0); }, false},
        {"folder", [](const QString& f) { ASSERT_TRUE(QDir().mkpath(f)); }, false},
        {"sparse file over the cap",
         [](const QString& f) {
             QFile file(f);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_TRUE(file.resize(UserDefaults::kMaxFileBytes + 1));
         },
         false},
        {"link to a regular file",
         [](const QString& f) {
             const QString real = QFileInfo(f).path() + "/real.json";
             QFile file(real);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("{\"kept\": true}");
             file.close();
             ASSERT_TRUE(QFile::link("real.json", f));
         },
         true},
    };
    for (const Case& c : cases) {
        TestHome home;
        const QString file = home.mkdir("d") + "/defaults.json";
        c.make(file);
        // Run the load on its own thread with a deadline, so a blocking open fails the test.
        auto loaded = std::async(std::launch::async, [&] { return std::make_unique<UserDefaults>(file); });
        if (loaded.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Release a reader stuck on the FIFO before failing.
            const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            ADD_FAILURE() << c.name << ": opening the settings did not end within 5 s";
            loaded.wait();
            continue;
        }
        auto d = loaded.get();
        if (c.readable) {
            EXPECT_EQ(d->optBool("kept"), true) << c.name;
            EXPECT_TRUE(d->corruptFileMovedTo().isEmpty()) << c.name;
            continue;
        }
        EXPECT_TRUE(d->keys().isEmpty()) << c.name;
        EXPECT_FALSE(d->corruptFileMovedTo().isEmpty()) << c.name << ": set aside like a damaged file";
        EXPECT_FALSE(QFileInfo(file).exists() || QFileInfo(file).isSymLink()) << c.name;
        // The next save writes a fresh regular file in its place.
        d->setBool("fresh", true);
        EXPECT_TRUE(d->lastWriteError().isEmpty()) << c.name << ": " << d->lastWriteError().toStdString();
        EXPECT_TRUE(QFileInfo(file).isFile() && !QFileInfo(file).isSymLink()) << c.name;
        EXPECT_EQ(UserDefaults(file).optBool("fresh"), true) << c.name;
    }
}

TEST(UserDefaults, SavingThroughALinkKeepsTheLink) {
    TestHome home;
    const QString real = home.touch("dotfiles/defaults.json", "{\"a\": 1}");
    const QString file = home.mkdir("d") + "/defaults.json";
    ASSERT_TRUE(QFile::link(real, file));
    UserDefaults d(file);
    d.setInteger("b", 2);
    EXPECT_TRUE(QFileInfo(file).isSymLink());
    EXPECT_EQ(UserDefaults(real).optInteger("b"), 2);
    EXPECT_EQ(UserDefaults(real).optInteger("a"), 1);
}

TEST(UserDefaults, StandardStoreLivesInXdgConfig) {
    TestHome home;
    EXPECT_EQ(UserDefaults::defaultFilePath(), home.sub(".config/Velmora/defaults.json"));
    EXPECT_EQ(&UserDefaults::standard(), &home.defaults());
}
