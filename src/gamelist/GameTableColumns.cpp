#include "gamelist/GameTableColumns.h"

#include <QVariant>

#include <algorithm>

#include "platform/UserDefaults.h"

namespace velmora {

namespace {

constexpr std::array<const char*, 13> kSlotNames{"select", "gameNumber", "white",  "whiteElo", "black",
                                                 "blackElo", "result",   "date",   "event",    "site",
                                                 "round",  "eco",        "moves"};

constexpr std::array<SortColumn, kGameTableColumnCount> kHeaderSort{
    SortColumn::gameNumber, SortColumn::white, SortColumn::whiteElo, SortColumn::black, SortColumn::blackElo,
    SortColumn::result,     SortColumn::date,  SortColumn::event,    SortColumn::opening, SortColumn::moves};

}  // namespace

QString rawValue(HeaderSlot slot) { return QString::fromLatin1(kSlotNames[size_t(slot)]); }

std::optional<HeaderSlot> headerSlotFromRawValue(const QString& raw)
{
    for (HeaderSlot s : kAllHeaderSlots)
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

const std::array<GameTableColumn, kGameTableColumnCount>& gameTableColumns()
{
    static const std::array<GameTableColumn, kGameTableColumnCount> columns{{
        {0, "#", HeaderSlot::gameNumber, 40, 40, 40},
        {1, "White", HeaderSlot::white, 120, 200, std::nullopt},
        {2, "Elo", HeaderSlot::whiteElo, 45, 45, 45},
        {3, "Black", HeaderSlot::black, 120, 200, std::nullopt},
        {4, "Elo", HeaderSlot::blackElo, 45, 45, 45},
        {5, "Result", HeaderSlot::result, 50, 50, 50},
        {6, "Date", HeaderSlot::date, 75, 75, 75},
        {7, "Event", HeaderSlot::event, 150, 200, std::nullopt},
        {8, "ECO", HeaderSlot::eco, 40, 40, 40},
        {9, "Moves", HeaderSlot::moves, 45, 45, 45},
    }};
    return columns;
}

std::optional<SortColumn> sortColumnForHeaderIndex(int index)
{
    if (index < 0 || index >= kGameTableColumnCount) return std::nullopt;
    return kHeaderSort[size_t(index)];
}

int headerIndexForSortColumn(SortColumn column)
{
    switch (column) {
    case SortColumn::site:
    case SortColumn::round: return 7;
    default: break;
    }
    for (int i = 0; i < kGameTableColumnCount; ++i)
        if (kHeaderSort[size_t(i)] == column) return i;
    return 0;
}

QString columnWidthKey(HeaderSlot slot) { return QStringLiteral("GameListView.ColumnWidth.") + rawValue(slot); }

std::map<HeaderSlot, double> loadSavedWidths(const UserDefaults& defaults)
{
    std::map<HeaderSlot, double> out;
    for (HeaderSlot slot : kAllHeaderSlots) {
        const QVariant v = defaults.object(columnWidthKey(slot));
        const int type = v.typeId();
        if (type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int) out[slot] = v.toDouble();
    }
    return out;
}

double initialColumnWidth(const GameTableColumn& column, const std::map<HeaderSlot, double>& saved)
{
    const auto it = saved.find(column.slot);
    double width = it != saved.end() ? it->second : column.defaultIdeal;
    width = std::max(width, column.minimum);
    if (column.maximum) width = std::min(width, *column.maximum);
    return width;
}

bool ColumnWidthMemory::record(HeaderSlot slot, double width, UserDefaults& defaults)
{
    if (slot == HeaderSlot::select || slot == HeaderSlot::site || slot == HeaderSlot::round) return false;
    const auto it = saved_.find(slot);
    if (it != saved_.end() && it->second == width) return false;
    saved_[slot] = width;
    defaults.setDouble(columnWidthKey(slot), width);
    return true;
}

}  // namespace velmora
