#pragma once
// The read-only, selectable notation text. Clicks on links go to onOpenURL (never to the
// desktop); our own hit test accepts a point within 3 points of a link's glyphs, else the link of
// the character under the point or its neighbour when the point lies in the outer fifth. A
// right-click on a move or comment (or the nearest one in its paragraph) asks for a context menu.
#include <QTextEdit>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "notation/NotationLinks.h"
#include "ui/notation/NotationDocument.h"

class QMenu;

namespace velmora::notation {

class NotationTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit NotationTextView(QWidget* parent = nullptr);

    std::function<void(const std::string&)> onOpenURL;
    std::function<QMenu*(const ContextHit&)> contextMenuBuilder;

    // Shows a new text (a full rebuild) or only moves its highlight.
    void setNotation(const NotationText& text, const NotationPalette& palette);
    void moveHighlight(const NotationText& text, const NotationPalette& palette);
    // Scrolls to the target link (else the highlighted move) when the token changed.
    void autoScrollCurrentMoveIfNeeded(const std::optional<std::string>& token, const std::string& targetLink);
    // After the next layout: to the end of the text (narration comments arrived).
    void scrollToBottom();

    // The link under a point of the viewport, by the tolerance and fraction rules.
    std::optional<std::string> linkAt(QPointF viewportPoint) const;
    // The glyph rectangle (document coordinates) of the first run with that link.
    std::optional<QRectF> linkRect(const std::string& link) const;
    std::optional<ContextHit> contextHitAt(QPointF viewportPoint) const;
    const NotationDocument& notationDocument() const { return doc_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct LinkBox {
        QRectF rect;
        int run;
    };
    void ensureLinkBoxes() const;
    std::optional<std::string> linkAtPosition(int pos) const;
    QRectF rangeRect(int from, int to) const;
    void scrollToRange(int from, int to);

    NotationDocument doc_;
    mutable std::vector<LinkBox> boxes_;
    mutable bool boxesValid_ = false;
    bool swallowRelease_ = false;
    std::optional<std::string> lastScrollToken_;
    bool hadScrollToken_ = false;
};

}  // namespace velmora::notation
