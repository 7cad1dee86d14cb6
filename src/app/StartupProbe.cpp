#include "app/StartupProbe.h"

#include "analysis/AnalysisViewModel.h"
#include "engine/EngineManager.h"
#include "ui/analysis/AnalysisPaneView.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>

namespace velmora::StartupProbe {

namespace {

class Probe final : public QObject {
public:
    Probe(QWidget& window, std::FILE* out, bool analysis) : QObject(&window), window_(&window), out_(out), analysis_(analysis) {
        mark("window");
        window.installEventFilter(this);
    }
    ~Probe() override { std::fclose(out_); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_) {
            if (event->type() == QEvent::Show && !handle_ && window_->windowHandle()) {
                handle_ = window_->windowHandle();
                handle_->installEventFilter(this);
            } else if (event->type() == QEvent::Paint) {
                paintSeen_ = true;
            }
            return false;
        }
        if (watched != handle_ || painted_) return false;
        const QEvent::Type type = event->type();
        if (type != QEvent::Expose && type != QEvent::UpdateRequest && type != QEvent::Paint) return false;
        // The widgets are painted and the backing store flushed inside the window's own handling
        // of this event: handle it here so that its end can be stamped.
        static_cast<QObject*>(handle_)->event(event);
        if (paintSeen_) {
            painted_ = true;
            mark("painted");
            QTimer::singleShot(0, this, [this] { afterPaint(); });
        }
        return true;
    }

private:
    void mark(const char* what) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
        std::fprintf(out_, "%s %lld\n", what, static_cast<long long>(ns));
        std::fflush(out_);
    }
    void fail(const char* why) {
        std::fprintf(out_, "error %s\n", why);
        std::fflush(out_);
        finish();
    }
    void finish() {
        if (finished_) return;
        finished_ = true;
        QTimer::singleShot(0, window_, [w = window_] {
            if (w) w->close();
        });
    }

    void afterPaint() {
        if (!analysis_) {
            finish();
            return;
        }
        EngineManager& registry = EngineManager::shared();
        if (registry.isLoading() || registry.engines().empty()) {
            // A launch with analysis on waits for the registry like the Go button would need to.
            connect(&registry, &EngineManager::loadFinished, this, &Probe::startAnalysis, Qt::SingleShotConnection);
            if (!registry.isLoading()) registry.loadEngines(); // overlapping loads share one
            return;
        }
        startAnalysis();
    }

    void startAnalysis() {
        if (EngineManager::shared().engines().empty()) return fail("no engine registered");
        auto* pane = window_->findChild<analysispane::AnalysisPaneView*>();
        auto* analysis = window_->findChild<AnalysisViewModel*>();
        if (!pane || !analysis) return fail("no analysis pane in the main window");
        connect(analysis, &AnalysisViewModel::pvLinesChanged, this, [this, analysis] {
            if (finished_ || analysis->pvLines().empty()) return;
            mark("pv");
            finish();
        });
        connect(analysis, &AnalysisViewModel::uiErrorChanged, this, [this, analysis] {
            if (!finished_ && analysis->uiError()) fail(analysis->uiError()->c_str());
        });
        pane->toggleAnalysis();
    }

    QPointer<QWidget> window_;
    QPointer<QWindow> handle_;
    std::FILE* out_;
    bool analysis_;
    bool paintSeen_ = false;
    bool painted_ = false;
    bool finished_ = false;
};

} // namespace

void attachFromEnvironment(QWidget& mainWindow) {
    const QByteArray path = qgetenv("VELMORA_STARTUP_PROBE");
    if (path.isEmpty()) return;
    std::FILE* out = std::fopen(path.constData(), "a");
    if (!out) {
        std::fprintf(stderr, "[ERROR] VELMORA_STARTUP_PROBE: cannot write %s\n", path.constData());
        return;
    }
    new Probe(mainWindow, out, qgetenv("VELMORA_STARTUP_PROBE_ANALYSIS") == "1");
}

} // namespace velmora::StartupProbe
