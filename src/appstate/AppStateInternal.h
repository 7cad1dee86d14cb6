#pragma once
// Helpers shared by the files that implement AppState.
#include "appstate/AppState.h"
#include "appstate/JsonList.h"
#include "platform/Log.h"

namespace velmora {

template <typename T, typename Decode>
std::optional<std::vector<T>> AppState::readStoredList(const QString& key, const QString& what, Decode&& decodeOne,
                                                       bool* undecodable) {
    if (undecodable) *undecodable = false;
    if (!store_->contains(key)) return std::nullopt;
    auto fail = [&](const QString& error) -> std::optional<std::vector<T>> {
        keepUnreadableValue(key, what, error);
        if (undecodable) *undecodable = true;
        return std::nullopt;
    };
    const auto data = store_->optData(key);
    if (!data) return fail(QStringLiteral("the stored value is not JSON data"));
    const auto parsed = json_read::parse(*data);
    if (!parsed) return fail(QStringLiteral("the stored data is not JSON"));
    auto decoded = json_read::decodeList<T>(*parsed, decodeOne);
    if (!decoded) return fail(QStringLiteral("the stored JSON is not a list"));
    if (decoded->dropped > 0)
        keepUnreadableValue(key, what,
                            QStringLiteral("%1 of %2 elements could not be read and were dropped (%3)")
                                .arg(decoded->dropped)
                                .arg(decoded->dropped + static_cast<int>(decoded->items.size()))
                                .arg(decoded->errors.mid(0, 3).join(QStringLiteral("; ")) +
                                     (decoded->errors.size() > 3 ? QStringLiteral("; ...") : QString())));
    return std::move(decoded->items);
}

}  // namespace velmora
