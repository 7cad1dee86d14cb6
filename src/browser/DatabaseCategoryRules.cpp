#include "browser/DatabaseCategoryRules.h"

#include <algorithm>

namespace velmora::DatabaseCategoryRules {

const DatabaseCategory* favoritesCategory(const std::vector<DatabaseCategory>& categories)
{
    for (const auto& c : categories)
        if (c.kind == CategoryKind::favorites) return &c;
    return nullptr;
}

void normalizeOrdering(std::vector<DatabaseCategory>& categories)
{
    const auto it = std::find_if(categories.begin(), categories.end(),
                                 [](const DatabaseCategory& c) { return c.kind == CategoryKind::favorites; });
    if (it == categories.end() || it == categories.begin()) return;
    std::rotate(categories.begin(), it, it + 1);
}

std::optional<DatabaseCategory> addCategory(std::vector<DatabaseCategory>& categories, const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    for (const auto& c : categories)
        if (c.name.compare(trimmed, Qt::CaseInsensitive) == 0) return std::nullopt;
    DatabaseCategory c;
    c.name = trimmed;
    c.kind = CategoryKind::custom;
    c.isRemovable = true;
    categories.push_back(c);
    return c;
}

bool removeCategory(std::vector<DatabaseCategory>& categories, const Uuid& id)
{
    const auto it = std::find_if(categories.begin(), categories.end(), [&](const DatabaseCategory& c) { return c.id == id; });
    if (it == categories.end() || !it->isRemovable) return false;
    categories.erase(it);
    return true;
}

}  // namespace velmora::DatabaseCategoryRules
