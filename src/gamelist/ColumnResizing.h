#pragma once
// Columns that the user widens and narrows by dragging the edge between two of them: the column
// record, the minimums at a font scale, and the arithmetic of one drag step. The widths live in a
// map from column id to width that the caller owns.
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace velmora {

enum class ColumnAlignment { leading, center, trailing };

struct ColumnSpec {
    QString id;  // unique within a table
    QString title;
    double baseDefaultWidth = 80;  // the width while none is stored
    double minWidthAtBase = 40;    // the minimum at font scale 1
    double maxWidth = 400;
    ColumnAlignment alignment = ColumnAlignment::leading;
};

using ColumnWidths = std::map<QString, double>;

namespace LayoutPreferences {
// Each column's minimum times the font scale (a scale below 0.1 counts as 0.1).
ColumnWidths scaledMinimums(const std::vector<ColumnSpec>& columns, double fontScale);
}  // namespace LayoutPreferences

namespace ColumnResizing {

inline constexpr double kMinimumFloor = 40;
inline constexpr double kHandleWidth = 8;

// The stored width, used as stored; else the column's default.
double width(const ColumnWidths& widths, const ColumnSpec& column);
double totalWidth(const std::vector<ColumnSpec>& columns, const ColumnWidths& widths);
// In a drag: at least 40, else the given minimum, else the column's own.
double dragMinimum(const ColumnSpec& column, const ColumnWidths& minWidths);
// In a drag: the column's maximum, but never below its minimum.
double dragMaximum(const ColumnSpec& column, const ColumnWidths& minWidths);

struct WidthWrite {
    QString id;
    double width;
    friend bool operator==(const WidthWrite&, const WidthWrite&) = default;
};
// Moves the right edge of column `leftIndex` by `delta`: the left column within its bounds, its
// neighbour giving up what it gains (never below its own minimum). The two writes, left column
// first; none for the last column or an index outside the columns.
std::vector<WidthWrite> adjustWidths(const std::vector<ColumnSpec>& columns, const ColumnWidths& widths,
                                     const ColumnWidths& minWidths, int leftIndex, double delta);

}  // namespace ColumnResizing

// The state of one drag of an edge: each change applies only the translation not applied before,
// so a refused part is dropped and reversing moves the edge at once.
class ColumnDrag {
public:
    // The delta to apply for the gesture's translation so far on the edge of column `index`.
    double change(int index, double translation);
    void end();
    std::optional<int> draggingColumnIndex() const { return draggingColumnIndex_; }

private:
    std::optional<int> draggingColumnIndex_;
    double dragAccumulated_ = 0;
};

}  // namespace velmora
