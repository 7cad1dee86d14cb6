#include "panes/PaneManager.h"
#include "panes/PaneModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmora;

namespace {

PaneState fullPane() {
    PaneState p;
    p.id = "db";
    p.title = "Database \u2014 main";
    p.kind = "database";
    p.isVisible = true;
    p.dockSlot = DockSlot::bottom;
    p.dockIndex = 2;
    p.frame = RectCodable{1.5, 2, 300, 200.25};
    p.widthFraction = 0.6;
    p.heightFraction = 0.3;
    p.tabGroupId = "tabgroup-1";
    p.tabIndexInGroup = 1;
    p.isActiveTab = false;
    return p;
}

SavedLayout fullLayout() {
    SavedLayout s;
    s.id = "default-layout-1735732800";
    s.name = "Work";
    s.panes = {fullPane()};
    s.tabGroups = {TabGroup{"tabgroup-1", DockSlot::right, 3, {"a", "b"}, "b", 0.25, std::nullopt}};
    DetachedPaneState d;
    d.id = *Uuid::fromString("0F8FAD5B-D9CB-469F-A165-70867728950E");
    d.paneId = "chat";
    d.windowTitle = "Chat AI";
    d.windowFrame = {148, 24, 450, 500};
    d.isVisible = false;
    s.detachedPanes = std::vector<DetachedPaneState>{d};
    s.windowFrame = RectCodable{10, 20, 1600, 1000};
    s.createdAt = 757382400.125;
    s.modifiedAt = 757382401.5;
    s.leftColumnFrac = 0.35;
    s.bottomRowFrac = 0.3;
    s.leftColumnBoardSplit = 0.72;
    s.paneHeightFractions = std::map<QString, double>{{"pgn", 0.4}, {"openingTree", 0.6}};
    return s;
}

} // namespace

TEST(PaneModel, FactoryLayoutIsTheTwentyEightPaneTable) {
    struct Row {
        const char* id;
        const char* title;
        const char* kind;
        bool visible;
        DockSlot slot;
        int index;
        std::optional<double> width;
        std::optional<double> height;
    };
    using S = DockSlot;
    const auto none = std::nullopt;
    const Row rows[] = {
        {"board", "Board", "board", true, S::left, 0, 0.5, 1.0},
        {"pgn", "Game", "pgn", true, S::center, 0, 1.0, 0.5},
        {"openingTree", "Zuvezozira Diroriz", "openingTree", true, S::center, 1, 1.0, 0.5},
        {"analysis", "Analysis", "analysis", true, S::bottom, 0, 0.4, 0.3},
        {"db", "Database", "database", true, S::bottom, 1, 0.6, 0.3},
        {"dbList", "Database List", "dbList", false, S::bottom, 2, 0.25, 0.3},
        {"features", "Features", "features", false, S::right, 2, none, 0.33},
        {"motifDetail", "Motif", "motifDetail", false, S::right, 3, none, 0.33},
        {"motifCatalog", "Motif Catalog", "motifCatalog", false, S::right, 4, none, 0.5},
        {"chat", "Chat AI", "chat", false, S::right, 4, none, 0.33},
        {"openingBook", "Opening Book", "openingBook", false, S::right, 5, none, 0.33},
        {"openingBookWhite", "Opening Book \u2014 White", "openingBookWhite", false, S::right, 6, none, 0.33},
        {"openingBookBlack", "Opening Book \u2014 Black", "openingBookBlack", false, S::right, 6, none, 0.33},
        {"training", "Training", "training", false, S::right, 8, none, 0.4},
        {"pdfChessbook", "Pdf", "pdfChessbook", false, S::right, 99, none, 0.33},
        {"dbFav", "Recents", "dbFavorites", false, S::right, 9, none, 0.34},
        {"videoMoments", "Video Moments", "videoMoments", false, S::bottom, 3, 0.34, 0.25},
        {"players", "Players", "players", false, S::right, 10, none, 0.5},
        {"events", "Events", "events", false, S::right, 11, none, 0.5},
        {"help", "Help", "help", false, S::right, 12, none, 0.5},
        {"browserSites", "Sites", "browserSites", false, S::right, 13, none, 0.5},
        {"browser", "Browser", "browser", false, S::right, 14, none, 0.5},
        {"playEngine", "Play Engine", "playEngine", false, S::right, 15, none, 0.5},
        {"playLichess", "Play Lichess", "playLichess", false, S::right, 16, none, 0.5},
        {"positionRecognition", "Position Recognition", "positionRecognition", false, S::right, 17, none, 0.5},
        {"repertoireScanResults", "Vididureva Dizi Results", "repertoireScanResults", false, S::right, 18, none, 0.5},
        {"splitTreeStats", "Split Tree Stats", "splitTreeStats", false, S::right, 20, none, 0.5},
        {"scoresheet", "Scoresheet", "scoresheet", false, S::right, 19, none, 0.5},
    };
    const std::vector<PaneState> factory = PaneManager::defaultLayout();
    ASSERT_EQ(factory.size(), std::size(rows));
    for (std::size_t i = 0; i < factory.size(); ++i) {
        const Row& r = rows[i];
        const PaneState& p = factory[i];
        SCOPED_TRACE(r.id);
        EXPECT_EQ(p.id, r.id);
        EXPECT_EQ(p.title, QString::fromUtf8(r.title));
        EXPECT_EQ(p.kind, r.kind);
        EXPECT_EQ(p.isVisible, r.visible);
        EXPECT_EQ(p.dockSlot, r.slot);
        EXPECT_EQ(p.dockIndex, r.index);
        EXPECT_EQ(p.widthFraction, r.width);
        EXPECT_EQ(p.heightFraction, r.height);
        EXPECT_FALSE(p.frame || p.tabGroupId || p.tabIndexInGroup || p.isActiveTab);
    }
    // The whole table survives the file form unchanged.
    EXPECT_EQ(decodeLayoutData(encodeLayoutData({factory, {}})).panes, factory);
}

