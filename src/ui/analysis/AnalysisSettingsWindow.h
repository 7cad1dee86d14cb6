#pragma once
// The floating "Analysis Settings" window: at most one at a time, reused while open, placed over
// the active window (or where it was when last closed, for as long as the application runs).
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <optional>

#include "ui/analysis/AnalysisSettingsPanel.h"

namespace velmora {
class AnalysisViewModel;
class AppState;
class EngineManager;
}

namespace velmora::analysispane {

class AnalysisSettingsWindowController final : public QObject {
    Q_OBJECT
public:
    static constexpr int initialWidth = 700, initialHeight = 780;
    static constexpr int minimumWidth = 620, minimumHeight = 650;

    static AnalysisSettingsWindowController& shared();
    using QObject::QObject;
    ~AnalysisSettingsWindowController() override;

    // Builds the content, makes or reuses the window, places it, raises and activates it.
    void show(AppState& appState, AnalysisViewModel& analysis, EngineManager& engines);
    // The close button's action: the frame is remembered and the window closed.
    void close();

    QWidget* window() const { return window_; }
    AnalysisSettingsPanel* panel() const { return panel_; }
    const std::optional<QRect>& lastFrame() const { return lastFrame_; }
    int windowsCreated() const { return created_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    QPointer<AnalysisSettingsPanel> panel_;
    std::optional<QRect> lastFrame_;
    int created_ = 0;
};

} // namespace velmora::analysispane
