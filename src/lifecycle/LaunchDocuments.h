#pragma once
// What reaches the application from outside: command-line arguments, files handed over by a second
// launch and "velmora" links. Documents that arrive before the main window exists wait in a queue
// and open, in arrival order, once it hands over the application state.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace velmora {

// Where a URL goes.
struct URLRoute {
    enum class Kind { openFile, openSettings, unknownHost, unknownScheme, malformed };
    Kind kind = Kind::malformed;
    QString filePath;          // openFile
    bool enginesPage = false;  // openSettings: the Engines page, else the page last shown
    QString detail;            // unknownHost: the host or "nil"; unknownScheme: the scheme or "nil"

    friend bool operator==(const URLRoute&, const URLRoute&) = default;
};

namespace CustomURL {
inline constexpr char scheme[] = "velmora";

// File URLs open by type; "velmora://settings[/engines]" opens Settings; the rest is rejected.
URLRoute route(const QUrl& url);

struct Handlers {
    std::function<void(const QString& path)> openFile;
    std::function<void(bool enginesPage)> openSettings;
};
// Routes, logs what it does ("Received custom URL: ..."; errors for unknown hosts and schemes)
// and calls the matching handler.
void handle(const QUrl& url, const Handlers& handlers);
} // namespace CustomURL

namespace LaunchArguments {
// Launch options the application itself understands.
inline constexpr char verify[] = "--verify";

// The documents among the arguments (program name excluded): absolute paths and file URLs become
// file URLs (relative paths against `workingDirectory`), velmora links stay as they are. Options
// (leading "-") are skipped; other schemes, malformed URLs and paths to nothing are left out and
// described in `rejected`, one line each.
struct Documents {
    std::vector<QUrl> urls;
    QStringList rejected;
};
Documents documents(const QStringList& arguments, const QString& workingDirectory);

// The local paths of file URLs (what a second launch hands over to the running one).
QStringList localFiles(const std::vector<QUrl>& urls);
} // namespace LaunchArguments

// Holds documents until the receiver exists, then opens them in arrival order; afterwards each
// document opens as it arrives.
class DocumentQueue : public QObject {
    Q_OBJECT
public:
    using Opener = std::function<void(const QUrl& url)>;
    explicit DocumentQueue(QObject* parent = nullptr);

    // Opens at once when a receiver is set, else queues (logged).
    void receive(const std::vector<QUrl>& urls);
    void receiveFiles(const QStringList& paths);
    // The receiver appears (the main window was shown): queued documents open now, in order.
    // Clearing it (empty opener) queues again.
    void setReceiver(Opener opener);
    bool hasReceiver() const { return static_cast<bool>(opener_); }
    const std::vector<QUrl>& pending() const { return pending_; }

signals:
    // Before documents are opened (the window comes to the front).
    void activationNeeded();

private:
    void processPendingIfReady();
    Opener opener_;
    std::vector<QUrl> pending_;
};

} // namespace velmora
