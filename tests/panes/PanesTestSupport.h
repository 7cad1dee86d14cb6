#pragma once
// A scratch application-support folder, settings store, window manager and virtual clock for
// one test, plus a capture of the log.

#include "panes/PaneManager.h"
#include "panes/WindowManager.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace velmora::panestest {

class LogCapture {
public:
    explicit LogCapture(LogLevel level = 1) {
        saved_ = currentLogLevel.load();
        currentLogLevel = level;
        Log::setObserver([this](Log::Category, LogKind, const std::string& m) { messages.push_back(QString::fromStdString(m)); });
        Log::setErrorStream([](const std::string&) {});
    }
    ~LogCapture() {
        Log::setObserver(nullptr);
        Log::setErrorStream(nullptr);
        currentLogLevel = saved_;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Messages that contain the text (the "[file:line] " prefix is part of each message).
    int count(const QString& text) const {
        int n = 0;
        for (const QString& m : messages)
            if (m.contains(text)) ++n;
        return n;
    }
    bool has(const QString& text) const { return count(text) > 0; }
    void clear() { messages.clear(); }

    std::vector<QString> messages;

private:
    LogLevel saved_ = 2;
};

class Scratch {
public:
    Scratch() {
        Clock::setInstance(&clock);
        defaults = std::make_unique<UserDefaults>(dir.path() + "/defaults.json");
        windows = std::make_unique<WindowManager>(*defaults);
    }
    ~Scratch() {
        windows.reset();
        Clock::setInstance(nullptr);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    QString base() const { return dir.path(); }
    QString appFolder() const { return dir.path() + "/com.velmora.velmora"; }
    QString layoutPath() const { return appFolder() + "/layout.json"; }
    QString savedLayoutsPath() const { return appFolder() + "/saved_layouts.json"; }

    void write(const QString& path, const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    }
    QByteArray read(const QString& path) const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // An empty list of named layouts, so that start-up keeps what "layout.json" holds.
    void noNamedLayouts() const { write(savedLayoutsPath(), "[]"); }

    std::unique_ptr<PaneManager> manager(const QString& appId = QStringLiteral("com.velmora.velmora")) {
        PaneManager::Options options;
        options.baseFolder = base();
        options.defaults = defaults.get();
        options.windowManager = windows.get();
        return std::make_unique<PaneManager>(appId, options);
    }
    void advance(int ms) { clock.advance(std::chrono::milliseconds(ms)); }

    QTemporaryDir dir;
    ManualClock clock;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<WindowManager> windows;
};

// A pane with the given place; everything else absent.
inline PaneState pane(const QString& id, DockSlot slot, std::optional<std::int64_t> index, bool visible = true) {
    PaneState p;
    p.id = id;
    p.title = id;
    p.kind = id;
    p.isVisible = visible;
    p.dockSlot = slot;
    p.dockIndex = index;
    return p;
}

// "layout.json" holding exactly these panes and groups.
inline QByteArray layoutFile(const std::vector<PaneState>& panes, const std::vector<TabGroup>& groups = {}) {
    return encodeLayoutData(LayoutData{panes, groups});
}

inline QStringList ids(const std::vector<SlotItem>& items) {
    QStringList out;
    for (const SlotItem& i : items) out << i.id;
    return out;
}

inline QStringList ids(const std::vector<PaneOrGroup>& items) {
    QStringList out;
    for (const PaneOrGroup& i : items) out << i.id();
    return out;
}

} // namespace velmora::panestest
