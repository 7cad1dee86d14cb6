#pragma once
// The ten columns of the game table: titles, slots, width bounds, the sort column of each header
// and the header that shows a sort, and the column widths remembered in the settings.
#include <QString>

#include <array>
#include <map>
#include <optional>

#include "browser/GameSorting.h"

namespace velmora {

class UserDefaults;

// Names the columns; the raw value is the key word of a column's stored width. "select", "site"
// and "round" have no column.
enum class HeaderSlot { select, gameNumber, white, whiteElo, black, blackElo, result, date, event, site, round, eco, moves };

inline constexpr std::array<HeaderSlot, 13> kAllHeaderSlots{
    HeaderSlot::select, HeaderSlot::gameNumber, HeaderSlot::white, HeaderSlot::whiteElo, HeaderSlot::black,
    HeaderSlot::blackElo, HeaderSlot::result, HeaderSlot::date, HeaderSlot::event, HeaderSlot::site,
    HeaderSlot::round, HeaderSlot::eco, HeaderSlot::moves};

QString rawValue(HeaderSlot slot);
std::optional<HeaderSlot> headerSlotFromRawValue(const QString& raw);

struct GameTableColumn {
    int index;
    const char* title;
    HeaderSlot slot;
    double minimum;
    double defaultIdeal;
    std::optional<double> maximum;

    // Columns whose bounds are equal cannot change width.
    bool isResizable() const { return !maximum || *maximum > minimum; }
};

inline constexpr int kGameTableColumnCount = 10;
const std::array<GameTableColumn, kGameTableColumnCount>& gameTableColumns();

// The sort column of a header click; none outside 0 to 9. Index 8 ("ECO") sorts by opening.
std::optional<SortColumn> sortColumnForHeaderIndex(int index);
// The header that shows the sort: site and round have no column and show on Event.
int headerIndexForSortColumn(SortColumn column);

// "GameListView.ColumnWidth." followed by the slot's raw value.
QString columnWidthKey(HeaderSlot slot);

// The widths stored for every slot (all thirteen are read); values that are not numbers are skipped.
std::map<HeaderSlot, double> loadSavedWidths(const UserDefaults& defaults);

// The width a column starts at: the stored width of its slot, else its default, kept within the
// column's bounds.
double initialColumnWidth(const GameTableColumn& column, const std::map<HeaderSlot, double>& saved);

// The remembered widths: a width is written only when it differs from the one remembered, and only
// for the ten slots with a column.
class ColumnWidthMemory {
public:
    explicit ColumnWidthMemory(std::map<HeaderSlot, double> saved = {}) : saved_(std::move(saved)) {}
    const std::map<HeaderSlot, double>& saved() const { return saved_; }
    // True when the width was new and written.
    bool record(HeaderSlot slot, double width, UserDefaults& defaults);

private:
    std::map<HeaderSlot, double> saved_;
};

}  // namespace velmora
