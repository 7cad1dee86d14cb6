#include <gtest/gtest.h>

#include "chess/AnyCodable.h"

using namespace velmora;

TEST(AnyCodable, ReadsEachJsonKindAsItsPlainValue) {
    auto read = [](const char* text) { return AnyCodable::fromJSON(JSON::parse(text)); };
    EXPECT_EQ(read("true").as<bool>(), true);
    EXPECT_EQ(read("7").as<int64_t>(), 7);
    EXPECT_EQ(read("7.5").as<double>(), 7.5);
    EXPECT_EQ(read("\"word\"").as<std::string>(), "word");
    EXPECT_TRUE(read("null").as<NullMarker>().has_value());
    EXPECT_TRUE(read("18446744073709551615").as<double>().has_value());  // beyond Int64

    auto list = read(R"([1, "a", true])").as<AnyCodable::List>();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ(std::any_cast<int64_t>((*list)[0]), 1);
    EXPECT_EQ(std::any_cast<std::string>((*list)[1]), "a");
    EXPECT_EQ(std::any_cast<bool>((*list)[2]), true);
}

TEST(AnyCodable, WritesKnownKindsAndNullForTheRest) {
    EXPECT_EQ(AnyCodable(AnyCodable::List{int64_t(1), std::string("a")}).toJSON().dump(), R"([1,"a"])");
    struct Opaque {};
    EXPECT_EQ(AnyCodable(AnyCodable::Dictionary{{"when", Opaque{}}}).toJSON().dump(), R"({"when":null})");
    EXPECT_EQ(AnyCodable(float(1.5f)).toJSON().dump(), "null");  // only 64-bit floating point
    EXPECT_EQ(AnyCodable(7).toJSON().dump(), "7");                // a plain int literal is an Int64
    JSON nested = JSON::parse(R"({"a":[1,{"b":2.5}]})");
    EXPECT_EQ(AnyCodable::fromJSON(nested).toJSON(), nested);
}

TEST(AnyCodable, EqualityByKind) {
    EXPECT_FALSE(AnyCodable(true) == AnyCodable(1));
    EXPECT_FALSE(AnyCodable(1) == AnyCodable(1.0));
    EXPECT_TRUE(AnyCodable(1) == AnyCodable(int64_t(1)));
    EXPECT_TRUE(AnyCodable("x") == AnyCodable(std::string("x")));
    AnyCodable list(AnyCodable::List{int64_t(1)});
    EXPECT_FALSE(list == list);
    EXPECT_FALSE(AnyCodable() == AnyCodable());
}

TEST(AnyCodable, TypedLookup) {
    AnyCodableMap m{{"flag", AnyCodable(1)}, {"on", AnyCodable(true)}};
    EXPECT_EQ(lookup<bool>(m, "flag"), std::nullopt);
    EXPECT_EQ(lookup<bool>(m, "on"), true);
    EXPECT_EQ(lookup<bool>(m, "missing"), std::nullopt);
    EXPECT_EQ(lookup<int64_t>(m, "flag"), 1);
}
