#include "platform/NotificationCenter.h"

#include <QMetaObject>
#include <QThread>

namespace velmora {

QStringList NotificationName::all() {
    return {QStringLiteral("pastePGNToDiVivov"), QStringLiteral("saveGameToDatabase"), QStringLiteral("positionRecognitionLoadSnapshot"), QStringLiteral("positionSetupDidCommit"), QStringLiteral("positionSetupDidCancel"), QStringLiteral("fullGameLoadedFromBinary"), QStringLiteral("planModeSelection"), QStringLiteral("planToggleImportantSquare"), QStringLiteral("planAddImportantSquaresByContacts"), QStringLiteral("openingTreeNavigateToRepertoireFlowFEN"), QStringLiteral("boardSetSquareHighlightColor"), QStringLiteral("boardClearSquareHighlight"), QStringLiteral("boardSetSquareIcon"), QStringLiteral("boardClearSquareIcon"), QStringLiteral("boardBeginMouseArrow"), QStringLiteral("boardCompleteMouseArrow"), QStringLiteral("boardCancelMouseArrow"), QStringLiteral("boardDeleteArrowsTouchingSquare"), QStringLiteral("beginPieceValueComparison"), QStringLiteral("beginPieceLocationComparison"), QStringLiteral("beginTacticalTension"), QStringLiteral("cancelPieceValueComparison"), QStringLiteral("cancelPieceLocationComparison"), QStringLiteral("cancelTacticalTension"), QStringLiteral("aiErrorAnnotationProgress"), QStringLiteral("aiErrorAnnotationCompleted"), QStringLiteral("aiErrorAnnotationCancelled"), QStringLiteral("aiErrorAnnotationFailed"), QStringLiteral("aiNarrationAnnotationProgress"), QStringLiteral("aiNarrationAnnotationCompleted"), QStringLiteral("aiNarrationAnnotationCancelled"), QStringLiteral("aiNarrationCommentsAdded"), QStringLiteral("gameLoaded"), QStringLiteral("gameUpdated"), QStringLiteral("chessGameChanged"), QStringLiteral("chessBoardFlipped"), QStringLiteral("aiAnalyzeBuildLog"), QStringLiteral("deleteDuplicateVariations"), QStringLiteral("chessDatabaseChanged"), QStringLiteral("chessEngineStatusChanged"), QStringLiteral("workspaceTogglePane"), QStringLiteral("workspaceShowPane"), QStringLiteral("workspaceHidePane"), QStringLiteral("workspaceResetLayout"), QStringLiteral("workspaceSaveLayout"), QStringLiteral("workspaceLoadLayout"), QStringLiteral("workspaceCaptureLayoutFractions"), QStringLiteral("workspacePaneDragBegan"), QStringLiteral("workspaceDetachActivePane"), QStringLiteral("browserNavigateToBookmark"), QStringLiteral("newDatabase"), QStringLiteral("newDatabaseCreated"), QStringLiteral("gameDeleted"), QStringLiteral("databaseClosed"), QStringLiteral("requestCurrentPosition"), QStringLiteral("currentPositionResponse"), QStringLiteral("openingTreeOpenOTB"), QStringLiteral("aiDescribePositionRequest"), QStringLiteral("aiDescribePositionPerform"), QStringLiteral("aiRunSkillRequest"), QStringLiteral("aiRunSkillPerform"), QStringLiteral("aiShowSetupGuide"), QStringLiteral("aiShareBrowserPagePerform"), QStringLiteral("videoOpen"), QStringLiteral("boardVideoExportRequest"), QStringLiteral("boardVideoStartAppWindowRecording"), QStringLiteral("videoMomentsChanged"), QStringLiteral("pgnTranslateProgress"), QStringLiteral("pgnTranslateCompleted"), QStringLiteral("pgnTranslateCancelled"), QStringLiteral("aiIdeasAnnotateProgress"), QStringLiteral("aiIdeasAnnotateCompleted"), QStringLiteral("aiIdeasAnnotateCancelled"), QStringLiteral("playbackRecordEvent"), QStringLiteral("openingTreeImportTwicSplitStats"), QStringLiteral("openingTreeImportTwicOpponentMoves"), QStringLiteral("openingTreeSaveRequest"), QStringLiteral("openingTreeSaveCompleted"), QStringLiteral("splitTreeStatsManifestUpdated")};
}

NotificationCenter::NotificationCenter(QObject* parent) : QObject(parent) {}

NotificationCenter& NotificationCenter::defaultCenter() {
    static auto* center = new NotificationCenter;
    return *center;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(const QString& name, QObject* context, Handler handler) {
    std::lock_guard lock(mutex_);
    const ObserverId id = next_++;
    entries_.push_back(Entry{id, name, QPointer<QObject>(context), context != nullptr, std::move(handler)});
    return id;
}

void NotificationCenter::removeObserver(ObserverId id) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

void NotificationCenter::removeObservers(QObject* context) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [context](const Entry& e) { return e.hasContext && e.context == context; });
}

void NotificationCenter::post(const QString& name, const QVariant& object, const QVariantMap& userInfo) {
    post(Notification{name, object, userInfo});
}

void NotificationCenter::post(const Notification& notification) {
    // Copy the matching observers first: a handler may add or remove observers.
    std::vector<Entry> targets;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(entries_, [](const Entry& e) { return e.hasContext && e.context.isNull(); });
        for (const Entry& e : entries_)
            if (e.name.isEmpty() || e.name == notification.name) targets.push_back(e);
    }
    for (const Entry& e : targets) {
        {
            // Skip observers removed by an earlier handler of this same post.
            std::lock_guard lock(mutex_);
            const bool stillThere = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& x) { return x.id == e.id; });
            if (!stillThere) continue;
        }
        if (e.hasContext) {
            QObject* context = e.context.data();
            if (!context) continue;
            if (context->thread() != QThread::currentThread()) {
                QMetaObject::invokeMethod(context, [handler = e.handler, notification] { handler(notification); },
                                          Qt::QueuedConnection);
                continue;
            }
        }
        e.handler(notification);
    }
    emit posted(notification);
}

} // namespace velmora
