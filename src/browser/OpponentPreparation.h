#pragma once
// What the database window needs of opponent preparation until that subsystem exists: opponent
// names in display order and as comparison keys, the candidates offered, the stored history and
// the preparation window's size. The preparation itself is not available yet.
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <vector>

#include "browser/GameListRow.h"

namespace velmora::OpponentPreparation {

enum class PlayerColor { either, white, black };

// "Last, First" as "First Last"; blanks collapsed.
QString displayName(const QString& name);
// Case- and accent-blind words of the display form, joined by single blanks.
QString nameKey(const QString& name);
// One display name per key of the loaded games' players, the owner left out, sorted.
QStringList candidates(const GameListRows& rows, const QString& ownerName);
// The entries of "preparation-history.json" in the Prepare folder; empty when it cannot be read.
std::vector<QVariantMap> loadHistory();
// 86 % of the screen's available size, at least 1320 x 900 and at most 96 % of it.
QSize preferredWindowSize(std::optional<QSize> screen);

}  // namespace velmora::OpponentPreparation
