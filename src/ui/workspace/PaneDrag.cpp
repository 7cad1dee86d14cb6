#include "ui/workspace/PaneDrag.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QPainter>
#include <QStringDecoder>

namespace velmora::workspace {

PaneDragMimeData::PaneDragMimeData(const QString& paneId) {
    setData(QString::fromLatin1(kPaneDragMimeType), paneId.toUtf8());
}

std::optional<QString> decodePaneDrag(const QMimeData* data) {
    // Another process's drag arrives as the platform's own mime data, never as ours.
    if (!qobject_cast<const PaneDragMimeData*>(data)) return std::nullopt;
    const QString type = QString::fromLatin1(kPaneDragMimeType);
    if (!data->hasFormat(type)) return std::nullopt;
    const QByteArray bytes = data->data(type);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString id = decoder.decode(bytes);
    if (decoder.hasError() || id.isEmpty()) return std::nullopt;
    return id;
}

PaneDragEvents& PaneDragEvents::instance() {
    static PaneDragEvents events;
    return events;
}

namespace {
PaneDragRunner& runner() {
    static PaneDragRunner r;
    return r;
}

void runPlatformDrag(QWidget* source, const QString& paneId, const QString& label) {
    auto* drag = new QDrag(source);
    drag->setMimeData(new PaneDragMimeData(paneId));
    // A small card with the pane's title under the pointer.
    QFont font = source->font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    const QFontMetrics fm(font);
    const QSize size(fm.horizontalAdvance(label) + 24, fm.height() + 12);
    const qreal ratio = source->devicePixelRatioF();
    QPixmap pm(size * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = source->palette();
    p.setBrush(pal.color(QPalette::Highlight));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(QPointF(0, 0), size), 6, 6);
    p.setPen(pal.color(QPalette::HighlightedText));
    p.setFont(font);
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, label);
    p.end();
    drag->setPixmap(pm);
    drag->setHotSpot(QPoint(12, size.height() / 2));
    drag->exec(Qt::MoveAction);
}
} // namespace

void setPaneDragRunner(PaneDragRunner r) { runner() = std::move(r); }

void startPaneDrag(QWidget* source, const QString& paneId, const QString& label) {
    if (runner()) runner()(source, paneId, label);
    else runPlatformDrag(source, paneId, label);
    emit PaneDragEvents::instance().dragFinished();
}

PaneDropTarget::PaneDropTarget(QWidget* parent) : QWidget(parent) { setAcceptDrops(true); }

bool PaneDropTarget::acceptsPane(const QString&) const { return true; }

void PaneDropTarget::setTargeted(bool on) {
    if (targeted_ == on) return;
    targeted_ = on;
    targetedChanged();
}

void PaneDropTarget::dragEnterEvent(QDragEnterEvent* event) {
    const auto id = decodePaneDrag(event->mimeData());
    if (!id || !acceptsPane(*id)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    setTargeted(true);
}

void PaneDropTarget::dragMoveEvent(QDragMoveEvent* event) {
    const auto id = decodePaneDrag(event->mimeData());
    const bool ok = id && acceptsPane(*id);
    setTargeted(ok);
    if (ok) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PaneDropTarget::dragLeaveEvent(QDragLeaveEvent* event) {
    setTargeted(false);
    event->accept();
}

void PaneDropTarget::dropEvent(QDropEvent* event) {
    setTargeted(false);
    const auto id = decodePaneDrag(event->mimeData());
    if (!id || !acceptsPane(*id) || !dropPane(*id)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

} // namespace velmora::workspace
