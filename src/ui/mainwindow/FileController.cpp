#include "ui/mainwindow/FileController.h"

#include <deque>

#include "appstate/AppState.h"
#include "database/DatabaseConversionService.h"
#include "database/DatabaseService.h"
#include "lifecycle/FileOpenerTable.h"
#include "database/PGNImportService.h"
#include "platform/Log.h"
#include "platform/ServiceStandIns.h"
#include "ui/DialogSeams.h"
#include "ui/OpenPanelPresenter.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace velmora::FileController {

namespace {
using Cat = Log::Category;

void alert(QMessageBox::Icon icon, const QString& message, const QString& informative) {
    DialogSeams::AlertRequest request;
    request.icon = icon;
    request.messageText = message;
    request.informativeText = informative;
    DialogSeams::showAlert(request);
}

void notYet(const QString& path, const QString& what) {
    VLOG_INFO(Cat::App, QStringLiteral("[FileController] %1 cannot be opened yet: %2").arg(path, what));
    alert(QMessageBox::Information, QStringLiteral("Cannot Open “%1”").arg(QFileInfo(path).fileName()),
          QStringLiteral("%1 are not part of this build yet.").arg(what));
}

// Databases open one after another in the order asked for: two files dropped or handed over at
// once would otherwise race, and the one read first would end up shown and last in the recent list.
struct PendingOpen {
    QString path;
    QPointer<AppState> app;
};
std::deque<PendingOpen>& pendingOpens() {
    static std::deque<PendingOpen> queue;
    return queue;
}
bool& opening() {
    static bool running = false;
    return running;
}

QCoro::Task<void> drainOpens() {
    opening() = true;
    while (!pendingOpens().empty()) {
        const PendingOpen next = pendingOpens().front();
        pendingOpens().pop_front();
        if (!next.app) continue;
        auto task = openDatabase(next.path, *next.app);
        co_await std::move(task);
    }
    opening() = false;
}

void openDatabaseTask(QString path, QPointer<AppState> app) {
    if (!app) return;
    pendingOpens().push_back({std::move(path), std::move(app)});
    if (!opening()) drainOpens();
}
} // namespace

const QStringList& supportedExtensions() {
    static const QStringList extensions{"pgn", "vmrdb", "pdf", "bin", "ctg", "otb", "htm", "html",
                                        "mov", "mp4", "m4v", "avi", "mkv", "m4a"};
    return extensions;
}

Kind kindOf(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) return Kind::folder;
    const QString ext = info.suffix().toLower();
    if (ext == QLatin1String("pgn") || ext == QLatin1String("vmrdb")) return Kind::database;
    if (ext == QLatin1String("pdf")) return Kind::pdf;
    if (ext == QLatin1String("bin") || ext == QLatin1String("ctg")) return Kind::openingBook;
    if (ext == QLatin1String("otb")) return Kind::repertoireTree;
    if (ext == QLatin1String("htm") || ext == QLatin1String("html")) return Kind::webPage;
    static const QStringList videos{"mov", "mp4", "m4v", "avi", "mkv", "m4a"};
    if (videos.contains(ext)) return Kind::video;
    return Kind::unknown;
}

void openItem(const QString& path, std::optional<int> pdfPage, AppState& appState) {
    switch (kindOf(path)) {
    case Kind::database:
        openDatabaseTask(path, QPointer<AppState>(&appState));
        return;
    case Kind::pdf:
        // The PDF pane takes it over when it is shown (the foundation's hand-over).
        appState.pendingPDFPath = path;
        appState.pendingPDFPage = (pdfPage && *pdfPage >= 1) ? pdfPage : std::nullopt;
        notYet(path, QStringLiteral("PDF books"));
        return;
    case Kind::openingBook: notYet(path, QStringLiteral("Opening books")); return;
    case Kind::repertoireTree: notYet(path, QStringLiteral("Repertoire trees")); return;
    case Kind::webPage: notYet(path, QStringLiteral("Web pages")); return;
    case Kind::video: notYet(path, QStringLiteral("Videos")); return;
    case Kind::folder:
        alert(QMessageBox::Warning, QStringLiteral("Cannot Open a Folder"),
              QStringLiteral("“%1” is a folder. Drop or choose a game file (.pgn or .vmrdb).").arg(path));
        return;
    case Kind::unknown:
        VLOG_INFO(Cat::App, QStringLiteral("[FileController] Ignoring a file of an unknown kind: ") + path);
        return;
    }
}

