#pragma once
// The pane drag: its data type, its payload (the pane id as UTF-8), and the drop targets' base.
// Drops are taken only from pane drags of this process: the payload must come in this process's
// own mime-data object under the pane-drag type and decode before anything is done with it.

#include <QMimeData>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::workspace {

inline constexpr const char* kPaneDragMimeType = "application/x-velmora-pane-drag";

// The mime data of a pane drag started in this process.
class PaneDragMimeData final : public QMimeData {
    Q_OBJECT
public:
    explicit PaneDragMimeData(const QString& paneId);
};

// The dragged pane's id, when the data is a pane drag of this process whose payload decodes.
std::optional<QString> decodePaneDrag(const QMimeData* data);

// Starts a pane drag from a widget, showing the label under the pointer, and returns when it ended
// (dropped or not); PaneDragEvents reports the end.
void startPaneDrag(QWidget* source, const QString& paneId, const QString& label);

// What runs the drag between its start and its end; tests put in their own (null: the platform's).
using PaneDragRunner = std::function<void(QWidget* source, const QString& paneId, const QString& label)>;
void setPaneDragRunner(PaneDragRunner runner);

class PaneDragEvents final : public QObject {
    Q_OBJECT
public:
    static PaneDragEvents& instance();
signals:
    void dragFinished();
};

// A widget that takes pane drops. Subclasses say whether they take a pane and do the drop; the
// drop is accepted only when the layout operation ran.
class PaneDropTarget : public QWidget {
    Q_OBJECT
public:
    explicit PaneDropTarget(QWidget* parent = nullptr);
    bool isTargeted() const { return targeted_; }

protected:
    virtual bool acceptsPane(const QString& paneId) const;
    virtual bool dropPane(const QString& paneId) = 0;
    virtual void targetedChanged() { update(); }

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setTargeted(bool on);
    bool targeted_ = false;
};

} // namespace velmora::workspace
