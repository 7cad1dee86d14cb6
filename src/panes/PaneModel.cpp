#include "panes/PaneModel.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>

namespace velmora {

using Json = nlohmann::ordered_json;

QString dockSlotString(DockSlot slot) {
    switch (slot) {
    case DockSlot::left: return QStringLiteral("left");
    case DockSlot::center: return QStringLiteral("center");
    case DockSlot::right: return QStringLiteral("right");
    case DockSlot::bottom: return QStringLiteral("bottom");
    case DockSlot::tabs: return QStringLiteral("tabs");
    }
    return QStringLiteral("center");
}

std::optional<DockSlot> dockSlotFromString(const QString& text) {
    for (DockSlot slot : kAllDockSlots)
        if (dockSlotString(slot) == text) return slot;
    return std::nullopt;
}

PaneState makePaneState(const QString& id, const QString& title, const QString& kind, bool isVisible, DockSlot slot,
                        std::optional<std::int64_t> dockIndex, std::optional<double> widthFraction,
                        std::optional<double> heightFraction) {
    PaneState p;
    p.id = id;
    p.title = title;
    p.kind = kind;
    p.isVisible = isVisible;
    p.dockSlot = slot;
    p.dockIndex = dockIndex;
    p.widthFraction = widthFraction;
    p.heightFraction = heightFraction;
    return p;
}

RectCodable RectCodable::standardized() const {
    RectCodable r = *this;
    if (r.width < 0) {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0) {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

namespace {

// ---- writing -----------------------------------------------------------------------------------

std::string str(const QString& s) { return s.toStdString(); }

void putDouble(Json& j, const char* key, double value) {
    // nlohmann would write NaN and infinities as null, silently storing another layout.
    if (!std::isfinite(value))
        throw LayoutEncodeError(std::string("The value of \"") + key + "\" is not a finite number");
    j[key] = value;
}

void putOptDouble(Json& j, const char* key, const std::optional<double>& value) {
    if (value) putDouble(j, key, *value);
}

Json rectObject(const RectCodable& r) {
    Json j = Json::object();
    putDouble(j, "x", r.x);
    putDouble(j, "y", r.y);
    putDouble(j, "width", r.width);
    putDouble(j, "height", r.height);
    return j;
}

Json rectPairArray(const RectCodable& r) {
    Json origin = Json::array();
    Json size = Json::array();
    for (double v : {r.x, r.y}) {
        if (!std::isfinite(v)) throw LayoutEncodeError("The value of \"windowFrame\" is not a finite number");
        origin.push_back(v);
    }
    for (double v : {r.width, r.height}) {
        if (!std::isfinite(v)) throw LayoutEncodeError("The value of \"windowFrame\" is not a finite number");
        size.push_back(v);
    }
    return Json::array({origin, size});
}

Json paneJson(const PaneState& p) {
    Json j = Json::object();
    j["id"] = str(p.id);
    j["title"] = str(p.title);
    j["kind"] = str(p.kind);
    j["isVisible"] = p.isVisible;
    j["dockSlot"] = str(dockSlotString(p.dockSlot));
    if (p.dockIndex) j["dockIndex"] = *p.dockIndex;
    if (p.frame) j["frame"] = rectObject(*p.frame);
    putOptDouble(j, "widthFraction", p.widthFraction);
    putOptDouble(j, "heightFraction", p.heightFraction);
    if (p.tabGroupId) j["tabGroupId"] = str(*p.tabGroupId);
    if (p.tabIndexInGroup) j["tabIndexInGroup"] = *p.tabIndexInGroup;
    if (p.isActiveTab) j["isActiveTab"] = *p.isActiveTab;
    return j;
}

Json groupJson(const TabGroup& g) {
    Json j = Json::object();
    j["id"] = str(g.id);
    j["dockSlot"] = str(dockSlotString(g.dockSlot));
    j["dockIndex"] = g.dockIndex;
    Json ids = Json::array();
    for (const QString& id : g.paneIds) ids.push_back(str(id));
    j["paneIds"] = ids;
    j["activeTabId"] = str(g.activeTabId);
    putOptDouble(j, "widthFraction", g.widthFraction);
    putOptDouble(j, "heightFraction", g.heightFraction);
    return j;
}

Json detachedJson(const DetachedPaneState& d) {
    Json j = Json::object();
    j["id"] = d.id.uuidString();
    j["paneId"] = str(d.paneId);
    j["windowTitle"] = str(d.windowTitle);
    j["windowFrame"] = rectObject(d.windowFrame);
    j["isVisible"] = d.isVisible;
    return j;
}

Json savedLayoutJson(const SavedLayout& s) {
    Json j = Json::object();
    j["id"] = str(s.id);
    j["name"] = str(s.name);
    Json panes = Json::array();
    for (const PaneState& p : s.panes) panes.push_back(paneJson(p));
    j["panes"] = panes;
    Json groups = Json::array();
    for (const TabGroup& g : s.tabGroups) groups.push_back(groupJson(g));
    j["tabGroups"] = groups;
    if (s.detachedPanes) {
        Json detached = Json::array();
        for (const DetachedPaneState& d : *s.detachedPanes) detached.push_back(detachedJson(d));
        j["detachedPanes"] = detached;
    }
    if (s.windowFrame) j["windowFrame"] = rectPairArray(*s.windowFrame);
    putDouble(j, "createdAt", s.createdAt);
    putDouble(j, "modifiedAt", s.modifiedAt);
    putOptDouble(j, "leftColumnFrac", s.leftColumnFrac);
    putOptDouble(j, "centerColumnFrac", s.centerColumnFrac);
    putOptDouble(j, "rightColumnFrac", s.rightColumnFrac);
    putOptDouble(j, "tabsColumnFrac", s.tabsColumnFrac);
    putOptDouble(j, "bottomRowFrac", s.bottomRowFrac);
    putOptDouble(j, "leftColumnBoardSplit", s.leftColumnBoardSplit);
    if (s.paneHeightFractions) {
        Json map = Json::object();
        for (const auto& [id, value] : *s.paneHeightFractions) {
            if (!std::isfinite(value))
                throw LayoutEncodeError("The value of \"paneHeightFractions\" is not a finite number");
            map[str(id)] = value;
        }
        j["paneHeightFractions"] = map;
    }
    return j;
}

QByteArray dumped(const Json& j) {
    const std::string text = j.dump();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// ---- reading -----------------------------------------------------------------------------------

using In = nlohmann::json;

[[noreturn]] void fail(const std::string& what) { throw LayoutDecodeError(what); }

In parse(const QByteArray& json) {
    try {
        return In::parse(json.constBegin(), json.constEnd());
    } catch (const In::exception& e) {
        fail(std::string("The data is not valid JSON: ") + e.what());
    }
}

const In& requireObject(const In& j, const char* what) {
    if (!j.is_object()) fail(std::string("Expected an object for ") + what);
    return j;
}

// A key that is missing or null.
const In* present(const In& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
}

const In& required(const In& obj, const char* key) {
    const In* v = present(obj, key);
    if (!v) fail(std::string("Missing value for key \"") + key + "\"");
    return *v;
}

QString asString(const In& v, const char* key) {
    if (!v.is_string()) fail(std::string("Expected a string for key \"") + key + "\"");
    return QString::fromStdString(v.get<std::string>());
}

bool asBool(const In& v, const char* key) {
    if (!v.is_boolean()) fail(std::string("Expected a boolean for key \"") + key + "\"");
    return v.get<bool>();
}

double asDouble(const In& v, const char* key) {
    if (!v.is_number()) fail(std::string("Expected a number for key \"") + key + "\"");
    const double d = v.get<double>();
    // A number beyond the range of a double reads as infinite; no record can hold it.
    if (!std::isfinite(d)) fail(std::string("Number out of range for key \"") + key + "\"");
    return d;
}

// Integral numbers only; 1.0 reads as 1, 1.5 does not read.
std::int64_t asInteger(const In& v, const char* key) {
    if (v.is_number_integer()) {
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            fail(std::string("Integer out of range for key \"") + key + "\"");
        return v.get<std::int64_t>();
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && std::trunc(d) == d && std::abs(d) < 9.2e18) return static_cast<std::int64_t>(d);
    }
    fail(std::string("Expected an integer for key \"") + key + "\"");
}

DockSlot asSlot(const In& v, const char* key) {
    const QString text = asString(v, key);
    auto slot = dockSlotFromString(text);
    if (!slot) fail("Unknown dock slot \"" + text.toStdString() + "\"");
    return *slot;
}

std::optional<double> optDouble(const In& obj, const char* key) {
    if (const In* v = present(obj, key)) return asDouble(*v, key);
    return std::nullopt;
}

std::optional<std::int64_t> optInteger(const In& obj, const char* key) {
    if (const In* v = present(obj, key)) return asInteger(*v, key);
    return std::nullopt;
}

RectCodable readRectObject(const In& v, const char* key) {
    if (!v.is_object()) fail(std::string("Expected a rectangle object for key \"") + key + "\"");
    return RectCodable{asDouble(required(v, "x"), "x"), asDouble(required(v, "y"), "y"),
                       asDouble(required(v, "width"), "width"), asDouble(required(v, "height"), "height")};
}

RectCodable readRectPairArray(const In& v, const char* key) {
    auto pair = [&](const In& a) {
        if (!a.is_array() || a.size() != 2) fail(std::string("Expected [[x, y], [width, height]] for key \"") + key + "\"");
        return std::pair<double, double>{asDouble(a[0], key), asDouble(a[1], key)};
    };
    if (!v.is_array() || v.size() != 2) fail(std::string("Expected [[x, y], [width, height]] for key \"") + key + "\"");
    const auto [x, y] = pair(v[0]);
    const auto [w, h] = pair(v[1]);
    return RectCodable{x, y, w, h};
}

PaneState readPane(const In& j) {
    requireObject(j, "a pane");
    PaneState p;
    p.id = asString(required(j, "id"), "id");
    p.title = asString(required(j, "title"), "title");
    p.kind = asString(required(j, "kind"), "kind");
    p.isVisible = asBool(required(j, "isVisible"), "isVisible");
    p.dockSlot = asSlot(required(j, "dockSlot"), "dockSlot");
    p.dockIndex = optInteger(j, "dockIndex");
    if (const In* v = present(j, "frame")) p.frame = readRectObject(*v, "frame");
    p.widthFraction = optDouble(j, "widthFraction");
    p.heightFraction = optDouble(j, "heightFraction");
    if (const In* v = present(j, "tabGroupId")) p.tabGroupId = asString(*v, "tabGroupId");
    p.tabIndexInGroup = optInteger(j, "tabIndexInGroup");
    if (const In* v = present(j, "isActiveTab")) p.isActiveTab = asBool(*v, "isActiveTab");
    return p;
}

TabGroup readGroup(const In& j) {
    requireObject(j, "a tab group");
    TabGroup g;
    g.id = asString(required(j, "id"), "id");
    g.dockSlot = asSlot(required(j, "dockSlot"), "dockSlot");
    g.dockIndex = asInteger(required(j, "dockIndex"), "dockIndex");
    const In& ids = required(j, "paneIds");
    if (!ids.is_array()) fail("Expected an array for key \"paneIds\"");
    for (const In& id : ids) g.paneIds << asString(id, "paneIds");
    g.activeTabId = asString(required(j, "activeTabId"), "activeTabId");
    g.widthFraction = optDouble(j, "widthFraction");
    g.heightFraction = optDouble(j, "heightFraction");
    return g;
}

DetachedPaneState readDetached(const In& j) {
    requireObject(j, "a detached pane");
    DetachedPaneState d;
    const QString idText = asString(required(j, "id"), "id");
    auto id = Uuid::fromString(idText.toStdString());
    if (!id) fail("Malformed UUID \"" + idText.toStdString() + "\"");
    d.id = *id;
    d.paneId = asString(required(j, "paneId"), "paneId");
    d.windowTitle = asString(required(j, "windowTitle"), "windowTitle");
    d.windowFrame = readRectObject(required(j, "windowFrame"), "windowFrame");
    if (const In* v = present(j, "isVisible")) d.isVisible = asBool(*v, "isVisible");
    return d;
}

template <typename T, typename F>
std::vector<T> readArray(const In& v, const char* key, F readOne) {
    if (!v.is_array()) fail(std::string("Expected an array for \"") + key + "\"");
    std::vector<T> out;
    out.reserve(v.size());
    for (const In& e : v) out.push_back(readOne(e));
    return out;
}

SavedLayout readSavedLayout(const In& j) {
    requireObject(j, "a saved layout");
    SavedLayout s;
    s.id = asString(required(j, "id"), "id");
    s.name = asString(required(j, "name"), "name");
    s.panes = readArray<PaneState>(required(j, "panes"), "panes", readPane);
    s.tabGroups = readArray<TabGroup>(required(j, "tabGroups"), "tabGroups", readGroup);
    if (const In* v = present(j, "detachedPanes"))
        s.detachedPanes = readArray<DetachedPaneState>(*v, "detachedPanes", readDetached);
    if (const In* v = present(j, "windowFrame")) s.windowFrame = readRectPairArray(*v, "windowFrame");
    s.createdAt = asDouble(required(j, "createdAt"), "createdAt");
    s.modifiedAt = asDouble(required(j, "modifiedAt"), "modifiedAt");
    s.leftColumnFrac = optDouble(j, "leftColumnFrac");
    s.centerColumnFrac = optDouble(j, "centerColumnFrac");
    s.rightColumnFrac = optDouble(j, "rightColumnFrac");
    s.tabsColumnFrac = optDouble(j, "tabsColumnFrac");
    s.bottomRowFrac = optDouble(j, "bottomRowFrac");
    s.leftColumnBoardSplit = optDouble(j, "leftColumnBoardSplit");
    if (const In* v = present(j, "paneHeightFractions")) {
        if (!v->is_object()) fail("Expected an object for key \"paneHeightFractions\"");
        std::map<QString, double> map;
        for (auto it = v->begin(); it != v->end(); ++it)
            map[QString::fromStdString(it.key())] = asDouble(it.value(), "paneHeightFractions");
        s.paneHeightFractions = std::move(map);
    }
    return s;
}

} // namespace

QByteArray encodeLayoutData(const LayoutData& data) {
    Json panes = Json::array();
    for (const PaneState& p : data.panes) panes.push_back(paneJson(p));
    Json groups = Json::array();
    for (const TabGroup& g : data.tabGroups) groups.push_back(groupJson(g));
    Json j = Json::object();
    j["panes"] = panes;
    j["tabGroups"] = groups;
    return dumped(j);
}

LayoutData decodeLayoutData(const QByteArray& json) {
    const In j = parse(json);
    if (!j.is_object()) fail("Expected a layout object");
    LayoutData data;
    data.panes = readArray<PaneState>(required(j, "panes"), "panes", readPane);
    data.tabGroups = readArray<TabGroup>(required(j, "tabGroups"), "tabGroups", readGroup);
    return data;
}

std::vector<PaneState> decodeLayoutV1(const QByteArray& json) {
    const In j = parse(json);
    if (!j.is_array()) fail("Expected an array of panes");
    return readArray<PaneState>(j, "panes", readPane);
}

QByteArray encodeSavedLayouts(const std::vector<SavedLayout>& layouts) {
    Json j = Json::array();
    for (const SavedLayout& s : layouts) j.push_back(savedLayoutJson(s));
    return dumped(j);
}

std::vector<SavedLayout> decodeSavedLayouts(const QByteArray& json) {
    return readArray<SavedLayout>(parse(json), "saved layouts", readSavedLayout);
}

QByteArray encodeDetachedPanes(const std::vector<DetachedPaneState>& records) {
    Json j = Json::array();
    for (const DetachedPaneState& d : records) j.push_back(detachedJson(d));
    return dumped(j);
}

std::vector<DetachedPaneState> decodeDetachedPanes(const QByteArray& json) {
    return readArray<DetachedPaneState>(parse(json), "detached panes", readDetached);
}

QByteArray encodePaneState(const PaneState& pane) { return dumped(paneJson(pane)); }
PaneState decodePaneState(const QByteArray& json) { return readPane(parse(json)); }
QByteArray encodeTabGroup(const TabGroup& group) { return dumped(groupJson(group)); }
TabGroup decodeTabGroup(const QByteArray& json) { return readGroup(parse(json)); }
QByteArray encodeSavedLayout(const SavedLayout& layout) { return dumped(savedLayoutJson(layout)); }
SavedLayout decodeSavedLayout(const QByteArray& json) { return readSavedLayout(parse(json)); }
QByteArray encodeDetachedPane(const DetachedPaneState& record) { return dumped(detachedJson(record)); }
DetachedPaneState decodeDetachedPane(const QByteArray& json) { return readDetached(parse(json)); }

} // namespace velmora