QCoro::Task<bool> openDatabase(QString path, AppState& appState) {
    QPointer<AppState> app(&appState);
    try {
        auto opening = DatabaseService::shared().openDatabase(path);
        const ChessDatabase database = co_await std::move(opening);
        auto loading = DatabaseService::shared().loadGames(database);
        const std::vector<ChessGame> games = co_await std::move(loading);
        if (!app) co_return false;
        app->setWorkingDatabase(database);
        app->rememberDatabase(database);
        if (!games.empty()) app->loadGameAsActive(games.front(), database);
        VLOG_INFO(Cat::App, QStringLiteral("[FileController] Opened %1 (%2 games)").arg(path).arg(games.size()));
        co_return true;
    } catch (const std::exception& error) {
        VLOG_ERROR(Cat::App, QStringLiteral("[FileController] Open failed for %1: %2").arg(path, QString::fromUtf8(error.what())));
        alert(QMessageBox::Warning, QStringLiteral("Open Failed"),
              QStringLiteral("“%1” could not be opened: %2").arg(path, QString::fromUtf8(error.what())));
        co_return false;
    }
}

bool openPGNText(const QString& text, AppState& appState) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return false;
    std::vector<ChessGame> games;
    try {
        games = PGNImportService::parseGames(trimmed.toStdString());
    } catch (const std::exception& error) {
        VLOG_ERROR(Cat::App, QStringLiteral("[FileController] Import failed: ") + QString::fromUtf8(error.what()));
        alert(QMessageBox::Critical, QStringLiteral("Import Failed"), QString::fromUtf8(error.what()));
        return false;
    }
    if (games.empty()) {
        alert(QMessageBox::Warning, QStringLiteral("No Games Found"),
              QStringLiteral("The text holds no PGN game with White and Black tags and moves."));
        return false;
    }
    const QString name = QStringLiteral("Clipboard-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    const ChessDatabase database = DatabaseService::shared().createDatabase(name);
    DatabaseService::shared().replaceGames(database, games);
    appState.setWorkingDatabase(database);
    appState.rememberDatabase(database);
    appState.loadGameAsActive(games.front(), database);
    return true;
}

void openFileDialog(AppState& appState) {
    QList<FileContentType> types;
    for (const QString& ext : supportedExtensions()) types << FileContentType::fromExtension(ext);
    const auto chosen = OpenPanelPresenter::shared().presentOpenPanel(types, false, false, true, std::nullopt,
                                                                     FileDialogPurpose::generalOpen);
    if (!chosen || chosen->isEmpty()) return;
    openChosenFile(chosen->front(), appState);
}

void openChosenFile(const QString& path, AppState& appState) {
    const QFileInfo info(path);
    if (info.suffix().toLower() == QLatin1String("pgn") && FileOpenerTable::isLargePGN(info.size())) {
        DialogSeams::AlertRequest request;
        request.icon = QMessageBox::Information;
        request.messageText = FileOpenerTable::largePGNMessage(info.size());
        request.informativeText = QStringLiteral("Would you like to convert this PGN to a binary database for faster opening?");
        request.buttons = {QStringLiteral("Convert and Open"), QStringLiteral("Open As PGN"), QStringLiteral("Cancel")};
        const int choice = DialogSeams::showAlert(request);
        if (choice == 0) {
            convertAndOpen(path, QPointer<AppState>(&appState));
            return;
        }
        if (choice != 1) return;
    }
    openItem(path, std::nullopt, appState);
}

QCoro::Task<bool> convertAndOpen(QString pgnPath, QPointer<AppState> app) {
    const QString target = FileOpenerTable::conversionTarget(pgnPath);
    if (QFileInfo::exists(target)) {
        DialogSeams::AlertRequest request;
        request.icon = QMessageBox::Warning;
        request.messageText = QStringLiteral("Replace Existing File?");
        request.informativeText = QFileInfo(target).fileName() + QStringLiteral(" already exists. Do you want to replace it?");
        request.buttons = {QStringLiteral("Replace"), QStringLiteral("Cancel")};
        if (DialogSeams::showAlert(request) != 0) co_return false;
    }
    // The writer replaces the target only once the new file is complete.
    QFuture<QString> work = QtConcurrent::run([pgnPath, target]() -> QString {
        try {
            DatabaseConversionService::convertFiles(pgnPath, DatabaseFormat::standardPGN, target, DatabaseFormat::compactBinary);
            return {};
        } catch (const std::exception& error) {
            const QString text = QString::fromUtf8(error.what());
            return text.isEmpty() ? QStringLiteral("The conversion failed.") : text;
        }
    });
    const QString error = co_await work;
    if (!error.isEmpty()) {
        VLOG_ERROR(Cat::App, QStringLiteral("[FileController] Conversion of %1 failed: %2").arg(pgnPath, error));
        alert(QMessageBox::Critical, QStringLiteral("Conversion Failed"), error);
        co_return false;
    }
    if (!app) co_return false;
    auto opening = openDatabase(target, *app);
    co_return co_await std::move(opening);
}

} // namespace velmora::FileController
