#pragma once
// A throw-away home for a test run: HOME and the XDG folders point into a temporary folder, so
// nothing a test does reaches the real ones.
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "platform/UserDefaults.h"

namespace velmora::testsupport {

// The variables pointHomeAt sets (XDG_DOCUMENTS_DIR only when asked to).
inline constexpr const char* kHomeVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                                 "XDG_STATE_HOME"};

enum class Documents { keep, inHome };

inline void pointHomeAt(const QString& path, Documents documents = Documents::keep) {
    qputenv("HOME", path.toUtf8());
    qputenv("XDG_CONFIG_HOME", (path + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (path + "/.local/share").toUtf8());
    qputenv("XDG_CACHE_HOME", (path + "/.cache").toUtf8());
    qputenv("XDG_STATE_HOME", (path + "/.local/state").toUtf8());
    if (documents == Documents::inHome) qputenv("XDG_DOCUMENTS_DIR", (path + "/Documents").toUtf8());
}

// A temporary folder that HOME and the XDG folders point into while it lives (the variables are
// not restored: it is meant to live as long as main()).
class PrivateHome {
public:
    explicit PrivateHome(Documents documents = Documents::keep) {
        if (!dir_.isValid()) return;
        path_ = QDir(dir_.path()).canonicalPath();
        pointHomeAt(path_, documents);
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    bool isValid() const { return dir_.isValid(); }
    const QString& path() const { return path_; }

private:
    QTemporaryDir dir_;
    QString path_;
};

// The application's settings store, as a fresh file inside a home folder, for as long as it lives.
class PrivateDefaults {
public:
    explicit PrivateDefaults(const QString& home)
        : defaults_(std::make_unique<UserDefaults>(home + "/.config/Velmora/defaults.json")) {
        UserDefaults::setStandard(defaults_.get());
    }
    ~PrivateDefaults() { UserDefaults::setStandard(nullptr); }
    PrivateDefaults(const PrivateDefaults&) = delete;
    PrivateDefaults& operator=(const PrivateDefaults&) = delete;

    UserDefaults& defaults() { return *defaults_; }

private:
    std::unique_ptr<UserDefaults> defaults_;
};

} // namespace velmora::testsupport
