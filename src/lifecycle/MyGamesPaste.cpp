#include "lifecycle/MyGamesPaste.h"

#include "appstate/AppState.h"
#include "database/DatabaseError.h"
#include "database/DatabaseModificationTracker.h"
#include "database/DatabaseService.h"
#include "database/PGNImportService.h"
#include "dbformat/Fingerprinter.h"
#include "platform/Log.h"

#include <QPointer>

namespace velmora::MyGamesPaste {

namespace {
using Cat = Log::Category;
using Style = LifecycleAlert::Style;

LifecycleAlert alert(Style style, QString message, QString informative) {
    LifecycleAlert a;
    a.style = style;
    a.message = std::move(message);
    a.informativeText = std::move(informative);
    return a;
}

QString plural(int n, const char* noun) {
    return QString::number(n) + u' ' + QString::fromLatin1(noun) + (n == 1 ? QString() : QStringLiteral("s"));
}
} // namespace

QString summaryText(const Counts& c) {
    QString text = QStringLiteral("Added ") + plural(c.added, "game") + QStringLiteral(" to DiVivov");
    if (c.skipped > 0) text += QStringLiteral(" (") + plural(c.skipped, "duplicate") + QStringLiteral(" skipped)");
    if (c.failed > 0) text += QStringLiteral(" (") + plural(c.failed, "game") + QStringLiteral(" could not be saved)");
    return text + u'.';
}

QCoro::Task<Result> paste(std::optional<QString> clipboardText, AppState& appState, DatabaseModificationTracker& tracker) {
    QPointer<AppState> app(&appState);
    const QString trimmed = clipboardText ? clipboardText->trimmed() : QString();
    if (trimmed.isEmpty()) {
        VLOG_ERROR(Cat::UI, "Paste PGN failed: no clipboard text");
        co_return Result{alert(Style::informational, QStringLiteral("No PGN on Clipboard"),
                               QStringLiteral("Copy a PGN block in Mail (or anywhere), then choose Game → Paste PGN and Add to DiVivov.")),
                         {}};
    }
    std::vector<ChessGame> games;
    try {
        games = PGNImportService::parseGames(trimmed.toStdString());
    } catch (const std::exception& e) {
        const QString description = errorDescription(e);
        VLOG_ERROR(Cat::Service, QStringLiteral("PGN parse failed: ") + description);
        co_return Result{alert(Style::critical, QStringLiteral("Failed to Parse PGN"), description), {}};
    }
    if (games.empty()) {
        VLOG_INFO(Cat::Service, "Clipboard PGN parse returned 0 games");
        co_return Result{alert(Style::informational, QStringLiteral("No Games Found"),
                               QStringLiteral("The clipboard text did not contain any parsable PGN games.")),
                         {}};
    }

    std::optional<ChessDatabase> myGames;
    QString failure;
    try {
        auto opening = appState.getOrCreateDiVivovDatabase();
        myGames = co_await std::move(opening);
    } catch (const std::exception& e) {
        failure = errorDescription(e);
    }
    if (!app) co_return Result{};
    if (!myGames) {
        VLOG_ERROR(Cat::Database, QStringLiteral("getOrCreateDiVivovDatabase failed: ") + failure);
        co_return Result{alert(Style::critical, QStringLiteral("DiVivov Unavailable"), failure), {}};
    }

    DatabaseService& service = DatabaseService::shared();
    auto priming = service.primeFingerprintSet(*myGames);
    const bool primed = co_await std::move(priming);
    if (!app) co_return Result{};

    Counts counts;
    const int64_t firstFingerprint = Fingerprinter::fingerprint(games.front());
    if (!primed || myGames->notLoaded) {
        // Without all of My Games' stored games in memory neither the duplicate check nor a save
        // could be trusted (a save would write the pasted games over the file): nothing is added.
        VLOG_ERROR(Cat::Database, QStringLiteral("Paste PGN: DiVivov's games could not be read; nothing was added to ") + myGames->filePath);
        counts.failed = static_cast<int>(games.size());
    } else {
        for (const ChessGame& game : games) {
            try {
                const auto saved = service.saveGameIfNew(game, *myGames, Fingerprinter::fingerprint(game));
                ++(saved.inserted ? counts.added : counts.skipped);
            } catch (const std::exception& e) {
                VLOG_ERROR(Cat::Database, QStringLiteral("Paste PGN: a game could not be saved: ") + errorDescription(e));
                ++counts.failed;
            }
        }
        tracker.markDatabaseAsModified(*myGames);
        app->rememberDatabase(*myGames);
        app->setWorkingDatabase(*myGames);
        if (counts.added > 0) {
            for (const ChessGame& stored : service.snapshotGames(*myGames)) {
                const int64_t fingerprint = Fingerprinter::fingerprint(stored);
                if (fingerprint != firstFingerprint) continue;
                app->load(stored);
                app->setLastOpenedGame(*myGames, fingerprint);
                break;
            }
        }
    }
    VLOG_INFO(Cat::Database, QStringLiteral("Paste PGN: added=%1 skipped=%2 failed=%3").arg(counts.added).arg(counts.skipped).arg(counts.failed));
    const bool allSaved = counts.failed == 0;
    co_return Result{alert(allSaved ? Style::informational : Style::warning,
                           allSaved ? QStringLiteral("Added to DiVivov") : QStringLiteral("Not All Games Were Added to DiVivov"),
                           summaryText(counts)),
                     counts};
}

} // namespace velmora::MyGamesPaste
