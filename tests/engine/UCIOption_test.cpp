#include <gtest/gtest.h>

#include "engine/UCIOption.h"

using namespace velmora;

namespace {

struct ParseCase {
    const char* line;
    bool parses;
    std::string name;
    UCIOptionKind kind = UCIOptionKind::string;
    std::optional<UCIOptionValue> defaultValue;
    std::optional<std::int64_t> min, max;
    std::optional<std::vector<std::string>> choices;
};

TEST(UCIOptionDefinitionTest, ParsesAnnouncedOptions) {
    using V = UCIOptionValue;
    const std::vector<ParseCase> cases = {
        {"option name Hash type spin default 16 min 1 max 1024", true, "Hash", UCIOptionKind::spin, V::makeInt(16), 1, 1024, {}},
        {"option name Skill Level type spin default 20 min 0 max 20", true, "Skill Level", UCIOptionKind::spin, V::makeInt(20), 0, 20, {}},
        {"option name Style type combo default Normal var Solid var Normal var Risky", true, "Style", UCIOptionKind::combo,
         V::makeString("Normal"), {}, {}, std::vector<std::string>{"Solid", "Normal", "Risky"}},
        {"option name Clear Hash type button", true, "Clear Hash", UCIOptionKind::button, {}, {}, {}, {}},
        {"option name Book File type string default", true, "Book File", UCIOptionKind::string, {}, {}, {}, {}},
        {"option name Nets type string default <empty>", true, "Nets", UCIOptionKind::string, V::makeString("<empty>"), {}, {}, {}},
        // Only the last "min" is a keyword, so the name may hold the word.
        {"option name Slow min type spin default 1 min 0 max 5", true, "Slow min", UCIOptionKind::spin, V::makeInt(1), 0, 5, {}},
        {"option name Hash type spin min abc max 64", true, "Hash", UCIOptionKind::spin, {}, {}, 64, {}},
        {"option name Hash type spin default abc", true, "Hash", UCIOptionKind::spin, {}, {}, {}, {}},
        {"option name Ponder type check default TRUE", true, "Ponder", UCIOptionKind::check, V::makeBool(true), {}, {}, {}},
        {"option name Ponder type check default on", true, "Ponder", UCIOptionKind::check, V::makeBool(true), {}, {}, {}},
        // Bounds and choices belong to their kinds only.
        {"option name Mode type string default a min 1 max 2 var x", true, "Mode", UCIOptionKind::string, V::makeString("a"), {}, {}, {}},
        {"option name Empty type combo default", true, "Empty", UCIOptionKind::combo, {}, {}, {}, std::vector<std::string>{}},
        {"option name C type combo var var A var", true, "C", UCIOptionKind::combo, {}, {}, {}, std::vector<std::string>{"", "A"}},
        // An empty token between two blanks joins the name.
        {"option name Hash  type spin", true, "Hash ", UCIOptionKind::spin, {}, {}, {}, {}},
        {"Option name Hash type spin", false, "", UCIOptionKind::string, {}, {}, {}, {}},
        {"option name Hash type Spin", false, "", UCIOptionKind::string, {}, {}, {}, {}},
        {"option name Hash type", false, "", UCIOptionKind::string, {}, {}, {}, {}},
        {"option type spin name", false, "", UCIOptionKind::string, {}, {}, {}, {}},
        {"option name X", false, "", UCIOptionKind::string, {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto def = UCIOptionDefinition::parse(c.line);
        ASSERT_EQ(def.has_value(), c.parses);
        if (!def) continue;
        EXPECT_EQ(def->name, c.name);
        EXPECT_EQ(def->kind, c.kind);
        EXPECT_EQ(def->defaultValue, c.defaultValue);
        EXPECT_EQ(def->min, c.min);
        EXPECT_EQ(def->max, c.max);
        EXPECT_EQ(def->choices, c.choices);
    }
}

TEST(UCIOptionValueTest, ConvertsTextByKind) {
    struct Case {
        const char* text;
        UCIOptionKind kind;
        std::optional<UCIOptionValue> expected;
    };
    using V = UCIOptionValue;
    const std::vector<Case> cases = {
        {"  42 ", UCIOptionKind::spin, V::makeInt(42)},
        {"+7", UCIOptionKind::spin, V::makeInt(7)},
        {"-3", UCIOptionKind::spin, V::makeInt(-3)},
        {"4.5", UCIOptionKind::spin, std::nullopt},
        {"", UCIOptionKind::spin, std::nullopt},
        {"+", UCIOptionKind::spin, std::nullopt},
        {"+-3", UCIOptionKind::spin, std::nullopt},
        {"9223372036854775808", UCIOptionKind::spin, std::nullopt},
        {"-9223372036854775808", UCIOptionKind::spin, V::makeInt(INT64_MIN)},
        {" Hard ", UCIOptionKind::combo, V::makeString("Hard")},
        {"\u00a0text\n", UCIOptionKind::string, V::makeString("text")},
        {"anything", UCIOptionKind::button, std::nullopt},
        {"No", UCIOptionKind::check, V::makeBool(false)},
        {"OFF", UCIOptionKind::check, V::makeBool(false)},
        {"maybe", UCIOptionKind::check, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UCIOptionValue::fromString(c.text, c.kind), c.expected);
    }
}

TEST(UCIOptionValueTest, TextsForEngineAndDisplay) {
    EXPECT_EQ(UCIOptionValue::makeBool(false).uciString(), "false");
    EXPECT_EQ(UCIOptionValue::makeBool(true).displayString(), "\u2713");
    EXPECT_EQ(UCIOptionValue::makeInt(-12).uciString(), "-12");
    EXPECT_EQ(UCIOptionValue::makeString("").displayString(), "(empty)");
    EXPECT_EQ(UCIOptionValue::makeString("").uciString(), "");
}

TEST(UCIOptionValueTest, StoredFormRoundTripsAndRejectsAmbiguousObjects) {
    for (const auto& v : {UCIOptionValue::makeBool(true), UCIOptionValue::makeInt(-5), UCIOptionValue::makeString("x")})
        EXPECT_EQ(UCIOptionValue::fromJSON(v.toJSON()), v);
    EXPECT_EQ(UCIOptionValue::makeInt(16).toJSON(), nlohmann::json::parse(R"({"int":{"_0":16}})"));
    for (const char* bad : {R"({"int":{"_0":1},"bool":{"_0":true}})", R"({})"}) {
        try {
            UCIOptionValue::fromJSON(nlohmann::json::parse(bad));
            ADD_FAILURE() << bad;
        } catch (const JSONDecodeError& e) {
            EXPECT_STREQ(e.what(), "Invalid number of keys found, expected one.");
        }
    }
    EXPECT_THROW(UCIOptionValue::fromJSON(nlohmann::json::parse(R"({"int":{"_0":"16"}})")), JSONDecodeError);
    EXPECT_THROW(UCIOptionValue::fromJSON(nlohmann::json::parse(R"({"int":{"_0":1.5}})")), JSONDecodeError);
}

TEST(UCIOptionDefinitionTest, StoredFormLeavesOutAbsentFields) {
    auto def = *UCIOptionDefinition::parse("option name Style type combo default Normal var Solid var Normal");
    auto json = def.toJSON();
    EXPECT_FALSE(json.contains("min"));
    EXPECT_EQ(UCIOptionDefinition::fromJSON(json), def);
    EXPECT_THROW(UCIOptionDefinition::fromJSON(nlohmann::json::parse(R"({"name":"A","kind":"Spin"})")), JSONDecodeError);
    EXPECT_THROW(UCIOptionDefinition::fromJSON(nlohmann::json::parse(R"({"kind":"spin"})")), JSONDecodeError);
}

TEST(UCIOptionDefinitionTest, PresentationProperties) {
    auto make = [](std::string name, UCIOptionKind kind) {
        return UCIOptionDefinition{std::move(name), kind, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    };
    EXPECT_EQ(make("multipv", UCIOptionKind::spin).displayPriority(), 3);
    EXPECT_TRUE(make("SKILL LEVEL", UCIOptionKind::spin).isImportant());
    EXPECT_EQ(make("Contempt", UCIOptionKind::spin).displayPriority(), 100);
    EXPECT_FALSE(make("Use Key", UCIOptionKind::check).isSecure());
    EXPECT_TRUE(make("API Key", UCIOptionKind::string).isSecure());
    EXPECT_TRUE(make("Server Password", UCIOptionKind::string).isSecure());
    EXPECT_EQ(UCIOptionDefinition::commonOptions().size(), 6u);
    auto book = UCIOptionDefinition::commonOption("book file");
    ASSERT_TRUE(book);
    EXPECT_EQ(book->defaultValue, UCIOptionValue::makeString(""));
    EXPECT_FALSE(UCIOptionDefinition::commonOption("Contempt"));
}

} // namespace
