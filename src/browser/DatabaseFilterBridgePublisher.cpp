#include "browser/DatabaseFilterBridgePublisher.h"

#include <QPointer>
#include <QVariantMap>

#include "browser/DatabaseViewModelInternal.h"
#include "database/DatabaseService.h"
#include "platform/NotificationCenter.h"
#include "trees/OpeningDatabaseFilterBridge.h"

namespace velmora {

DatabaseFilterBridgePublisher::DatabaseFilterBridgePublisher(OpeningDatabaseFilterBridge* registry, QObject* parent)
    : QObject(parent), registry_(registry ? registry : &OpeningDatabaseFilterBridge::shared())
{
}

int64_t DatabaseFilterBridgePublisher::generation() const
{
    std::lock_guard g(lock_);
    return generation_;
}

void DatabaseFilterBridgePublisher::publish(const GameListRows& rows, int64_t totalCount, const ChessDatabase& database,
                                            const std::optional<QString>& paneId)
{
    int64_t token;
    {
        std::lock_guard g(lock_);
        token = ++generation_;
    }
    ++pending_;
    const int64_t shown = int64_t(rows.size());
    auto work = [rows] {
        FilterIdSet ids;
        ids.reserve(rows.size());
        for (const auto& r : rows) ids.insert(DatabaseService::stableId(r.game().id));
        return ids;
    };
    QPointer<DatabaseFilterBridgePublisher> self(this);
    browserdetail::runDetached(this, std::move(work), [self, token, shown, totalCount, database, paneId](FilterIdSet ids) {
        if (!self) return;
        --self->pending_;
        {
            std::lock_guard g(self->lock_);
            if (self->generation_ != token) return;
        }
        const OpeningDatabaseFilterInfo info = OpeningDatabaseFilterInfo::forCounts(shown, totalCount);
        const auto currentIds = self->registry_->currentFilteredIds(database);
        if (currentIds && *currentIds == ids) {
            const auto currentInfo = self->registry_->currentFilterInfo(database);
            if (currentInfo && currentInfo->label == info.label) return;
        }
        self->registry_->updateFilteredIds(database, std::move(ids));
        self->registry_->updateFilterInfo(database, info);
        const QVariantMap announcement{{QStringLiteral("action"), QStringLiteral("filterUpdated")},
                                       {QStringLiteral("paneId"), paneId.value_or(QString())}};
        // Readers differ on where they look: the dictionary travels as object and user info.
        NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::chessDatabaseChanged),
                                                 QVariant(announcement), announcement);
        emit self->published();
    });
}

}  // namespace velmora
