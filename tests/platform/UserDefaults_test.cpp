#include "platform/UserDefaults.h"

#include "TestHome.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

TEST(UserDefaults, StandardStoreLivesInXdgConfig) {
    TestHome home;
    EXPECT_EQ(UserDefaults::defaultFilePath(), home.sub(".config/Velmora/defaults.json"));
    EXPECT_EQ(&UserDefaults::standard(), &home.defaults());
}
