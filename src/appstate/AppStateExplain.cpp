// Explain mode (intercepted commands become a pending request) and the help-guide navigation.
#include "appstate/AppStateInternal.h"
#include "platform/NotificationCenter.h"

namespace velmora {

void AppState::setPendingExplainableAction(std::optional<ExplainableActionRequest> request) {
    pendingExplainableAction_ = std::move(request);
    emit propertyChanged(QStringLiteral("pendingExplainableAction"));
}

void AppState::setExplainModeEnabled(bool enabled, ExplainActionSource source) {
    const bool was = isExplainModeEnabled();
    setIsExplainModeEnabled(enabled);
    if (!enabled || was) return;
    ExplainableActionRequest intro;
    intro.content = ExplainModeService::content(QStringLiteral("explainMode:intro"));
    intro.source = source;
    intro.perform = [] {};
    setPendingExplainableAction(std::move(intro));
}

void AppState::performExplainable(const QString& actionID, ExplainActionSource source, std::function<void()> action) {
    if (!isExplainModeEnabled()) {
        if (action) action();
        return;
    }
    ExplainableActionRequest request;
    request.content = ExplainModeService::content(actionID);
    request.source = source;
    request.perform = std::move(action);
    setPendingExplainableAction(std::move(request));
}

void AppState::confirmExplainableAction() {
    auto request = std::move(pendingExplainableAction_);
    setPendingExplainableAction(std::nullopt);
    // Cleared first, so a command that asks for a new request keeps it.
    if (request && request->perform) request->perform();
}

void AppState::openHelpGuide(const std::optional<QString>& anchor, const std::optional<QString>& searchQuery) {
    helpGuideSelectedAnchor_ = anchor;
    emit propertyChanged(QStringLiteral("helpGuideSelectedAnchor"));
    helpGuideSearchQuery_ = searchQuery.value_or(QString());
    emit propertyChanged(QStringLiteral("helpGuideSearchQuery"));
    helpGuideNavigationToken_ = Uuid::random();
    emit propertyChanged(QStringLiteral("helpGuideNavigationToken"));
    postShowPane(QStringLiteral("help"));
}

}  // namespace velmora
