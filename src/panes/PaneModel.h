#pragma once
// The workspace's layout records and their JSON form ("layout.json", "saved_layouts.json" and the
// stored list of detached panes). Plain values; reading is all or nothing.

#include "chess/Uuid.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace velmora {

enum class DockSlot { left, center, right, bottom, tabs };
inline constexpr std::array<DockSlot, 5> kAllDockSlots{DockSlot::left, DockSlot::center, DockSlot::right,
                                                        DockSlot::bottom, DockSlot::tabs};
// The three columns that can be opened, filled and closed, left to right.
inline constexpr std::array<DockSlot, 3> kTopColumns{DockSlot::center, DockSlot::right, DockSlot::tabs};

// "left", "center", "right", "bottom", "tabs".
QString dockSlotString(DockSlot slot);
// Exact, case-sensitive.
std::optional<DockSlot> dockSlotFromString(const QString& text);

struct RectCodable {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // The same rectangle with non-negative width and height.
    RectCodable standardized() const;
    friend bool operator==(const RectCodable&, const RectCodable&) = default;
};

// The pane whose id is this is the board: first in the left column, never moved, grouped,
// detached or made the active pane.
inline const QString kBoardPaneId = QStringLiteral("board");

struct PaneState {
    QString id;
    QString title;
    QString kind;
    bool isVisible = false;
    DockSlot dockSlot = DockSlot::center;
    std::optional<std::int64_t> dockIndex;
    std::optional<RectCodable> frame;
    std::optional<double> widthFraction;
    std::optional<double> heightFraction;
    std::optional<QString> tabGroupId;
    std::optional<std::int64_t> tabIndexInGroup;
    std::optional<bool> isActiveTab;

    friend bool operator==(const PaneState&, const PaneState&) = default;
};

// A pane of its own at a place, with every other optional field absent.
PaneState makePaneState(const QString& id, const QString& title, const QString& kind, bool isVisible, DockSlot slot,
                        std::optional<std::int64_t> dockIndex, std::optional<double> widthFraction,
                        std::optional<double> heightFraction);

struct TabGroup {
    QString id;
    DockSlot dockSlot = DockSlot::center;
    std::int64_t dockIndex = 0;
    QStringList paneIds;
    QString activeTabId;
    std::optional<double> widthFraction;
    std::optional<double> heightFraction;

    friend bool operator==(const TabGroup&, const TabGroup&) = default;
};

// A pane shown in a window of its own. The frame is in screen coordinates with the origin at the
// top left (Qt's convention).
struct DetachedPaneState {
    Uuid id;
    QString paneId;
    QString windowTitle;
    RectCodable windowFrame;
    bool isVisible = true;

    friend bool operator==(const DetachedPaneState&, const DetachedPaneState&) = default;
};

// Seconds since 1 January 2001 00:00:00 UTC, as the layout files store dates.
using LayoutDate = double;
inline constexpr std::int64_t kLayoutDateEpochOffset = 978307200; // 2001-01-01 in Unix seconds

struct SavedLayout {
    QString id;
    QString name;
    std::vector<PaneState> panes;
    std::vector<TabGroup> tabGroups;
    std::optional<std::vector<DetachedPaneState>> detachedPanes; // absent differs from empty
    std::optional<RectCodable> windowFrame;
    LayoutDate createdAt = 0;
    LayoutDate modifiedAt = 0;
    std::optional<double> leftColumnFrac;
    std::optional<double> centerColumnFrac;
    std::optional<double> rightColumnFrac;
    std::optional<double> tabsColumnFrac;
    std::optional<double> bottomRowFrac;
    std::optional<double> leftColumnBoardSplit;
    std::optional<std::map<QString, double>> paneHeightFractions;

    friend bool operator==(const SavedLayout&, const SavedLayout&) = default;
};

struct LayoutData {
    std::vector<PaneState> panes;
    std::vector<TabGroup> tabGroups;

    friend bool operator==(const LayoutData&, const LayoutData&) = default;
};

// A document that does not read as the expected records; what() describes the first fault.
class LayoutDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A record that has no JSON form (a double that is not finite).
class LayoutEncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Compact JSON. The encoders throw LayoutEncodeError, the decoders LayoutDecodeError.
QByteArray encodeLayoutData(const LayoutData& data);
LayoutData decodeLayoutData(const QByteArray& json);       // version 2: {"panes":[...],"tabGroups":[...]}
std::vector<PaneState> decodeLayoutV1(const QByteArray& json); // version 1: a bare array of panes
QByteArray encodeSavedLayouts(const std::vector<SavedLayout>& layouts);
std::vector<SavedLayout> decodeSavedLayouts(const QByteArray& json);
QByteArray encodeDetachedPanes(const std::vector<DetachedPaneState>& records);
std::vector<DetachedPaneState> decodeDetachedPanes(const QByteArray& json);

// Single records, for tests and callers that embed them.
QByteArray encodePaneState(const PaneState& pane);
PaneState decodePaneState(const QByteArray& json);
QByteArray encodeTabGroup(const TabGroup& group);
TabGroup decodeTabGroup(const QByteArray& json);
QByteArray encodeSavedLayout(const SavedLayout& layout);
SavedLayout decodeSavedLayout(const QByteArray& json);
QByteArray encodeDetachedPane(const DetachedPaneState& record);
DetachedPaneState decodeDetachedPane(const QByteArray& json);

} // namespace velmora

Q_DECLARE_METATYPE(velmora::SavedLayout)
