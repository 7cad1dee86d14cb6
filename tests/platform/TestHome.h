#pragma once

#include "platform/UserDefaults.h"
#include "support/PrivateHome.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>
#include <vector>

namespace velmora::testing {

// A throw-away home: HOME and the XDG folders point into a temporary folder, and the
// application's settings store is a fresh file inside it.
class TestHome {
public:
    TestHome() {
        path_ = QDir(dir_.path()).canonicalPath();
        for (const char* name : testsupport::kHomeVariables)
            saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        testsupport::pointHomeAt(path_);
        defaults_.emplace(path_);
    }
    ~TestHome() {
        defaults_.reset();
        for (const auto& s : saved_) {
            if (s.wasSet) qputenv(s.name, s.value);
            else qunsetenv(s.name);
        }
    }
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    const QString& path() const { return path_; }
    QString sub(const QString& relative) const { return path_ + "/" + relative; }
    UserDefaults& defaults() { return defaults_->defaults(); }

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
    std::optional<testsupport::PrivateDefaults> defaults_;
};

} // namespace velmora::testing
