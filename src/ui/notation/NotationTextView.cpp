#include "ui/notation/NotationTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

namespace velmora::notation {

namespace {
constexpr double kTolerance = 3.0;
}

NotationTextView::NotationTextView(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setCursorWidth(0);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
}

void NotationTextView::setNotation(const NotationText& text, const NotationPalette& palette) {
    const int scroll = verticalScrollBar()->value();
    doc_.build(*document(), text, palette);
    boxesValid_ = false;
    verticalScrollBar()->setValue(scroll);
}

void NotationTextView::moveHighlight(const NotationText& text, const NotationPalette& palette) {
    doc_.updateHighlight(*document(), text, palette);
}

QRectF NotationTextView::rangeRect(int from, int to) const {
    QRectF out;
    QTextBlock block = document()->findBlock(from);
    while (block.isValid() && block.position() <= to) {
        const QTextLayout* layout = block.layout();
        const QPointF origin = document()->documentLayout()->blockBoundingRect(block).topLeft();
        const int bFrom = std::max(from - block.position(), 0);
        const int bTo = std::min(to - block.position(), block.length() - 1);
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int ls = line.textStart(), le = ls + line.textLength();
            const int s = std::max(bFrom, ls), e = std::min(bTo, le);
            if (s >= e) continue;
            const double x0 = line.cursorToX(s), x1 = line.cursorToX(e);
            const QRectF r(origin.x() + std::min(x0, x1), origin.y() + line.y(), std::abs(x1 - x0), line.height());
            out = out.isNull() ? r : out.united(r);
        }
        block = block.next();
    }
    return out;
}

void NotationTextView::ensureLinkBoxes() const {
    if (boxesValid_) return;
    boxes_.clear();
    const auto& runs = doc_.text().runs;
    const auto& starts = doc_.runStarts();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].link.empty()) continue;
        const int len = int(QString::fromStdString(runs[i].text).size()) - (runs[i].text.back() == '\n' ? 1 : 0);
        if (len <= 0) continue;
        // one box per line the run occupies
        QTextBlock block = document()->findBlock(starts[i]);
        const QTextLayout* layout = block.layout();
        const QPointF origin = document()->documentLayout()->blockBoundingRect(block).topLeft();
        const int from = starts[i] - block.position(), to = from + len;
        for (int l = 0; l < layout->lineCount(); ++l) {
            const QTextLine line = layout->lineAt(l);
            const int s = std::max(from, line.textStart()), e = std::min(to, line.textStart() + line.textLength());
            if (s >= e) continue;
            const double x0 = line.cursorToX(s), x1 = line.cursorToX(e);
            boxes_.push_back({QRectF(origin.x() + std::min(x0, x1), origin.y() + line.y(), std::abs(x1 - x0), line.height()), int(i)});
        }
    }
    boxesValid_ = true;
}

std::optional<std::string> NotationTextView::linkAtPosition(int pos) const {
    const auto& starts = doc_.runStarts();
    if (starts.empty() || pos < 0) return std::nullopt;
    const auto it = std::upper_bound(starts.begin(), starts.end(), pos);
    const std::size_t run = std::size_t(it - starts.begin()) - 1;
    const auto& r = doc_.text().runs[run];
    if (r.link.empty()) return std::nullopt;
    return r.link;
}

std::optional<std::string> NotationTextView::linkAt(QPointF viewportPoint) const {
    if (doc_.text().runs.empty()) return std::nullopt;
    const QPointF p = viewportPoint + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    ensureLinkBoxes();
    for (const auto& box : boxes_)
        if (box.rect.adjusted(-kTolerance, -kTolerance, kTolerance, kTolerance).contains(p)) return doc_.text().runs[box.run].link;
    // By character: only inside a laid-out line (grown by the tolerance).
    const int pos = document()->documentLayout()->hitTest(p, Qt::FuzzyHit);
    if (pos < 0 || pos >= document()->characterCount() - 1) return std::nullopt;
    const QTextBlock block = document()->findBlock(pos);
    const QTextLayout* layout = block.layout();
    const QPointF origin = document()->documentLayout()->blockBoundingRect(block).topLeft();
    const QTextLine line = layout->lineForTextPosition(pos - block.position());
    if (!line.isValid()) return std::nullopt;
    const QRectF used(origin.x() + line.x(), origin.y() + line.y(), line.naturalTextWidth(), line.height());
    if (!used.adjusted(-kTolerance, -kTolerance, kTolerance, kTolerance).contains(p)) return std::nullopt;
    const int local = pos - block.position();
    const double x0 = origin.x() + line.cursorToX(local), x1 = origin.x() + line.cursorToX(local + 1);
    // hitTest gives the nearest insertion point: find the character that holds the point
    int charPos = pos;
    double cx0 = x0, cx1 = x1;
    if (p.x() < x0 && local > 0) {
        charPos = pos - 1;
        cx0 = origin.x() + line.cursorToX(local - 1);
        cx1 = x0;
    }
    const double width = cx1 - cx0;
    const double fraction = width > 0 ? (p.x() - cx0) / width : 0;
    if (auto l = linkAtPosition(charPos)) return l;
    if (fraction < 0.2 && charPos > 0)
        if (auto l = linkAtPosition(charPos - 1)) return l;
    if (fraction > 0.8 && charPos + 1 < document()->characterCount() - 1)
        if (auto l = linkAtPosition(charPos + 1)) return l;
    return std::nullopt;
}

