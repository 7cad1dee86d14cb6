#include "appstate/LibraryRecords.h"

#include "appstate/JsonList.h"

namespace velmora {
namespace {
namespace jr = json_read;
constexpr const char* kKinds[] = {"favorites", "custom"};

JSON stringArray(const QStringList& list) {
    JSON a = JSON::array();
    for (const QString& s : list) a.push_back(s.toStdString());
    return a;
}

template <typename C>
C decodeCategory(const JSON& j, const char* listKey, QStringList C::*list) {
    C c;
    auto id = Uuid::fromString(jr::string(j, "id").toStdString());
    if (!id) throw DecodingError(DecodingError::Kind::dataCorrupted, "category id is not a UUID");
    c.id = *id;
    c.name = jr::string(j, "name");
    c.kind = jr::enumeration<CategoryKind>(j, "kind", kKinds);
    c.*list = jr::stringList(j, listKey);
    c.isRemovable = jr::boolean(j, "isRemovable");
    return c;
}
}  // namespace

JSON DatabaseCategory::toJSON() const {
    return JSON{{"id", id.uuidString()},
                {"name", name.toStdString()},
                {"kind", kKinds[static_cast<int>(kind)]},
                {"databaseIdentifiers", stringArray(databaseIdentifiers)},
                {"isRemovable", isRemovable}};
}

DatabaseCategory DatabaseCategory::fromJSON(const JSON& j) {
    return decodeCategory<DatabaseCategory>(j, "databaseIdentifiers", &DatabaseCategory::databaseIdentifiers);
}

JSON VideoCategory::toJSON() const {
    return JSON{{"id", id.uuidString()},
                {"name", name.toStdString()},
                {"kind", kKinds[static_cast<int>(kind)]},
                {"videoIdentifiers", stringArray(videoIdentifiers)},
                {"isRemovable", isRemovable}};
}

VideoCategory VideoCategory::fromJSON(const JSON& j) {
    return decodeCategory<VideoCategory>(j, "videoIdentifiers", &VideoCategory::videoIdentifiers);
}

}  // namespace velmora
