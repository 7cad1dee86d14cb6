#pragma once
// The square context menu as data: the state of one square and the items built from it, with
// titles, order, enabled and check states and what each choice posts. The widget turns the items
// into a QMenu; tests read them directly.
#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

#include "annotations/Annotations.h"
#include "chess/ChessTypes.h"

namespace velmora {

struct SquareMenuState {
    ChessSquare square;
    bool isEnabled = false;
    bool canComparePiece = false;
    bool canCompareLocationPiece = false;
    bool canShowLocationEvaluations = false;
    bool hasMoveAnalysisChips = false;
    bool hasLocationEvaluations = false;
    bool canShowPassedPawnSquare = false;
    bool hasPassedPawnSquare = false;
    bool isImportantSquare = false;
    std::optional<QString> highlightDescription;
    std::optional<Color> currentHighlightColor;
    std::vector<SquareIconAnnotation> currentSquareIcons;
    std::optional<ChessSquare> pendingArrowStartSquare;
    QString pendingArrowColorName = QStringLiteral("green");
    bool hasVisibleArrowsTouchingSquare = false;
};

struct SquareMenuItem {
    enum class Kind { action, separator, submenu };
    // What choosing the item does besides posting.
    enum class Effect { post, describeHighlight, promptLetters, promptNumbers };
    Kind kind = Kind::action;
    QString title;
    bool enabled = true;
    bool checked = false;
    Effect effect = Effect::post;
    QString notification;   // posted with the square as object
    QVariantMap userInfo;   // empty: none
    std::vector<SquareMenuItem> children;

    static SquareMenuItem separator() { return {Kind::separator, {}, true, false, Effect::post, {}, {}, {}}; }
};

std::vector<SquareMenuItem> buildSquareMenu(const SquareMenuState& state);
// "green" -> "Green", "dark green" -> "Dark Green".
QString capitalizedWords(const QString& text);
// Letters and numbers prompt: trimmed, first four characters; none when empty or cancelled.
std::optional<QString> promptAnswer(const std::optional<QString>& fieldText);

}  // namespace velmora
