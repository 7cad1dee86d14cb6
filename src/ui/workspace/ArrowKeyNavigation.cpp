#include "ui/workspace/ArrowKeyNavigation.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace velmora::workspace {

bool isEditableTextField(const QWidget* widget) {
    if (!widget) return false;
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) return !spin->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->isEditable();
    // The viewport of a text edit has the focus proxy's parent as the editor.
    if (const QWidget* parent = widget->parentWidget()) {
        if (const auto* text = qobject_cast<const QTextEdit*>(parent)) return text->viewport() == widget && !text->isReadOnly();
        if (const auto* plain = qobject_cast<const QPlainTextEdit*>(parent))
            return plain->viewport() == widget && !plain->isReadOnly();
    }
    return false;
}

int arrowKeyStep(const QKeyEvent& event, const QWidget* focusWidget) {
    if (event.type() != QEvent::KeyPress) return 0;
    if (event.key() != Qt::Key_Left && event.key() != Qt::Key_Right) return 0;
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return 0;
    if (isEditableTextField(focusWidget)) return 0;
    return event.key() == Qt::Key_Left ? -1 : 1;
}

ArrowKeyNavigator::ArrowKeyNavigator(std::function<void(int)> step, QObject* parent) : QObject(parent), step_(std::move(step)) {
    qApp->installEventFilter(this);
}

ArrowKeyNavigator::~ArrowKeyNavigator() { qApp->removeEventFilter(this); }

bool ArrowKeyNavigator::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    QWidget* focus = QApplication::focusWidget();
    const int step = arrowKeyStep(*static_cast<QKeyEvent*>(event), focus ? focus : static_cast<QWidget*>(watched));
    if (step == 0) return false;
    if (step_) step_(step);
    return true;
}

} // namespace velmora::workspace
