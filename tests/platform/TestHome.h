#pragma once

#include "platform/UserDefaults.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace velmora::testing {

// A throw-away home: HOME and the XDG folders point into a temporary folder, and the
// application's settings store is a fresh file inside it.
class TestHome {
public:
    TestHome() {
        path_ = QDir(dir_.path()).canonicalPath();
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv("HOME", path_.toUtf8());
        qputenv("XDG_CONFIG_HOME", (path_ + "/.config").toUtf8());
        qputenv("XDG_DATA_HOME", (path_ + "/.local/share").toUtf8());
        qputenv("XDG_CACHE_HOME", (path_ + "/.cache").toUtf8());
        qputenv("XDG_STATE_HOME", (path_ + "/.local/state").toUtf8());
        defaults_ = std::make_unique<UserDefaults>(path_ + "/.config/Velmora/defaults.json");
        UserDefaults::setStandard(defaults_.get());
    }
    ~TestHome() {
        UserDefaults::setStandard(nullptr);
        for (const auto& s : saved_) {
            if (s.wasSet) qputenv(s.name, s.value);
            else qunsetenv(s.name);
        }
    }
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    const QString& path() const { return path_; }
    QString sub(const QString& relative) const { return path_ + "/" + relative; }
    UserDefaults& defaults() { return *defaults_; }

    // Creates a file (and its folders) with the given content.
    QString touch(const QString& relative, const QByteArray& content = "x") const {
        const QString full = sub(relative);
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return full;
    }
    QString mkdir(const QString& relative) const {
        QDir().mkpath(sub(relative));
        return sub(relative);
    }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    QTemporaryDir dir_;
    QString path_;
    std::vector<Saved> saved_;
    std::unique_ptr<UserDefaults> defaults_;
};

} // namespace velmora::testing
