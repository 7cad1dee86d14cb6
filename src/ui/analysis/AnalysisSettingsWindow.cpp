#include "ui/analysis/AnalysisSettingsWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "analysis/AnalysisViewModel.h"
#include "platform/Log.h"
#include "ui/analysis/AnalysisSettingsPanel.h"

namespace velmora::analysispane {

namespace {

// Sends the thread and hash choices to the engine; the window does not wait for it.
void applyQuickOptions(QPointer<AnalysisViewModel> analysis) {
    if (!analysis) return;
    auto task = analysis->applyQuickOptions();
    Q_UNUSED(task);
}

// The application's main window: the first visible top-level window that is not this tool window.
QWidget* mainWindow(const QWidget* except) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != except && top->isVisible() && top->isWindow() && !(top->windowFlags() & Qt::Tool) &&
            top->windowType() != Qt::Popup)
            return top;
    return nullptr;
}

} // namespace

AnalysisSettingsWindowController& AnalysisSettingsWindowController::shared() {
    static auto* controller = new AnalysisSettingsWindowController(qApp);
    return *controller;
}

AnalysisSettingsWindowController::~AnalysisSettingsWindowController() {
    if (window_) delete window_.data();
}

void AnalysisSettingsWindowController::show(AppState& appState, AnalysisViewModel& analysis, EngineManager& engines) {
    QPointer<AnalysisViewModel> model(&analysis);
    AnalysisSettingsPanel::Callbacks callbacks;
    callbacks.onThreadsChanged = [model] { applyQuickOptions(model); };
    callbacks.onHashChanged = [model] { applyQuickOptions(model); };
    QPointer<AnalysisSettingsWindowController> self(this);
    callbacks.onClose = [self] {
        if (self) self->close();
    };
    if (!window_) {
        QWidget* anchor = QApplication::activeWindow() ? QApplication::activeWindow() : mainWindow(nullptr);
        window_ = new QWidget(anchor, Qt::Tool | Qt::WindowStaysOnTopHint);
        window_->setAttribute(Qt::WA_DeleteOnClose);
        window_->setWindowTitle(tr("Analysis Settings"));
        window_->setMinimumSize(minimumWidth, minimumHeight);
        window_->resize(initialWidth, initialHeight);
        window_->installEventFilter(this);
        auto* layout = new QVBoxLayout(window_);
        layout->setContentsMargins(0, 0, 0, 0);
        ++created_;
    }
    // Fresh content bound to the given store and analysis.
    if (panel_) {
        panel_->hide();  // the old content leaves the screen first, so its draft is written
        delete panel_.data();
    }
    panel_ = new AnalysisSettingsPanel(appState, analysis, engines, callbacks, window_);
    window_->layout()->addWidget(panel_);
    panel_->show();

    if (lastFrame_) {
        window_->setGeometry(*lastFrame_);
    } else {
        QWidget* over = QApplication::activeWindow();
        if (!over || over == window_) over = over ? over : mainWindow(window_);
        if (over == window_.data()) {
            // Already in front: it stays where it is.
        } else if (over) {
            const QRect frame = over->frameGeometry();
            window_->move(frame.center().x() - window_->width() / 2, frame.center().y() - window_->height() / 2);
        } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            window_->move(area.center().x() - window_->width() / 2, area.center().y() - window_->height() / 2);
        }
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    VLOG_DEBUG(Log::Category::UI, std::string("[Analysis Settings] Panel ordered front; visible=") +
                                      (window_->isVisible() ? "true" : "false") +
                                      " key=" + (window_->isActiveWindow() ? "true" : "false"));
}

void AnalysisSettingsWindowController::close() {
    if (window_) window_->close();
}

bool AnalysisSettingsWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Close) {
        // Kept in memory only: the next showing in this run opens here again.
        lastFrame_ = window_->geometry();
        if (panel_) panel_->hide();  // the panel commits its draft before the window goes
        // The window deletes itself; the next showing builds a new one.
        window_ = nullptr;
        panel_ = nullptr;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velmora::analysispane
