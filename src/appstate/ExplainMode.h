#pragma once
// Explain mode: an explainable command chosen while the mode is on becomes a request that the
// explanation sheet shows instead of running the command.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "chess/Uuid.h"

namespace velmora {

enum class ExplainActionSource { menu, toolbar, helpMenu, pane };
QString rawValue(ExplainActionSource source);
std::optional<ExplainActionSource> explainActionSourceFromRaw(const QString& raw);

struct ExplainableActionContent {
    QString actionID;
    QString title;
    QString summary;
    QString whenToUse;
    QString impact;
    QString undoability;
    std::optional<QString> shortcut;
    std::optional<QString> guideAnchor;
    std::optional<QString> guideSearchText;
    QStringList relatedActions;
    friend bool operator==(const ExplainableActionContent&, const ExplainableActionContent&) = default;
};

struct ExplainableActionRequest {
    Uuid id = Uuid::random();
    ExplainableActionContent content;
    ExplainActionSource source = ExplainActionSource::menu;
    std::function<void()> perform;
};

namespace ExplainModeService {
// The explanation of an action identifier; never fails ("showPane:", "togglePane:" and
// "openGuidePDF:" identifiers get content for the pane or guide, unknown ones a general content).
ExplainableActionContent content(const QString& actionID);
}  // namespace ExplainModeService

}  // namespace velmora
