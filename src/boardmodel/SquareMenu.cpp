#include "boardmodel/SquareMenu.h"

#include "boardmodel/BoardColors.h"
#include "platform/NotificationCenter.h"

namespace velmora {

namespace {

SquareMenuItem action(QString title, QString notification, bool enabled = true, QVariantMap info = {}) {
    SquareMenuItem item;
    item.title = std::move(title);
    item.notification = std::move(notification);
    item.enabled = enabled;
    item.userInfo = std::move(info);
    return item;
}

SquareMenuItem submenu(QString title, std::vector<SquareMenuItem> children, bool enabled = true) {
    SquareMenuItem item;
    item.kind = SquareMenuItem::Kind::submenu;
    item.title = std::move(title);
    item.children = std::move(children);
    item.enabled = enabled;
    return item;
}

}  // namespace

QString capitalizedWords(const QString& text) {
    QStringList words = text.split(QLatin1Char(' '));
    for (QString& w : words)
        if (!w.isEmpty()) w = w.left(1).toUpper() + w.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

std::optional<QString> promptAnswer(const std::optional<QString>& fieldText) {
    if (!fieldText) return std::nullopt;
    const QString t = fieldText->trimmed();
    if (t.isEmpty()) return std::nullopt;
    const auto ucs = t.toUcs4().mid(0, 4);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs.constData()), ucs.size());
}

std::vector<SquareMenuItem> buildSquareMenu(const SquareMenuState& s) {
    using namespace NotificationName;
    std::vector<SquareMenuItem> items;
    items.push_back(action(QStringLiteral("Legal Moves"), QStringLiteral("PieceOptionLegalMoves"), s.isEnabled));
    items.push_back(action(QStringLiteral("Move Analysis"), QStringLiteral("PieceOptionMoveAnalysis"), s.isEnabled));
    items.push_back(action(QStringLiteral("Compare Exchange With\u2026"), beginPieceValueComparison, s.canComparePiece));
    items.push_back(action(QStringLiteral("Compare Location With\u2026"), beginPieceLocationComparison, s.canCompareLocationPiece));
    items.push_back(action(QStringLiteral("Clear Move Analysis Chips"), QStringLiteral("PieceOptionClearMoveAnalysis"),
                           s.hasMoveAnalysisChips));
    items.push_back(submenu(QStringLiteral("Show Location Evaluations"),
                            {action(QStringLiteral("White to Move"), QStringLiteral("PieceOptionLocationEvaluations"),
                                    s.canShowLocationEvaluations, {{QStringLiteral("sideToMove"), QStringLiteral("w")}}),
                             action(QStringLiteral("Black to Move"), QStringLiteral("PieceOptionLocationEvaluations"),
                                    s.canShowLocationEvaluations, {{QStringLiteral("sideToMove"), QStringLiteral("b")}})},
                            s.canShowLocationEvaluations));
    items.push_back(action(QStringLiteral("Clear Location Chips"), QStringLiteral("PieceOptionClearLocationEvaluations"),
                           s.hasLocationEvaluations));
    items.push_back(action(QStringLiteral("Show Passed Pawn Square"), QStringLiteral("PieceOptionPassedPawnSquare"),
                           s.canShowPassedPawnSquare));
    items.push_back(action(QStringLiteral("Clear Passed Pawn Square"), QStringLiteral("PieceOptionClearPassedPawnSquare"),
                           s.hasPassedPawnSquare));
    SquareMenuItem describe = action(QStringLiteral("Describe Highlight"), {},
                                     s.highlightDescription && !s.highlightDescription->isEmpty());
    describe.effect = SquareMenuItem::Effect::describeHighlight;
    items.push_back(describe);
    items.push_back(SquareMenuItem::separator());

    std::vector<SquareMenuItem> colours;
    for (const MarkColor& c : menuHighlightColors()) {
        SquareMenuItem item = action(QString::fromLatin1(c.title), boardSetSquareHighlightColor, true,
                                     {{QStringLiteral("color"), QString::fromLatin1(c.id)}});
        item.checked = s.currentHighlightColor && *s.currentHighlightColor == c.color;
        colours.push_back(item);
    }
    items.push_back(submenu(QStringLiteral("Highlight Square"), colours));
    items.push_back(action(QStringLiteral("Clear Square Highlight"), boardClearSquareHighlight, s.currentHighlightColor.has_value()));

    auto hasIcon = [&](SquareIconAnnotation::Kind k) {
        for (const auto& i : s.currentSquareIcons)
            if (i.kind == k) return true;
        return false;
    };
    SquareMenuItem key = action(QStringLiteral("Key"), boardSetSquareIcon, true,
                                {{QStringLiteral("kind"), QStringLiteral("K")}});
    key.checked = hasIcon(SquareIconAnnotation::Kind::key);
    SquareMenuItem circle = action(QStringLiteral("Circle"), boardSetSquareIcon, true,
                                   {{QStringLiteral("kind"), QStringLiteral("C")}});
    circle.checked = hasIcon(SquareIconAnnotation::Kind::circle);
    SquareMenuItem letters = action(QStringLiteral("Letters\u2026"), boardSetSquareIcon);
    letters.effect = SquareMenuItem::Effect::promptLetters;
    SquareMenuItem numbers = action(QStringLiteral("Numbers\u2026"), boardSetSquareIcon);
    numbers.effect = SquareMenuItem::Effect::promptNumbers;
    items.push_back(submenu(QStringLiteral("Icon Highlight"),
                            {key, circle, letters, numbers, SquareMenuItem::separator(),
                             action(QStringLiteral("Clear Icons"), boardClearSquareIcon, !s.currentSquareIcons.empty())}));
    items.push_back(SquareMenuItem::separator());

    std::vector<SquareMenuItem> arrows;
    for (const MarkColor& c : menuHighlightColors())
        arrows.push_back(action(QStringLiteral("Start %1 Arrow Here").arg(QString::fromLatin1(c.title)), boardBeginMouseArrow,
                                true, {{QStringLiteral("color"), QString::fromLatin1(c.id)}}));
    items.push_back(submenu(QStringLiteral("Arrow"), arrows));
    if (s.pendingArrowStartSquare) {
        if (*s.pendingArrowStartSquare == s.square)
            items.push_back(action(QStringLiteral("Cancel Pending Arrow"), boardCancelMouseArrow));
        else
            items.push_back(action(QStringLiteral("Finish %1 Arrow Here").arg(capitalizedWords(s.pendingArrowColorName)),
                                   boardCompleteMouseArrow));
    }
    items.push_back(action(QStringLiteral("Delete Arrows On This Square"), boardDeleteArrowsTouchingSquare,
                           s.hasVisibleArrowsTouchingSquare));
    items.push_back(SquareMenuItem::separator());
    SquareMenuItem important = action(s.isImportantSquare ? QStringLiteral("Unmark Important Square")
                                                          : QStringLiteral("Mark Important Square"),
                                      planToggleImportantSquare);
    important.checked = s.isImportantSquare;
    items.push_back(important);
    return items;
}

}  // namespace velmora
