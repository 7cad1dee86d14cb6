#pragma once
// Left and right arrow keys step through the game, unless a Ctrl, Alt or Meta key is held or an
// editable text field has the focus (there the keys move the text cursor).

#include <QObject>

#include <functional>

class QKeyEvent;
class QWidget;

namespace velmora::workspace {

// True for a widget where the arrow keys edit text: a line edit, text edit, plain text edit, spin
// box or editable combo box that is not read-only.
bool isEditableTextField(const QWidget* widget);

// Whether a key press steps the game: -1 back, +1 forward, 0 not at all.
int arrowKeyStep(const QKeyEvent& event, const QWidget* focusWidget);

// Installed on the application; calls step(-1) or step(+1) and swallows the key.
class ArrowKeyNavigator final : public QObject {
    Q_OBJECT
public:
    explicit ArrowKeyNavigator(std::function<void(int)> step, QObject* parent = nullptr);
    ~ArrowKeyNavigator() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(int)> step_;
};

} // namespace velmora::workspace
