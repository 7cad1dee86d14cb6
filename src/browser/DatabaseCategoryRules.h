#pragma once
// The rules every owner of the list of database categories keeps: one favourites category, first
// and never removable; user categories with unique, trimmed names; only removable ones deleted.
#include <QString>

#include <optional>
#include <vector>

#include "appstate/LibraryRecords.h"

namespace velmora::DatabaseCategoryRules {

// The first category of kind favourites.
const DatabaseCategory* favoritesCategory(const std::vector<DatabaseCategory>& categories);
// The favourites category moved to the front; the others keep their order.
void normalizeOrdering(std::vector<DatabaseCategory>& categories);
// A new custom category named by the trimmed text, appended; nothing for an empty name or one
// that equals an existing name without regard to case.
std::optional<DatabaseCategory> addCategory(std::vector<DatabaseCategory>& categories, const QString& name);
// Removes the category when it is removable; true when it did.
bool removeCategory(std::vector<DatabaseCategory>& categories, const Uuid& id);

}  // namespace velmora::DatabaseCategoryRules
