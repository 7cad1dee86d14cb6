// Searching the working (else the active) database for the position on the board: the scan runs
// off the GUI thread with a request id, a newer search cancels an older one, failures are said as
// failures, and the first match opens on the board.
#include <QFileInfo>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include "appstate/AppStateInternal.h"
#include "appstate/PositionSearch.h"
#include "database/DatabaseService.h"
#include "dbformat/BinaryDatabaseError.h"
#include "game/GameViewModel.h"
#include "platform/NotificationCenter.h"

namespace velmora {
namespace {

struct ScanResult {
    std::vector<AppState::PositionSearchResult> matches;
    AppState::PositionSearchOutcome outcome;
    bool cancelled = false;
};

// Matches of one scan and what the index says about where reading stopped.
void takeScan(ScanResult& out, const PositionSearchIndex& index, const PositionSearchIndex::Result& scan, std::int64_t limit) {
    out.cancelled = scan.cancelled;
    out.outcome.gamesSearched = scan.gamesSearched;
    out.outcome.reachedMatchLimit = scan.matches.size() == AppState::kPositionSearchMaxMatches;
    // Reading stopped at an unreadable game the scan would otherwise have reached.
    if (index.failedAt() && !out.outcome.reachedMatchLimit && *index.failedAt() < limit) {
        out.outcome.stoppedAtGame = index.failedAt();
        out.outcome.error = QString::fromStdString(index.failure());
    }
}

ScanResult scanBinary(const QString& path, const ChessBoard& target, std::int64_t stubLimit, std::stop_token stop) {
    ScanResult out;
    const std::filesystem::path file(path.toStdString());
    try {
        const auto index = PositionSearchCache::binaryIndex(file, stubLimit, stop);
        out.outcome.totalGames = index->sourceGameCount();
        const std::int64_t limit = std::min(stubLimit, index->sourceGameCount());
        out.outcome.capped = limit < index->sourceGameCount();
        const auto scan = index->search(target, limit, AppState::kPositionSearchMaxMatches, stop);
        takeScan(out, *index, scan, limit);
        out.matches.resize(scan.matches.size());
        // The matched games (at most the match limit) are read whole again.
        for (std::size_t i = 0; i < scan.matches.size(); ++i) {
            if (stop.stop_requested()) {
                out.cancelled = true;
                return out;
            }
            out.matches[i].game = index->loadBinaryGame(file, scan.matches[i].gameIndex);
            out.matches[i].ply = scan.matches[i].ply;
        }
    } catch (const CancellationError&) {
        out.cancelled = true;
    } catch (const std::exception& e) {
        out.matches.clear();
        out.outcome.error = QString::fromUtf8(e.what());
    }
    return out;
}

ScanResult scanGames(const std::vector<ChessGame>& games, const ChessBoard& target, std::stop_token stop) {
    ScanResult out;
    out.outcome.totalGames = std::int64_t(games.size());
    try {
        const auto index = PositionSearchIndex::fromGames(games, stop);
        const auto scan = index->search(target, index->gamesIndexed(), AppState::kPositionSearchMaxMatches, stop);
        takeScan(out, *index, scan, index->gamesIndexed());
        for (const PositionMatch& m : scan.matches) out.matches.push_back({games[std::size_t(m.gameIndex)], m.ply});
    } catch (const CancellationError&) {
        out.cancelled = true;
    }
    return out;
}

QString count(std::int64_t n) { return QLocale(QLocale::English).toString(qlonglong(n)); }

}  // namespace

QString AppState::PositionSearchOutcome::summary() const {
    if (error && !stoppedAtGame) return QStringLiteral("The database (%1) could not be searched: %2").arg(databaseName, *error);
    QString text = QStringLiteral("%1 of %2 games searched in %3; %4 %5")
                       .arg(count(gamesSearched), count(totalGames), databaseName, count(qlonglong(matchCount)),
                            matchCount == 1 ? QStringLiteral("match") : QStringLiteral("matches"));
    if (reachedMatchLimit) text += QStringLiteral(" (the most one search collects)");
    if (capped) text += QStringLiteral("; binary databases are searched up to their game limit");
    if (stoppedAtGame)
        text += QStringLiteral("; reading stopped at game %1: %2").arg(count(*stoppedAtGame + 1), error.value_or(QString()));
    return text + QLatin1Char('.');
}

AppStateAlertAnswer AppState::presentAlert(const AppStateAlert& alert) {
    if (deps_.services.presentAlert) return deps_.services.presentAlert(alert);
    VLOG_INFO(Log::Category::App, QStringLiteral("[AppState] Alert with no window to show it: ") + alert.message +
                                      QStringLiteral(" - ") + alert.informativeText);
    return {};
}

void AppState::cancelPositionSearch() {
    if (positionSearchStop_) positionSearchStop_->request_stop();
    positionSearchStop_.reset();
    ++positionSearchRequest_;
    emit propertyChanged(QStringLiteral("isPositionSearchRunning"));
}

QCoro::Task<void> AppState::findPositionSearch() {
    QPointer<AppState> self(this);
    const std::optional<ChessDatabase> chosen = workingDatabase_ ? workingDatabase_ : activeDatabase_;
    if (!chosen) {
        presentAlert({AppStateAlert::Style::informational, QStringLiteral("No database selected"),
                      QStringLiteral("Open or select a database to search."), {}, std::nullopt});
        co_return;
    }
    const ChessDatabase database = *chosen;
    const ChessBoard target = gameViewModel().board().copy();
    VLOG_DEBUG(Log::Category::Database, QStringLiteral("[FindPosition] Searching DB=") + database.name +
                                            QStringLiteral(" for FEN: ") + QString::fromStdString(target.positionKey()));

    // A newer search takes over: the older one stops and its result is dropped.
    if (positionSearchStop_) positionSearchStop_->request_stop();
    const std::uint64_t request = ++positionSearchRequest_;
    auto stop = std::make_shared<std::stop_source>();
    positionSearchStop_ = stop;
    emit propertyChanged(QStringLiteral("isPositionSearchRunning"));

    ScanResult result;
    if (QFileInfo(database.filePath).suffix().toLower() == QLatin1String("vmrdb")) {
        const std::optional<qint64> stored = store_->optInteger(QStringLiteral("db_binaryInitialStubLimit"));
        const std::int64_t limit = stored.value_or(0) < 1 ? kDefaultBinarySearchLimit : *stored;
        const QString path = database.filePath;
        const std::stop_token token = stop->get_token();
        QFuture<ScanResult> scan = QtConcurrent::run([path, target, limit, token] { return scanBinary(path, target, limit, token); });
        result = co_await scan;
    } else {
        std::vector<ChessGame> games;
        std::optional<QString> loadError;
        try {
            auto load = deps_.databaseService->loadGames(database);
            games = co_await std::move(load);
        } catch (const std::exception& e) {
            loadError = QString::fromUtf8(e.what());
        }
        if (!self || request != positionSearchRequest_) co_return;
        if (loadError) {
            result.outcome.error = loadError;
        } else {
            const std::stop_token token = stop->get_token();
            auto shared = std::make_shared<const std::vector<ChessGame>>(std::move(games));
            QFuture<ScanResult> scan =
                QtConcurrent::run([shared, target, token] { return scanGames(*shared, target, token); });
            result = co_await scan;
        }
    }
    if (!self || request != positionSearchRequest_ || result.cancelled) co_return;
    positionSearchStop_.reset();
    emit propertyChanged(QStringLiteral("isPositionSearchRunning"));

    result.outcome.databaseName = database.name;
    result.outcome.matchCount = result.matches.size();
    const PositionSearchOutcome outcome = result.outcome;
    positionSearchOutcome_ = outcome;
    emit propertyChanged(QStringLiteral("positionSearchOutcome"));
    positionSearchMatches_ = std::move(result.matches);
    emit propertyChanged(QStringLiteral("positionSearchMatches"));
    VLOG_DEBUG(Log::Category::Database, QStringLiteral("[FindPosition] ") + outcome.summary());

    if (!positionSearchMatches_.empty()) {
        positionSearchIndex_ = 0;
        emit propertyChanged(QStringLiteral("positionSearchIndex"));
        showCurrentPositionSearchMatch(database);
        if (outcome.stoppedAtGame)
            presentAlert({AppStateAlert::Style::warning, QStringLiteral("Position search stopped early"),
                          QStringLiteral("Reading the database (%1) stopped at game %2: %3. The %4 games found before it "
                                         "contain the current position; the first is shown.")
                              .arg(database.name, count(*outcome.stoppedAtGame + 1), outcome.error.value_or(QString()),
                                   count(qlonglong(outcome.matchCount))),
                          {}, std::nullopt});
        co_return;
    }
    positionSearchIndex_ = -1;
    emit propertyChanged(QStringLiteral("positionSearchIndex"));
    if (outcome.error) {
        VLOG_ERROR(Log::Category::Database, QStringLiteral("[FindPosition] Search of ") + database.name +
                                                QStringLiteral(" failed: ") + *outcome.error);
        const QString text =
            outcome.stoppedAtGame && *outcome.stoppedAtGame > 0
                ? QStringLiteral("Reading the database (%1) stopped at game %2: %3. None of the %4 games before it contains "
                                 "the current position.")
                      .arg(database.name, count(*outcome.stoppedAtGame + 1), *outcome.error, count(*outcome.stoppedAtGame))
                : QStringLiteral("The database (%1) could not be read: %2").arg(database.name, *outcome.error);
        presentAlert({AppStateAlert::Style::warning, QStringLiteral("Position search failed"), text, {}, std::nullopt});
        co_return;
    }
    QString text = QStringLiteral("The active database (") + database.name +
                   QStringLiteral(") has no games containing the current position.");
    if (outcome.capped)
        text = QStringLiteral("Only the first %1 of the %2 games of the active database (%3) were searched, the limit for "
                              "binary databases; none of them contains the current position.")
                   .arg(count(outcome.gamesSearched), count(outcome.totalGames), database.name);
    presentAlert({AppStateAlert::Style::informational, QStringLiteral("No matching position found"), text, {}, std::nullopt});
}

void AppState::showCurrentPositionSearchMatch(const ChessDatabase& database) {
    const int i = positionSearchIndex_;
    if (i < 0 || std::size_t(i) >= positionSearchMatches_.size()) return;
    const PositionSearchResult match = positionSearchMatches_[std::size_t(i)];
    setActiveDatabase(database);
    setActiveGame(match.game);
    setActiveGameCurrentPly(match.ply);
    VLOG_DEBUG(Log::Category::Database, QStringLiteral("[FindPosition] Loading match #%1/%2: ply=%3 in game ")
                                            .arg(i + 1)
                                            .arg(positionSearchMatches_.size())
                                            .arg(match.ply) +
                                            QString::fromStdString(match.game.white) + QStringLiteral(" vs ") +
                                            QString::fromStdString(match.game.black));
    postGameLoaded(match.game, match.ply);
    postShowPane(QStringLiteral("pgn"));
}

}  // namespace velmora
