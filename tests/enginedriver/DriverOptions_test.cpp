// Option values checked against what an engine announced.
#include <gtest/gtest.h>

#include "engine/UCIEngineDriver.h"

namespace velmora {
namespace {

using V = UCIOptionValue;

UCIOptionDefinition spin(std::optional<std::int64_t> min, std::optional<std::int64_t> max) {
    UCIOptionDefinition d;
    d.name = "Hash";
    d.kind = UCIOptionKind::spin;
    d.min = min;
    d.max = max;
    return d;
}

UCIOptionDefinition ofKind(UCIOptionKind kind, std::optional<std::vector<std::string>> choices = std::nullopt) {
    UCIOptionDefinition d;
    d.name = "X";
    d.kind = kind;
    d.choices = std::move(choices);
    return d;
}

TEST(DriverOptions, NormalisedValues) {
    struct Case {
        const char* name;
        UCIOptionDefinition definition;
        V value;
        std::optional<V> expected;
    };
    const auto hash = spin(1, 33554432);
    const auto combo = ofKind(UCIOptionKind::combo, std::vector<std::string>{"Solid", "Aggressive"});
    const std::vector<Case> cases = {
        {"spin below min", hash, V::makeInt(0), V::makeInt(1)},
        {"spin text with blanks", hash, V::makeString(" 256 "), V::makeInt(256)},
        {"spin garbage", hash, V::makeString("12a"), std::nullopt},
        {"spin lone sign", spin(1, 10), V::makeString("+"), std::nullopt},
        {"spin lone minus", spin(1, 10), V::makeString("-"), std::nullopt},
        {"spin plus sign", spin(1, 10), V::makeString("+5"), V::makeInt(5)},
        {"spin max without min", spin(std::nullopt, 10), V::makeInt(50), V::makeInt(50)},
        {"spin bool", hash, V::makeBool(true), std::nullopt},
        {"check On", ofKind(UCIOptionKind::check), V::makeString("On"), V::makeBool(true)},
        {"check enabled", ofKind(UCIOptionKind::check), V::makeString("enabled"), std::nullopt},
        {"check int", ofKind(UCIOptionKind::check), V::makeInt(1), std::nullopt},
        {"combo other case", combo, V::makeString("aggressive"), V::makeString("Aggressive")},
        {"combo unknown", combo, V::makeString("Wild"), std::nullopt},
        {"combo without choices", ofKind(UCIOptionKind::combo), V::makeString(" any "), V::makeString("any")},
        {"string keeps blanks", ofKind(UCIOptionKind::string), V::makeString(" a b "), V::makeString(" a b ")},
        {"button", ofKind(UCIOptionKind::button), V::makeString("x"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UCIEngineDriver::normalizedOptionValue(c.value, c.definition), c.expected) << c.name;
}

} // namespace
} // namespace velmora
