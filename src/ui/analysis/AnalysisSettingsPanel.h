#pragma once
// The content of the "Analysis Settings" window: the Engine card (engine, line order, the Stockfish
// preference of PDF diagram puzzles), the Search card (threads, hash, depth and time limits) and
// the Filters card (lines and centipawn window for each side to move). Every control writes its
// value at once, except the hash size, which is kept as a draft and written when the panel leaves
// the screen; the thread count, written at once, is announced then too.
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace velmora {
class AnalysisViewModel;
class AppState;
class EngineManager;
}

namespace velmora::analysispane {

// A value with a minus and a plus button, as the panel's steppers show it.
class Stepper final : public QWidget {
    Q_OBJECT
public:
    explicit Stepper(QWidget* parent = nullptr);
    void setActions(std::function<void()> decrement, std::function<void()> increment);
    void setValueText(const QString& text);
    QString valueText() const;
    void setLimits(bool canDecrement, bool canIncrement);
    void increment();
    void decrement();
    QToolButton* minusButton() const { return minus_; }
    QToolButton* plusButton() const { return plus_; }

private:
    QLabel* value_;
    QToolButton* minus_;
    QToolButton* plus_;
    std::function<void()> decrement_, increment_;
};

class AnalysisSettingsPanel final : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onThreadsChanged;
        std::function<void()> onHashChanged;
        // What the close button does; none: the panel's window is closed.
        std::function<void()> onClose;
    };

    AnalysisSettingsPanel(AppState& appState, AnalysisViewModel& analysis, EngineManager& engines, Callbacks callbacks,
                          QWidget* parent = nullptr);

    std::int64_t draftHashMB() const { return draftHashMB_; }
    // "threads", "hash", "depth", "time", "mpvWhite", "filterWhite", "mpvBlack", "filterBlack".
    Stepper* stepper(const QString& name) const;
    QComboBox* engineMenu() const { return engineMenu_; }
    QCheckBox* sortByScoreToggle() const { return sortByScore_; }
    QCheckBox* preferStockfishToggle() const { return preferStockfish_; }
    QLineEdit* hashField() const { return hashField_; }
    QToolButton* closeButton() const { return close_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* card(const QString& title, QVBoxLayout*& body);
    QWidget* settingRow(const QString& label, const QString& range, QWidget* control);
    QWidget* filterGroup(const QString& side, bool white);
    Stepper* addStepper(const QString& name);
    void refresh();
    void refreshEngines();
    void setDraftHash(std::int64_t value);
    void commitHashField();

    AppState& app_;
    AnalysisViewModel& analysis_;
    EngineManager& engines_;
    Callbacks callbacks_;
    std::int64_t draftHashMB_ = 1;
    std::int64_t threadsWhenShown_ = 0;
    bool shown_ = false;
    std::map<QString, Stepper*> steppers_;
    QComboBox* engineMenu_ = nullptr;
    QCheckBox* sortByScore_ = nullptr;
    QCheckBox* preferStockfish_ = nullptr;
    QLineEdit* hashField_ = nullptr;
    QToolButton* close_ = nullptr;
};

} // namespace velmora::analysispane