TEST(PaneModel, RecordsRoundTripThroughJSON) {
    const PaneState full = fullPane();
    EXPECT_EQ(decodePaneState(encodePaneState(full)), full);

    PaneState bare;
    bare.id = "x";
    bare.title = "X";
    bare.kind = "x";
    const QByteArray bareJson = encodePaneState(bare);
    EXPECT_EQ(bareJson, R"({"id":"x","title":"X","kind":"x","isVisible":false,"dockSlot":"center"})");
    EXPECT_EQ(decodePaneState(bareJson), bare);

    const SavedLayout layout = fullLayout();
    const QByteArray layoutJson = encodeSavedLayout(layout);
    EXPECT_EQ(decodeSavedLayout(layoutJson), layout);
    EXPECT_TRUE(layoutJson.contains(R"("windowFrame":[[10.0,20.0],[1600.0,1000.0]])")) << layoutJson.toStdString();
    EXPECT_TRUE(layoutJson.contains(R"("id":"0F8FAD5B-D9CB-469F-A165-70867728950E")"));
    EXPECT_TRUE(layoutJson.contains(R"("windowFrame":{"x":148.0,"y":24.0,"width":450.0,"height":500.0})"));
    EXPECT_FALSE(layoutJson.contains('\n')); // compact
    EXPECT_FALSE(layoutJson.contains("\": "));

    const std::vector<SavedLayout> list{layout, SavedLayout{}};
    EXPECT_EQ(decodeSavedLayouts(encodeSavedLayouts(list)), list);
}

