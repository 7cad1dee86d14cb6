#pragma once

// Least forms of what the foundation needs from later subsystems (engine registry, AI settings,
// application state, release checks, file opening, settings sections). The full subsystems
// replace them by installing their own providers at start-up.

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

struct AppReleaseIdentity;

// Settings window sections, in this order.
enum class SettingsTab { game, board, appearance, folders, video, ai, voice, engines, openingFilters, analysis, rules, database, integrations, autofill };
QString settingsTabRawValue(SettingsTab tab);

// The engine registry as the About text reads it.
struct EngineRegistryView {
    struct Engine {
        QString id;
        QString displayName;
    };
    std::vector<Engine> engines; // registry order
    std::optional<QString> defaultEngineID;

    // Returns the current registry; empty until the engine registry installs its own.
    static std::function<EngineRegistryView()>& source();
};

enum class AIProvider { openAI, openRouter, openCodeZen, anthropic, direct, lmStudio, omlx, ollama };

// The AI settings fields the About text reads.
struct AISettingsView {
    AIProvider provider = AIProvider::openAI;
    QString model;
    QString positionRecognitionModel;
    QString scoresheetRecognitionModel;
    std::optional<QString> activeLocalModelName;
};

// The application state as the foundation's UI pieces use it: the selected settings section and
// the AI settings. The real application state provides one of these.
class AppStateAccess : public QObject {
    Q_OBJECT
    Q_PROPERTY(int settingsSelectedTab READ settingsSelectedTabIndex NOTIFY settingsSelectedTabChanged)
public:
    using QObject::QObject;

    SettingsTab settingsSelectedTab() const { return tab_; }
    int settingsSelectedTabIndex() const { return static_cast<int>(tab_); }
    // Notifies only on a real change.
    void setSettingsSelectedTab(SettingsTab tab);

    std::function<std::optional<AISettingsView>()> aiSettings;

    // A PDF the PDF pane should open when it is first shown (no pane yet).
    QString pendingPDFPath;
    std::optional<int> pendingPDFPage;

signals:
    void settingsSelectedTabChanged();

private:
    SettingsTab tab_ = SettingsTab::game;
};

enum class AppUpdateCheckTrigger { manual, periodic };

// The release-update service as the About panel uses it.
class AppUpdateChecking {
public:
    virtual ~AppUpdateChecking() = default;
    virtual std::optional<QDateTime> lastCheckDate() const = 0;
    virtual QString releaseSummary(const AppReleaseIdentity& installed) const = 0;
    // The identity of the release the service treats as installed.
    virtual AppReleaseIdentity installedRelease() const;
    // Runs one check; done is called on the calling thread's event loop when it ends.
    virtual void runCheck(AppUpdateCheckTrigger trigger, std::function<void()> done) = 0;

    static AppUpdateChecking& shared();
    static void setShared(std::shared_ptr<AppUpdateChecking> service);
};

// Until the release-update service exists: never checked, and a check ends at once.
class NoUpdateChecks final : public AppUpdateChecking {
public:
    std::optional<QDateTime> lastCheckDate() const override { return std::nullopt; }
    QString releaseSummary(const AppReleaseIdentity&) const override { return QStringLiteral("Not checked yet"); }
    void runCheck(AppUpdateCheckTrigger trigger, std::function<void()> done) override;
};

// Opens a file by its type on behalf of the application state.
namespace FileOpening {
// PDFs: handed to the PDF pane (or left pending), "workspaceShowPane" posted with paneId
// "pdfChessbook", the folder remembered for PDF dialogs. Files nothing can show yet (other types,
// or a PDF without an application state) are logged. The full file controller replaces this.
using Handler = std::function<void(const QString& path, std::optional<int> pdfPage, AppStateAccess* appState)>;
Handler& handler();
void openItem(const QString& path, std::optional<int> pdfPage, AppStateAccess* appState);
} // namespace FileOpening

} // namespace velmora
