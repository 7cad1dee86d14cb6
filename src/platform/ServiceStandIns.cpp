#include "platform/ServiceStandIns.h"

#include "platform/AppMetadata.h"
#include "platform/FileDialogDirectoryManager.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include <QFileInfo>
#include <QTimer>

#include <mutex>

namespace velmora {

QString settingsTabRawValue(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::game: return QStringLiteral("game");
    case SettingsTab::board: return QStringLiteral("board");
    case SettingsTab::appearance: return QStringLiteral("appearance");
    case SettingsTab::folders: return QStringLiteral("folders");
    case SettingsTab::video: return QStringLiteral("video");
    case SettingsTab::ai: return QStringLiteral("ai");
    case SettingsTab::voice: return QStringLiteral("voice");
    case SettingsTab::engines: return QStringLiteral("engines");
    case SettingsTab::openingFilters: return QStringLiteral("openingFilters");
    case SettingsTab::analysis: return QStringLiteral("analysis");
    case SettingsTab::rules: return QStringLiteral("rules");
    case SettingsTab::database: return QStringLiteral("database");
    case SettingsTab::integrations: return QStringLiteral("integrations");
    case SettingsTab::autofill: return QStringLiteral("autofill");
    }
    return {};
}

std::function<EngineRegistryView()>& EngineRegistryView::source() {
    static auto* fn = new std::function<EngineRegistryView()>([] { return EngineRegistryView{}; });
    return *fn;
}

void AppStateAccess::setSettingsSelectedTab(SettingsTab tab) {
    if (tab_ == tab) return;
    tab_ = tab;
    emit settingsSelectedTabChanged();
}

AppReleaseIdentity AppUpdateChecking::installedRelease() const { return AppReleaseIdentity::fromBundle(); }

namespace {
std::mutex g_updateMutex;
std::shared_ptr<AppUpdateChecking>& updateSlot() {
    static auto* slot = new std::shared_ptr<AppUpdateChecking>(std::make_shared<NoUpdateChecks>());
    return *slot;
}
} // namespace

AppUpdateChecking& AppUpdateChecking::shared() {
    std::lock_guard lock(g_updateMutex);
    return *updateSlot();
}

void AppUpdateChecking::setShared(std::shared_ptr<AppUpdateChecking> service) {
    std::lock_guard lock(g_updateMutex);
    updateSlot() = service ? std::move(service) : std::make_shared<NoUpdateChecks>();
}

void NoUpdateChecks::runCheck(AppUpdateCheckTrigger, std::function<void()> done) {
    if (done) QTimer::singleShot(0, std::move(done));
}

namespace FileOpening {

namespace {
void defaultOpen(const QString& path, std::optional<int> pdfPage, AppStateAccess* appState) {
    // Until the main window installs the full file controller, a file that nothing can show yet
    // leaves a line in the log rather than vanishing.
    const bool pdf = path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    if (!pdf || !appState) {
        VLOG_INFO(Log::Category::App, QStringLiteral("[FileController] No window can open %1 yet").arg(path));
        if (!pdf) return;
    }
    if (appState) {
        appState->pendingPDFPath = path;
        appState->pendingPDFPage = (pdfPage && *pdfPage >= 1) ? pdfPage : std::nullopt;
    }
    NotificationCenter::defaultCenter().post(NotificationName::workspaceShowPane, QVariant(),
                                             {{QStringLiteral("paneId"), QStringLiteral("pdfChessbook")}});
    FileDialogDirectoryManager::shared().recordSelection(path, FileDialogPurpose::pdfBook, false);
}
} // namespace

Handler& handler() {
    static auto* h = new Handler(defaultOpen);
    return *h;
}

void openItem(const QString& path, std::optional<int> pdfPage, AppStateAccess* appState) {
    if (handler()) handler()(path, pdfPage, appState);
}

} // namespace FileOpening
} // namespace velmora
