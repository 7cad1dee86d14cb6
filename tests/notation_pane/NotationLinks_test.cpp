#include "notation/NotationLinks.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::notation;

namespace {
const Uuid kLine = *Uuid::fromString("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
const Uuid kGameA = *Uuid::fromString("11111111-2222-3333-4444-555555555555");
const Uuid kGameB = *Uuid::fromString("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
}  // namespace

TEST(NotationLinks, BuildersWriteTheFourForms) {
    struct Row {
        std::string got, want;
    } rows[] = {
        {PGNLinkBuilder::jumpLink(12, std::nullopt, std::nullopt), "velmora://jump?ply=12&var=nil"},
        {PGNLinkBuilder::jumpLink(12, std::nullopt, std::string()), "velmora://jump?ply=12&var=nil"},
        {PGNLinkBuilder::jumpLink(5, kLine, std::string("root:5:Nf6|child:1:e5")),
         "velmora://jump?ply=5&var=0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9&sig=root:5:Nf6%7Cchild:1:e5"},
        {PGNLinkBuilder::commentLink(3, std::nullopt, "pre"), "cmt://edit?ply=3&var=nil&kind=pre"},
        {PGNLinkBuilder::commentLink(3, std::nullopt, "after"), "cmt://edit?ply=3&var=nil&kind=post"},
        {PGNLinkBuilder::nagLink(14, 7), "nag://14?ply=7"},
        {VariationKeyUtil::key(std::nullopt, std::nullopt, 7, kLine), "nogame/root/7/0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"},
    };
    for (const auto& r : rows) EXPECT_EQ(r.got, r.want);
}

TEST(NotationLinks, SignatureSurvivesEncoding) {
    const std::string sig = "root:5:Nf3+|child:2:O-O#&=x";
    const auto link = parseNotationLink(PGNLinkBuilder::jumpLink(5, kLine, sig));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->first("sig"), sig);
}

TEST(NotationLinks, ParserKeepsCaseAndNumericHosts) {
    const auto nag = parseNotationLink("nag://14?ply=3");
    ASSERT_TRUE(nag);
    EXPECT_EQ(nag->scheme, "nag");
    EXPECT_EQ(nag->host, "14");
    const auto upper = parseNotationLink("velmora://JUMP?ply=1");
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->host, "JUMP");
    EXPECT_FALSE(parseNotationLink("no scheme here"));
    EXPECT_FALSE(parseNotationLink("://x"));
}

TEST(NotationLinks, ContextHitTable) {
    struct Row {
        std::string link;
        std::optional<ContextHit> want;
    } rows[] = {
        {"velmora://jump?ply=4&var=nil", ContextHit{4, false, std::nullopt, std::nullopt}},
        {"velmora://jump?ply=4&var=nil&sig=abc", ContextHit{4, false, std::nullopt, std::string("abc")}},
        {"velmora://jump?ply=4&var=zzz", ContextHit{4, true, std::nullopt, std::nullopt}},
        {"velmora://jump?ply=4&var=" + uuidText(kLine), ContextHit{4, true, kLine, std::nullopt}},
        {"velmora://jump?ply=4", ContextHit{4, false, std::nullopt, std::nullopt}},
        {"cmt://edit?ply=2&var=nil&kind=pre&sig=x", ContextHit{2, false, std::nullopt, std::nullopt}},
        {"velmora://edit?ply=2", std::nullopt},
        {"velmora://jump", std::nullopt},
        {"velmora://jump?ply=x", std::nullopt},
        {"nag://14?ply=3", std::nullopt},
        {"varctl://toggle?key=nogame/root/7/x", std::nullopt},
    };
    for (const auto& r : rows) EXPECT_EQ(contextHit(r.link), r.want) << r.link;
}

TEST(NotationLinks, AnchorTable) {
    struct Row {
        std::string link;
        std::optional<std::string> id;
        std::optional<std::int64_t> ply;
        std::optional<std::string> variation, kind;
    } rows[] = {
        {"velmora://jump?ply=12&var=nil", "move-12-mainline", 12, "mainline", std::nullopt},
        {"velmora://jump?ply=12", "move-12-mainline", 12, "mainline", std::nullopt},
        {"velmora://jump?ply=5&var=" + uuidText(kLine), "move-5-" + uuidText(kLine), 5, uuidText(kLine), std::nullopt},
        {"cmt://edit?ply=3&var=nil&kind=pre", "comment-pre-3-mainline", 3, "mainline", "pre"},
        {"cmt://edit?ply=3&var=nil", "comment-post-3-mainline", 3, "mainline", "post"},
        {"nag://14", "nag-14-0", 0, std::nullopt, "14"},
        {"nag://14?ply=9", "nag-14-9", 9, std::nullopt, "14"},
        {"varctl://toggle?key=nogame/root/7/x", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"velmora://jump?ply=zz&var=nil", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& r : rows) {
        const auto m = anchorMetadata(r.link);
        ASSERT_EQ(m.has_value(), r.id.has_value()) << r.link;
        if (!m) continue;
        EXPECT_EQ(m->id, *r.id);
        EXPECT_EQ(m->ply, r.ply);
        EXPECT_EQ(m->variation, r.variation);
        EXPECT_EQ(m->kind, r.kind);
        EXPECT_EQ(m->rawURL, r.link);
    }
}

TEST(NotationLinks, FragmentRule) {
    EXPECT_EQ(sanitizeFragment("a b"), "a-b");
    EXPECT_EQ(sanitizeFragment("--x--"), "x");
    EXPECT_EQ(sanitizeFragment("%%"), "item");
    EXPECT_EQ(sanitizeFragment("\u00E9t\u00E9"), "t");
}

TEST(NotationLinks, RetainedKeysKeepOnlyTheGamesKeys) {
    const std::set<std::string> keys = {uuidText(kGameA) + "/root/3/x", uuidText(kGameA) + "/p/5/y",
                                        uuidText(kGameB) + "/root/3/x", "nogame/root/7/z"};
    EXPECT_EQ(PGNVariationExpansionPolicy::retainedKeys(keys, kGameA),
              (std::set<std::string>{uuidText(kGameA) + "/root/3/x", uuidText(kGameA) + "/p/5/y"}));
}

TEST(NotationLinks, IntegerReading) {
    EXPECT_EQ(readInteger("+7"), 7);
    EXPECT_EQ(readInteger("-3"), -3);
    EXPECT_FALSE(readInteger("7a"));
    EXPECT_FALSE(readInteger("99999999999999999999"));
    EXPECT_FALSE(readInteger(""));
}
