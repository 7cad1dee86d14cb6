// The ECO picker's rules: range fields, typed codes, the selection and the list handed over, and
// the flow pass that lines up the chips.
#include <gtest/gtest.h>

#include "gamelist/EcoRules.h"
#include "gamelist/FlowPass.h"

using namespace velmora;

namespace {

TEST(EcoRules, Categories)
{
    const auto& cats = ECORules::categories();
    ASSERT_EQ(cats.size(), 5u);
    EXPECT_EQ(cats[0].name, "Flank Openings (A)");
    EXPECT_EQ(cats[3].name, "Closed and Queen's Pawn Games (D)");
    EXPECT_EQ(cats[4].letter, "E");
    EXPECT_EQ(cats[2].codes.size(), 100);
    EXPECT_EQ(cats[2].codes.first(), "C00");
    EXPECT_EQ(cats[2].codes.last(), "C99");
    EXPECT_EQ(ECORules::semiSlavCodes(), (QStringList{"D43", "D44", "D45", "D46", "D47", "D48", "D49"}));
}

TEST(EcoRules, RangeFieldInput)
{
    const std::pair<QString, QString> cases[] = {
        {"123", "23"}, {"100", "0"}, {"1a2", "12"}, {"5", "5"}, {"007", "00"}, {"095", "09"}, {"ab", ""},
        {"", ""},      {"-7", "7"},  {"\u0663\u0664", "\u0663\u0664"},  // Arabic-Indic digits are numeric too
        {"99999999999999999999", "99"},  // does not fit 64 bits: the first two characters
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(ECORules::validateRangeInput(in), out) << in.toStdString();
        EXPECT_EQ(ECORules::validateRangeInput(out), out) << "again " << in.toStdString();
    }
}

TEST(EcoRules, RangesAndTheirCodes)
{
    struct Case {
        QString from, to;
        bool valid;
        int codes;
    } cases[] = {
        {"00", "99", true, 100}, {"07", "03", false, 0}, {"42", "42", true, 1}, {"", "99", false, 0},
        {"+5", "9", true, 5},    {"5", "100", false, 95},  // 100 is out of range but still lists 05..99
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ECORules::isValidRange(c.from, c.to), c.valid) << c.from.toStdString() << "-" << c.to.toStdString();
        EXPECT_EQ(ECORules::rangeCodes("D", c.from, c.to).size(), c.codes);
    }
    EXPECT_EQ(ECORules::rangeCodes("D", "42", "42"), QStringList{"D42"});
}

TEST(EcoRules, TypedCodes)
{
    EXPECT_EQ(ECORules::manualEntryCodes(" c65 , ,d40\t,, "), (QStringList{"C65", "D40"}));
    EXPECT_EQ(ECORules::manualEntryCodes("hello,z99"), (QStringList{"HELLO", "Z99"}));
    EXPECT_EQ(ECORules::manualEntryCodes("\u00a0c65\u2003"), QStringList{"C65"});  // Unicode blanks trimmed
    EXPECT_EQ(ECORules::manualEntryCodes("c65\n"), QStringList{"C65\n"});           // line breaks are not
    EXPECT_TRUE(ECORules::isInManualEntry("C65", "c65"));
    EXPECT_FALSE(ECORules::isInManualEntry("C65", "C 65"));
    EXPECT_FALSE(ECORules::isInManualEntry("C65", ""));
}

TEST(EcoRules, SelectionAndApply)
{
    ECOSelection sel;
    sel.insert(ECORules::allCodes("D"));
    sel.insert(ECORules::semiSlavCodes());
    EXPECT_EQ(sel.size(), 100);
    EXPECT_EQ(sel.countOf(ECORules::categories()[3].codes), 100);

    ECOSelection c;
    c.toggle("C12");
    EXPECT_TRUE(c.hasCodesInRange("C", "10", "19"));
    EXPECT_FALSE(c.hasCodesInRange("C", "13", "19"));
    c.insert({"C05", "C25"});
    c.remove(ECORules::rangeCodes("C", "10", "19"));
    EXPECT_EQ(c.codes(), (QStringList{"C05", "C25"}));

    // Chosen and typed: the code comes twice, typed codes in typed order.
    ECOSelection one;
    one.toggle("C65");
    EXPECT_EQ(one.applyList("C65, hello,z99"), (QStringList{"C65", "C65", "HELLO", "Z99"}));
    one.toggle("C65");
    EXPECT_TRUE(one.isEmpty());
    EXPECT_EQ(one.applyList(", ,"), QStringList{});

    EXPECT_EQ(ECORules::summaryText(1), "1 ECO code selected");
    EXPECT_EQ(ECORules::summaryText(0), "0 ECO codes selected");
}

TEST(FlowPass, RowsWrapAtTheWidth)
{
    const std::vector<QSizeF> chips(3, QSizeF(30, 20));
    struct Case {
        std::optional<double> width;
        std::vector<QPointF> positions;
        QSizeF size;
    } cases[] = {
        {64, {{0, 0}, {34, 0}, {0, 24}}, {64, 44}},  // the second chip ends exactly at 64
        {63, {{0, 0}, {0, 24}, {0, 48}}, {63, 68}},
        {std::nullopt, {{0, 0}, {0, 24}, {0, 48}}, {10, 68}},  // an open width counts as 10
    };
    for (const auto& c : cases) {
        const FlowResult r = flowPass(chips, c.width, 4);
        EXPECT_EQ(r.positions, c.positions);
        EXPECT_EQ(r.size, c.size);
    }
    EXPECT_EQ(flowPass({}, 80, 4).size, QSizeF(80, 0));
    // A first chip wider than the width stays on the first row.
    const FlowResult wide = flowPass({QSizeF(100, 20), QSizeF(10, 10)}, 50, 4);
    EXPECT_EQ(wide.positions, (std::vector<QPointF>{{0, 0}, {0, 24}}));
}

}  // namespace
