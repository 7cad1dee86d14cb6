#include "appstate/ExplainMode.h"

#include <array>

namespace velmora {

QString rawValue(ExplainActionSource source) {
    switch (source) {
    case ExplainActionSource::menu: return QStringLiteral("menu");
    case ExplainActionSource::toolbar: return QStringLiteral("toolbar");
    case ExplainActionSource::helpMenu: return QStringLiteral("helpMenu");
    case ExplainActionSource::pane: return QStringLiteral("pane");
    }
    return {};
}

std::optional<ExplainActionSource> explainActionSourceFromRaw(const QString& raw) {
    for (auto s : {ExplainActionSource::menu, ExplainActionSource::toolbar, ExplainActionSource::helpMenu,
                   ExplainActionSource::pane})
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

namespace ExplainModeService {

ExplainableActionContent content(const QString& actionID) {
    ExplainableActionContent c;
    c.actionID = actionID;
    if (actionID == QLatin1String("explainMode:intro")) {
        c.title = QStringLiteral("Explain Mode");
        c.summary = QStringLiteral("While Explain Mode is on, commands show what they do instead of running.");
        c.whenToUse = QStringLiteral("When you want to learn a command before using it.");
        c.impact = QStringLiteral("Nothing changes until you choose Do It.");
        c.undoability = QStringLiteral("Turn Explain Mode off at any time.");
        c.guideAnchor = QStringLiteral("explain-mode");
        return c;
    }
    if (actionID == QLatin1String("command:flipBoard")) {
        c.title = QStringLiteral("Flip Board");
        c.summary = QStringLiteral("Shows the board from the other side.");
        c.whenToUse = QStringLiteral("To look at the position from Black's (or White's) side.");
        c.impact = QStringLiteral("Only the view changes; the game is not changed.");
        c.undoability = QStringLiteral("Flip the board again.");
        c.guideAnchor = QStringLiteral("board");
        return c;
    }
    if (actionID == QLatin1String("command:truncateAfterCurrent")) {
        c.title = QStringLiteral("Delete Moves After Current");
        c.summary = QStringLiteral("Removes every move after the shown position from the line.");
        c.whenToUse = QStringLiteral("To cut a line that went wrong.");
        c.impact = QStringLiteral("The following moves and their variations are removed.");
        c.undoability = QStringLiteral("Undo restores the removed moves.");
        c.guideAnchor = QStringLiteral("editing-moves");
        return c;
    }
    for (const char* prefix : {"showPane:", "togglePane:", "openGuidePDF:"}) {
        const QLatin1String p(prefix);
        if (!actionID.startsWith(p)) continue;
        const QString name = actionID.mid(p.size());
        if (p == QLatin1String("openGuidePDF:")) {
            c.title = QStringLiteral("Open Guide: ") + name;
            c.summary = QStringLiteral("Opens the guide \"%1\".").arg(name);
            c.impact = QStringLiteral("Opens a document; nothing else changes.");
        } else {
            c.title = (p == QLatin1String("showPane:") ? QStringLiteral("Show Pane: ") : QStringLiteral("Toggle Pane: ")) + name;
            c.summary = QStringLiteral("Shows or hides the pane \"%1\" in the workspace.").arg(name);
            c.impact = QStringLiteral("Changes the workspace layout only.");
        }
        c.whenToUse = QStringLiteral("When you need it.");
        c.undoability = QStringLiteral("Hide or close it again.");
        c.guideSearchText = name;
        return c;
    }
    c.title = actionID;
    c.summary = QStringLiteral("Runs the command \"%1\".").arg(actionID);
    c.whenToUse = QStringLiteral("When you need this command.");
    c.impact = QStringLiteral("See the user guide for what it changes.");
    c.undoability = QStringLiteral("Depends on the command.");
    c.guideSearchText = actionID;
    return c;
}

}  // namespace ExplainModeService

}  // namespace velmora
