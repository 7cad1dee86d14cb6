#pragma once
// The user's categories of databases and videos, and the header figures of a database pane.
#include <QString>
#include <QStringList>

#include "chess/Coding.h"
#include "chess/Uuid.h"

namespace velmora {

enum class CategoryKind { favorites, custom };

struct DatabaseCategory {
    Uuid id = Uuid::random();
    QString name;
    CategoryKind kind = CategoryKind::custom;
    QStringList databaseIdentifiers;
    bool isRemovable = true;

    friend bool operator==(const DatabaseCategory&, const DatabaseCategory&) = default;
    JSON toJSON() const;
    static DatabaseCategory fromJSON(const JSON& j);  // throws DecodingError
};

struct VideoCategory {
    Uuid id = Uuid::random();
    QString name;
    CategoryKind kind = CategoryKind::custom;
    QStringList videoIdentifiers;
    bool isRemovable = true;

    friend bool operator==(const VideoCategory&, const VideoCategory&) = default;
    JSON toJSON() const;
    static VideoCategory fromJSON(const JSON& j);  // throws DecodingError
};

struct DatabasePaneHeaderStats {
    QString databaseName;
    int filteredCount = 0;
    int totalCount = 0;
    friend bool operator==(const DatabasePaneHeaderStats&, const DatabasePaneHeaderStats&) = default;
};

}  // namespace velmora