std::optional<QRectF> NotationTextView::linkRect(const std::string& link) const {
    const auto run = doc_.text().findLink(link);
    if (!run) return std::nullopt;
    const int start = doc_.runStarts()[*run];
    return rangeRect(start, start + int(QString::fromStdString(doc_.text().runs[*run].text).size()));
}

std::optional<ContextHit> NotationTextView::contextHitAt(QPointF viewportPoint) const {
    const auto& runs = doc_.text().runs;
    if (runs.empty()) return std::nullopt;
    const QPointF p = viewportPoint + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    int index = document()->documentLayout()->hitTest(p, Qt::FuzzyHit);
    const int length = document()->characterCount() - 1;
    index = std::clamp(index, 0, std::max(length - 1, 0));
    auto hitAt = [&](int pos) -> std::optional<ContextHit> {
        const auto link = linkAtPosition(pos);
        return link ? contextHit(*link) : std::nullopt;
    };
    if (auto h = hitAt(index)) return h;
    const QTextBlock block = document()->findBlock(index);
    const int start = block.position(), upper = std::max(start, block.position() + block.length() - 2);
    for (int d = 1; index - d >= start || index + d <= upper; ++d) {
        if (index - d >= start)
            if (auto h = hitAt(index - d)) return h;
        if (index + d <= upper)
            if (auto h = hitAt(index + d)) return h;
    }
    return std::nullopt;
}

void NotationTextView::mousePressEvent(QMouseEvent* event) {
    swallowRelease_ = false;
    if (event->button() == Qt::LeftButton) {
        if (auto link = linkAt(event->position())) {
            swallowRelease_ = true;
            if (onOpenURL) onOpenURL(*link);
            return;
        }
    }
    QTextEdit::mousePressEvent(event);
}

void NotationTextView::mouseReleaseEvent(QMouseEvent* event) {
    if (swallowRelease_) {
        swallowRelease_ = false;
        return;
    }
    QTextEdit::mouseReleaseEvent(event);
}

void NotationTextView::contextMenuEvent(QContextMenuEvent* event) {
    if (!contextMenuBuilder) return;
    const auto hit = contextHitAt(event->pos());
    if (!hit) return;
    if (QMenu* menu = contextMenuBuilder(*hit)) {
        menu->exec(event->globalPos());
        delete menu;
    }
}

void NotationTextView::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    boxesValid_ = false;
}

void NotationTextView::scrollToRange(int from, int to) {
    const QRectF rect = rangeRect(from, to);
    const double visible = viewport()->height();
    if (visible <= 0) return;
    QScrollBar* bar = verticalScrollBar();
    const double target = std::max(0.0, rect.top() - 0.25 * visible);
    bar->setValue(std::min(bar->maximum(), int(target)));
}

void NotationTextView::autoScrollCurrentMoveIfNeeded(const std::optional<std::string>& token, const std::string& targetLink) {
    if (token && token == lastScrollToken_) return;
    if (!token && !hadScrollToken_) return;
    lastScrollToken_ = token;
    hadScrollToken_ = token.has_value();
    std::optional<std::size_t> run = targetLink.empty() ? std::nullopt : doc_.text().findLink(targetLink);
    if (!run) run = doc_.text().firstHighlighted();
    if (!run) return;
    const int from = doc_.runStarts()[*run];
    const int to = from + int(QString::fromStdString(doc_.text().runs[*run].text).size());
    QTimer::singleShot(0, this, [this, from, to] { scrollToRange(from, to); });
}

void NotationTextView::scrollToBottom() {
    QTimer::singleShot(0, this, [this] { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); });
}

}  // namespace velmora::notation