TEST(PaneModel, ReadingRulesForEachField) {
    struct Case {
        const char* name;
        const char* json;
        bool reads;
    };
    const Case panes[] = {
        {"minimal", R"({"id":"a","title":"A","kind":"a","isVisible":true,"dockSlot":"left"})", true},
        {"null optionals", R"({"id":"a","title":"A","kind":"a","isVisible":true,"dockSlot":"tabs","dockIndex":null,"tabGroupId":null})", true},
        {"unknown keys", R"({"id":"a","title":"A","kind":"a","isVisible":true,"dockSlot":"right","extra":[1,2]})", true},
        {"integral double index", R"({"id":"a","title":"A","kind":"a","isVisible":true,"dockSlot":"right","dockIndex":1.0})", true},
        {"no isVisible", R"({"id":"a","title":"A","kind":"a","dockSlot":"left"})", false},
        {"slot in other case", R"({"id":"a","title":"A","kind":"a","isVisible":true,"dockSlot":"Center"})", false},
        {"unknown slot", R"({"id":"a","title":"A","kind":"a","isVisible":true,"dockSlot":"top"})", false},
        {"boolean as string", R"({"id":"a","title":"A","kind":"a","isVisible":"yes","dockSlot":"left"})", false},
        {"fractional index", R"({"id":"a","title":"A","kind":"a","isVisible":true,"dockSlot":"left","dockIndex":1.5})", false},
        {"null title", R"({"id":"a","title":null,"kind":"a","isVisible":true,"dockSlot":"left"})", false},
        {"frame missing height", R"({"id":"a","title":"A","kind":"a","isVisible":true,"dockSlot":"left","frame":{"x":0,"y":0,"width":1}})", false},
        {"number out of range", R"({"id":"a","title":"A","kind":"a","isVisible":true,"dockSlot":"left","widthFraction":1e400})", false},
    };
    for (const Case& c : panes) {
        bool read = true;
        try {
            decodePaneState(c.json);
        } catch (const LayoutDecodeError&) {
            read = false;
        }
        EXPECT_EQ(read, c.reads) << c.name;
    }
    EXPECT_EQ(decodePaneState(panes[3].json).dockIndex, 1);

    EXPECT_THROW(decodeTabGroup(R"({"id":"g","dockSlot":"right","paneIds":["a","b"],"activeTabId":"a"})"),
                 LayoutDecodeError); // a group's index is not optional
    EXPECT_NO_THROW(decodeTabGroup(R"({"id":"g","dockSlot":"right","dockIndex":0,"paneIds":["a","b"],"activeTabId":"a"})"));

    const char* detached = R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","paneId":"chat","windowTitle":"Chat",
        "windowFrame":{"x":1,"y":2,"width":3,"height":4}})";
    EXPECT_TRUE(decodeDetachedPane(detached).isVisible);
    EXPECT_FALSE(decodeDetachedPane(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","paneId":"chat","windowTitle":"Chat",
        "windowFrame":{"x":1,"y":2,"width":3,"height":4},"isVisible":false})").isVisible);
    EXPECT_THROW(decodeDetachedPane(R"({"id":"not-a-uuid","paneId":"chat","windowTitle":"Chat",
        "windowFrame":{"x":1,"y":2,"width":3,"height":4}})"), LayoutDecodeError);
    // Each reader takes only its own rectangle form.
    EXPECT_THROW(decodeDetachedPane(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","paneId":"chat","windowTitle":"Chat",
        "windowFrame":[[1,2],[3,4]]})"), LayoutDecodeError);
    EXPECT_THROW(decodeSavedLayout(R"({"id":"i","name":"n","panes":[],"tabGroups":[],"createdAt":0,"modifiedAt":0,
        "windowFrame":{"x":1,"y":2,"width":3,"height":4}})"), LayoutDecodeError);
}

TEST(PaneModel, AbsentAndEmptyAreDifferentValues) {
    const SavedLayout missing = decodeSavedLayout(R"({"id":"i","name":"n","panes":[],"tabGroups":[],"createdAt":0,"modifiedAt":0})");
    const SavedLayout empty = decodeSavedLayout(
        R"({"id":"i","name":"n","panes":[],"tabGroups":[],"createdAt":0,"modifiedAt":0,"detachedPanes":[]})");
    EXPECT_FALSE(missing.detachedPanes.has_value());
    ASSERT_TRUE(empty.detachedPanes.has_value());
    EXPECT_TRUE(empty.detachedPanes->empty());
    EXPECT_NE(missing, empty);
    EXPECT_FALSE(encodeSavedLayout(missing).contains("detachedPanes"));
    EXPECT_TRUE(encodeSavedLayout(empty).contains(R"("detachedPanes":[])"));

    PaneState a = fullPane(), b = fullPane();
    a.isActiveTab.reset();
    b.isActiveTab = false;
    EXPECT_NE(a, b);
}

TEST(PaneModel, LayoutFileFormsAndNonFiniteNumbers) {
    const PaneState p = fullPane();
    const QByteArray v1 = "[" + encodePaneState(p) + "]";
    EXPECT_THROW(decodeLayoutData(v1), LayoutDecodeError);
    EXPECT_EQ(decodeLayoutV1(v1), std::vector<PaneState>{p});
    EXPECT_THROW(decodeLayoutData(""), LayoutDecodeError);
    EXPECT_THROW(decodeLayoutData(R"({"panes":[]})"), LayoutDecodeError);

    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        PaneState q = p;
        q.widthFraction = bad;
        EXPECT_THROW(encodeLayoutData({{q}, {}}), LayoutEncodeError);
        SavedLayout s = fullLayout();
        s.paneHeightFractions = std::map<QString, double>{{"pgn", bad}};
        EXPECT_THROW(encodeSavedLayouts({s}), LayoutEncodeError);
        DetachedPaneState d = fullLayout().detachedPanes->front();
        d.windowFrame.width = bad;
        EXPECT_THROW(encodeDetachedPanes({d}), LayoutEncodeError);
    }
}
