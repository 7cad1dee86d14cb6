#include "browser/BatchJobs.h"

#include <QTimer>

#include "appstate/AppState.h"
#include "platform/Log.h"

namespace velmora {

QString title(BatchJobKind kind)
{
    switch (kind) {
    case BatchJobKind::featureAnalysis: return QStringLiteral("Batch feature analysis");
    case BatchJobKind::repertoireAnalysis: return QStringLiteral("Batch repertoire analysis");
    case BatchJobKind::puzzleExport: return QStringLiteral("Batch puzzle export");
    }
    return {};
}

BatchJob::BatchJob(BatchJobKind kind, AppState& appState, QObject* parent)
    : QObject(parent), kind_(kind), appState_(&appState)
{
}

bool BatchJob::cancelled() const
{
    if (cancelRequested || !appState_) return true;
    switch (kind_) {
    case BatchJobKind::featureAnalysis: return appState_->batchFeatureAnalysisCancelRequested();
    case BatchJobKind::repertoireAnalysis: return appState_->batchRepertoireAnalysisCancelRequested();
    case BatchJobKind::puzzleExport: return appState_->batchAnalysisPuzzleExportCancelRequested();
    }
    return true;
}

void BatchJob::write(int index, int total, int skipped, int status, const std::optional<QString>& error)
{
    if (!appState_) return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto fill = [&](auto record) {
        record.currentGameIndex = index;
        record.totalGames = total;
        record.gamesSkipped = skipped;
        record.status = BatchJobStatus(status);
        record.error = error;
        record.lastUpdated = now;
        if (!record.startedAt.isValid()) record.startedAt = now;
        return record;
    };
    switch (kind_) {
    case BatchJobKind::featureAnalysis:
        appState_->setBatchFeatureAnalysisProgress(fill(appState_->batchFeatureAnalysisProgress().value_or(BatchFeatureAnalysisProgress{})));
        break;
    case BatchJobKind::repertoireAnalysis:
        appState_->setBatchRepertoireAnalysisProgress(
            fill(appState_->batchRepertoireAnalysisProgress().value_or(BatchRepertoireAnalysisProgress{})));
        break;
    case BatchJobKind::puzzleExport:
        appState_->setBatchAnalysisPuzzleExportProgress(
            fill(appState_->batchAnalysisPuzzleExportProgress().value_or(BatchAnalysisPuzzleExportProgress{})));
        break;
    }
}

void BatchJob::run(BatchJobOptions options, int gameCount, std::function<void(const BatchJobProgress&)> onProgress,
                   std::function<void()> done)
{
    options_ = options;
    onProgress_ = std::move(onProgress);
    done_ = std::move(done);
    cancelRequested = false;
    if (!appState_) return;
    if (kind_ == BatchJobKind::featureAnalysis) {
        appState_->setBatchFeatureAnalysisCancelRequested(false);
        if (!appState_->workingDatabase()) {
            VLOG_DEBUG(Log::Category::Service, options.scope == BatchScope::currentFilter
                                                   ? "[BATCH FEATURES] No working database for current filter"
                                                   : "[BATCH FEATURES] No working database");
            if (done_) done_();
            return;
        }
    } else if (kind_ == BatchJobKind::repertoireAnalysis) {
        appState_->setBatchRepertoireAnalysisCancelRequested(false);
    }
    total_ = gameCount;
    index_ = 0;
    running_ = true;
    write(0, total_, 0, int(BatchJobStatus::running), std::nullopt);
    QTimer::singleShot(0, this, &BatchJob::step);
}

void BatchJob::step()
{
    if (!running_) return;
    const bool stop = cancelled();
    if (stop || index_ >= total_) {
        running_ = false;
        if (stop)
            write(index_, total_, index_, int(BatchJobStatus::cancelled), std::nullopt);
        else
            write(index_, total_, index_, int(BatchJobStatus::failed),
                  title(kind_) + QStringLiteral(" is not available yet; the games were not analysed."));
        if (done_) done_();
        return;
    }
    ++index_;
    write(index_ - 1, total_, index_, int(BatchJobStatus::running), std::nullopt);
    if (onProgress_) onProgress_(BatchJobProgress{index_ - 1, total_, 0, index_, QStringLiteral("skipped")});
    QTimer::singleShot(0, this, &BatchJob::step);
}

}  // namespace velmora
