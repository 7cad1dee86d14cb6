#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace velmora {

// Application-wide in-process notification names; each name's text is its identifier.
namespace NotificationName {
inline constexpr char pastePGNToDiVivov[] = "pastePGNToDiVivov";
inline constexpr char saveGameToDatabase[] = "saveGameToDatabase";
inline constexpr char positionRecognitionLoadSnapshot[] = "positionRecognitionLoadSnapshot";
inline constexpr char positionSetupDidCommit[] = "positionSetupDidCommit";
inline constexpr char positionSetupDidCancel[] = "positionSetupDidCancel";
inline constexpr char fullGameLoadedFromBinary[] = "fullGameLoadedFromBinary";
inline constexpr char planModeSelection[] = "planModeSelection";
inline constexpr char planToggleImportantSquare[] = "planToggleImportantSquare";
inline constexpr char planAddImportantSquaresByContacts[] = "planAddImportantSquaresByContacts";
inline constexpr char openingTreeNavigateToRepertoireFlowFEN[] = "openingTreeNavigateToRepertoireFlowFEN";
inline constexpr char boardSetSquareHighlightColor[] = "boardSetSquareHighlightColor";
inline constexpr char boardClearSquareHighlight[] = "boardClearSquareHighlight";
inline constexpr char boardSetSquareIcon[] = "boardSetSquareIcon";
inline constexpr char boardClearSquareIcon[] = "boardClearSquareIcon";
inline constexpr char boardBeginMouseArrow[] = "boardBeginMouseArrow";
inline constexpr char boardCompleteMouseArrow[] = "boardCompleteMouseArrow";
inline constexpr char boardCancelMouseArrow[] = "boardCancelMouseArrow";
inline constexpr char boardDeleteArrowsTouchingSquare[] = "boardDeleteArrowsTouchingSquare";
inline constexpr char beginPieceValueComparison[] = "beginPieceValueComparison";
inline constexpr char beginPieceLocationComparison[] = "beginPieceLocationComparison";
inline constexpr char beginTacticalTension[] = "beginTacticalTension";
inline constexpr char cancelPieceValueComparison[] = "cancelPieceValueComparison";
inline constexpr char cancelPieceLocationComparison[] = "cancelPieceLocationComparison";
inline constexpr char cancelTacticalTension[] = "cancelTacticalTension";

// AI error annotation
inline constexpr char aiErrorAnnotationProgress[] = "aiErrorAnnotationProgress";
inline constexpr char aiErrorAnnotationCompleted[] = "aiErrorAnnotationCompleted";
inline constexpr char aiErrorAnnotationCancelled[] = "aiErrorAnnotationCancelled";
inline constexpr char aiErrorAnnotationFailed[] = "aiErrorAnnotationFailed";

// AI narration
inline constexpr char aiNarrationAnnotationProgress[] = "aiNarrationAnnotationProgress";
inline constexpr char aiNarrationAnnotationCompleted[] = "aiNarrationAnnotationCompleted";
inline constexpr char aiNarrationAnnotationCancelled[] = "aiNarrationAnnotationCancelled";
inline constexpr char aiNarrationCommentsAdded[] = "aiNarrationCommentsAdded";

// Game and board
inline constexpr char gameLoaded[] = "gameLoaded";
inline constexpr char gameUpdated[] = "gameUpdated";
inline constexpr char chessGameChanged[] = "chessGameChanged";
inline constexpr char chessBoardFlipped[] = "chessBoardFlipped";
inline constexpr char aiAnalyzeBuildLog[] = "aiAnalyzeBuildLog";
inline constexpr char deleteDuplicateVariations[] = "deleteDuplicateVariations";

// Database and engine
inline constexpr char chessDatabaseChanged[] = "chessDatabaseChanged";
inline constexpr char chessEngineStatusChanged[] = "chessEngineStatusChanged";

// Workspace
inline constexpr char workspaceTogglePane[] = "workspaceTogglePane";
inline constexpr char workspaceShowPane[] = "workspaceShowPane";
inline constexpr char workspaceHidePane[] = "workspaceHidePane";
inline constexpr char workspaceResetLayout[] = "workspaceResetLayout";
inline constexpr char workspaceSaveLayout[] = "workspaceSaveLayout";
inline constexpr char workspaceLoadLayout[] = "workspaceLoadLayout";
inline constexpr char workspaceCaptureLayoutFractions[] = "workspaceCaptureLayoutFractions";
inline constexpr char workspacePaneDragBegan[] = "workspacePaneDragBegan";
inline constexpr char workspaceDetachActivePane[] = "workspaceDetachActivePane";

// Browser
inline constexpr char browserNavigateToBookmark[] = "browserNavigateToBookmark";

// Databases and games
inline constexpr char newDatabase[] = "newDatabase";
inline constexpr char newDatabaseCreated[] = "newDatabaseCreated";
inline constexpr char gameDeleted[] = "gameDeleted";
inline constexpr char databaseClosed[] = "databaseClosed";

// Position exchange
inline constexpr char requestCurrentPosition[] = "requestCurrentPosition";
inline constexpr char currentPositionResponse[] = "currentPositionResponse";

// Opening tree
inline constexpr char openingTreeOpenOTB[] = "openingTreeOpenOTB";

// AI actions
inline constexpr char aiDescribePositionRequest[] = "aiDescribePositionRequest";
inline constexpr char aiDescribePositionPerform[] = "aiDescribePositionPerform";
inline constexpr char aiRunSkillRequest[] = "aiRunSkillRequest";
inline constexpr char aiRunSkillPerform[] = "aiRunSkillPerform";
inline constexpr char aiShowSetupGuide[] = "aiShowSetupGuide";
inline constexpr char aiShareBrowserPagePerform[] = "aiShareBrowserPagePerform";

// Video
inline constexpr char videoOpen[] = "videoOpen";
inline constexpr char boardVideoExportRequest[] = "boardVideoExportRequest";
inline constexpr char boardVideoStartAppWindowRecording[] = "boardVideoStartAppWindowRecording";
inline constexpr char videoMomentsChanged[] = "videoMomentsChanged";

// PGN translation
inline constexpr char pgnTranslateProgress[] = "pgnTranslateProgress";
inline constexpr char pgnTranslateCompleted[] = "pgnTranslateCompleted";
inline constexpr char pgnTranslateCancelled[] = "pgnTranslateCancelled";

// AI ideas annotation
inline constexpr char aiIdeasAnnotateProgress[] = "aiIdeasAnnotateProgress";
inline constexpr char aiIdeasAnnotateCompleted[] = "aiIdeasAnnotateCompleted";
inline constexpr char aiIdeasAnnotateCancelled[] = "aiIdeasAnnotateCancelled";

// Playback recording
inline constexpr char playbackRecordEvent[] = "playbackRecordEvent";

// Opening tree and split trees
inline constexpr char openingTreeImportTwicSplitStats[] = "openingTreeImportTwicSplitStats";
inline constexpr char openingTreeImportTwicOpponentMoves[] = "openingTreeImportTwicOpponentMoves";
inline constexpr char openingTreeSaveRequest[] = "openingTreeSaveRequest";
inline constexpr char openingTreeSaveCompleted[] = "openingTreeSaveCompleted";
inline constexpr char splitTreeStatsManifestUpdated[] = "splitTreeStatsManifestUpdated";

// Every name above, in declaration order.
QStringList all();
} // namespace NotificationName

struct Notification {
    QString name;
    QVariant object;
    QVariantMap userInfo;
};

// Named in-process notifications. Observers run synchronously on the posting thread, or queued on
// their context's thread when that is another thread. An observer whose context is destroyed is
// dropped.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using ObserverId = std::uint64_t;
    using Handler = std::function<void(const Notification&)>;

    explicit NotificationCenter(QObject* parent = nullptr);

    static NotificationCenter& defaultCenter();

    // An empty name observes every notification. A null context means "until removed".
    ObserverId addObserver(const QString& name, QObject* context, Handler handler);
    void removeObserver(ObserverId id);
    // Removes every observer registered with this context.
    void removeObservers(QObject* context);

    void post(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {});
    void post(const Notification& notification);

signals:
    // Every posted notification, after the observers ran (for tests and diagnostics).
    void posted(const velmora::Notification& notification);

private:
    struct Entry {
        ObserverId id;
        QString name;
        QPointer<QObject> context;
        bool hasContext;
        Handler handler;
    };
    std::mutex mutex_;
    ObserverId next_ = 1;
    std::vector<Entry> entries_;
};

} // namespace velmora

Q_DECLARE_METATYPE(velmora::Notification)
