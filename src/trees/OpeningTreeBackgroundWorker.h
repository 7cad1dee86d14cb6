#pragma once
// Builds opening trees in the background, one build at a time: from the games of an open
// database, from a CTG book, and from a PGN file of any size. Long builds leave checkpoints that a
// later build of the same source resumes; a build stops at the next game or move when its cancel
// token is set.
//
// Each build returns a future that the caller awaits (co_await on the GUI thread, then
// buildResult() for the value or the build's error); progress
// callbacks run on the worker's thread, so callers hand them on to their own thread. The builds
// use every core for parsing and replaying games, and count the games strictly in source order.
#include <QException>
#include <QFuture>
#include <QString>
#include <QThreadPool>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "books/BookInterfaces.h"
#include "books/OTBCheckpoint.h"
#include "books/OTBModel.h"
#include "chess/ChessPosition.h"
#include "database/ChessDatabase.h"
#include "trees/MovesCacheService.h"
#include "trees/OpeningDatabaseFilterBridge.h"
#include "trees/OpeningTreeErrors.h"

namespace velmora {

struct OpeningTreePGNConversionProgress {
    enum class Phase { parsing, checkpointSaved, complete };
    int64_t bytesRead = 0;
    int64_t totalBytes = 1;
    int64_t gamesParsed = 0;
    Phase phase = Phase::parsing;
    std::optional<int64_t> checkpointGame;
    friend bool operator==(const OpeningTreePGNConversionProgress&, const OpeningTreePGNConversionProgress&) = default;
};

// The value of a finished build's future, or the build's own error rethrown (futures wrap errors
// that are not Qt exceptions).
template <class T>
T buildResult(const QFuture<T>& future) {
    try {
        return future.result();
    } catch (const QUnhandledException& e) {
        if (e.exception()) std::rethrow_exception(e.exception());
        throw;
    }
}

class OpeningTreeBackgroundWorker {
public:
    using Progress = std::function<void(int64_t current, int64_t total)>;
    using PGNProgress = std::function<void(const OpeningTreePGNConversionProgress&)>;
    using CancelToken = std::shared_ptr<OpeningTreeCancelToken>;

    struct Options {
        GameListSource games = databaseServiceGames();
        MovesCacheService* movesCache = nullptr;  // the shared cache when none
        // Where CTG books come from; no CTG reader is built in, so by default the book cannot open.
        OpeningBookFactory ctgBooks;
        // Threads for parsing and replay (0: every core).
        size_t threads = 0;
    };

    OpeningTreeBackgroundWorker();
    explicit OpeningTreeBackgroundWorker(Options options);
    ~OpeningTreeBackgroundWorker();
    OpeningTreeBackgroundWorker(const OpeningTreeBackgroundWorker&) = delete;
    OpeningTreeBackgroundWorker& operator=(const OpeningTreeBackgroundWorker&) = delete;

    // The tree of the database's games from a root position, up to `maxDepth` plies after it.
    // Fails with OpeningTreeError (cancelled; databaseUnavailable when the database has games on
    // record but none is loaded; conversionFailed for the forms not available yet).
    QFuture<OTBFileModel> buildOTBTree(ChessPosition from, ChessDatabase database, std::optional<FilterIdSet> filteredGameIds,
                                       int64_t maxDepth, CancelToken token, Progress progress, bool includeVariations,
                                       bool includeComments);
    // Breadth first through a CTG book from a start position, positions of plies 0 to maxDepth
    // expanded. Fails with CancellationError or the book's error.
    QFuture<OTBFileModel> convertCTGToOTB(std::filesystem::path input, std::optional<std::string> startFEN,
                                          int64_t maxDepth, CancelToken token, Progress progress);
    // A PGN file streamed into a tree, variations included; resumable through its checkpoint.
    QFuture<OTBFileModel> convertPGNToOTB(std::filesystem::path input, int64_t maxDepth, bool includeComments,
                                          CancelToken token, bool resumeFromCheckpoint, PGNProgress progress);

    // Checkpoint files: "checkpoint_<hash of the path>.json" in the data folder's Velmora/Checkpoints.
    static std::filesystem::path getCheckpointURL(const std::string& sourcePath);
    // Nothing when missing, unreadable (logged) or written for a file of another name.
    static std::optional<OTBCheckpoint> loadCheckpoint(const std::string& sourcePath);
    static void deleteCheckpoint(const std::string& sourcePath);

    // The same builds on the calling thread (the futures run these on the worker's thread).
    OTBFileModel runDatabaseBuild(const ChessPosition& from, const ChessDatabase& database,
                                  const std::optional<FilterIdSet>& filteredGameIds, int64_t maxDepth,
                                  const OpeningTreeCancelToken* token, const Progress& progress, bool includeVariations,
                                  bool includeComments);
    OTBFileModel runCTGConversion(const std::filesystem::path& input, const std::optional<std::string>& startFEN,
                                  int64_t maxDepth, const OpeningTreeCancelToken* token, const Progress& progress);
    OTBFileModel runPGNConversion(const std::filesystem::path& input, int64_t maxDepth, bool includeComments,
                                  const OpeningTreeCancelToken* token, bool resumeFromCheckpoint,
                                  const PGNProgress& progress);

private:
    size_t threads() const;
    MovesCacheService& movesCache() const;
    // Whether a checkpoint is due now: at least a second after the build's start or the last save,
    // and twenty times as long as the save is expected to take (the last save's time, grown with
    // the tree), so that saving a large tree never dominates a build and quick builds save none.
    void startCheckpointClock();
    bool checkpointDue(size_t nodes);
    // Builds, writes and frees the checkpoint; all three count as the save's time.
    void saveCheckpoint(const std::function<OTBCheckpoint()>& make, const std::string& sourcePath);

    Options options_;
    QThreadPool executor_;
    int64_t lastSaveEndMs_ = 0;
    int64_t lastSaveDurationMs_ = 0;
    size_t lastSaveNodes_ = 0;
};

}  // namespace velmora
