#pragma once
// Turns parsed PGN games into game records, and imports PGN files game by game into a database
// in the background, reporting through a stream of events.
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#ifndef Q_MOC_RUN
#include <coroutine>
#include <qcoro/qcorotask.h>
#endif

#include "chess/ChessGame.h"
#include "chess/Uuid.h"
#include "database/ChessDatabase.h"
#include "dbformat/Fingerprinter.h"
#include "pgn/ByteSource.h"
#include "pgn/PartialGame.h"

namespace velmora {

struct PGNImportOptions {
    bool skipComments;
    bool skipNAGs;
    int64_t bufferCapacityBytes;
    bool dedupEnabled;
    DedupStrategy dedupStrategy;
    bool dedupLogEnabled;
    bool cleanLegacyArtifacts;
};

namespace PGNImportEvent {
struct Started {
    std::optional<int64_t> totalBytes;
};
struct GameParsed {
    int64_t index;
    std::map<std::string, std::string> headers;
};
struct GameSaved {
    int64_t index;
    int64_t id;
};
struct Progress {
    int64_t bytesRead;
    std::optional<int64_t> totalBytes;
    int64_t gamesParsed;
    int64_t gamesSaved;
};
struct Finished {
    int64_t gamesParsed;
    int64_t gamesSaved;
    int64_t gamesSkipped;
    double duration;
    bool cancelled;
    std::optional<QString> logFile;
};
struct Error {
    QString message;
};
}  // namespace PGNImportEvent

using PGNImportEventValue = std::variant<PGNImportEvent::Started, PGNImportEvent::GameParsed,
                                         PGNImportEvent::GameSaved, PGNImportEvent::Progress,
                                         PGNImportEvent::Finished, PGNImportEvent::Error>;

// Single-consumer, unbounded event stream; lives on the consumer's thread, fed from any thread.
class PGNImportEventStream : public QObject {
    Q_OBJECT
public:
    explicit PGNImportEventStream(QObject* parent = nullptr) : QObject(parent) {}

    // The next event; nothing after the last one was taken.
    QCoro::Task<std::optional<PGNImportEventValue>> next();
    std::optional<PGNImportEventValue> tryNext();
    bool isFinished() const { return finished_; }

    // Producer side: thread-safe, never blocks on the consumer.
    void send(PGNImportEventValue event);
    // The events in order, handed over at once.
    void send(std::vector<PGNImportEventValue> events);
    void finish();

signals:
    void eventAvailable();

private:
    struct Awaiter {
        PGNImportEventStream* stream;
        bool await_ready() const noexcept { return !stream->queue_.empty() || stream->finished_; }
        void await_suspend(std::coroutine_handle<> h) noexcept { stream->waiter_ = h; }
        void await_resume() const noexcept {}
    };
    void deliver(PGNImportEventValue event);
    void deliverFinish();
    void wake();

    std::deque<PGNImportEventValue> queue_;
    bool finished_ = false;
    std::coroutine_handle<> waiter_;
};

// The caller's end of one import run. Only cancel() stops the run; dropping the handle or no
// longer reading the events does not.
class PGNImportHandle {
public:
    PGNImportHandle(std::shared_ptr<PGNImportEventStream> events, std::function<void()> cancel);
    ~PGNImportHandle() = default;
    PGNImportHandle(const PGNImportHandle&) = delete;
    PGNImportHandle& operator=(const PGNImportHandle&) = delete;

    const Uuid id = Uuid::random();
    PGNImportEventStream& events() { return *events_; }
    void cancel() const { if (cancelClosure) cancelClosure(); }

    std::function<void()> cancelClosure;

private:
    friend class PGNImportService;
    std::shared_ptr<PGNImportEventStream> events_;
};

class PGNImportService {
public:
    // Nothing when the game lacks a White or a Black tag.
    static std::optional<ChessGame> makeChessGame(const PartialGame& game, bool cleanArtifacts);
    // The record text without legacy engine artifacts: the NAGs, comment tokens and standalone
    // dots that older exports left behind.
    static std::string cleanLegacyArtifacts(std::string text);
    // Every convertible game of a PGN text, in order; throws the first write, open or parse error.
    static std::vector<ChessGame> parseGames(const std::string& text);
    // Throws DatabaseError (invalidFile) for a binary database handed over as PGN: its extension
    // or its first bytes say so. PGN readers would take its bytes for text.
    static void refuseBinaryDatabase(const QString& path);

    // Starts an import of the file into the database (none: parse and count only). Call on a
    // thread with an event loop (the events are delivered there); the database service must live
    // on the GUI thread.
    std::unique_ptr<PGNImportHandle> importFile(const QString& path, const PGNImportOptions& options,
                                                const std::optional<ChessDatabase>& targetDatabase);
    // The same over an already opened byte source (memory, a pipe); `totalBytes` as reported.
    std::unique_ptr<PGNImportHandle> importSource(std::function<std::shared_ptr<ByteSource>()> openSource,
                                                  std::optional<int64_t> totalBytes, const PGNImportOptions& options,
                                                  const std::optional<ChessDatabase>& targetDatabase);

    // The skipped-games log line of one game.
    static QString skippedGameLogLine(const std::map<std::string, std::string>& headers);
    // "skipped-<UTC stamp with - for :>.log".
    static QString skippedLogFileName(const QDateTime& when);
    // Documents/Velmora/ImportLogs.
    static QString importLogFolder();
};

}  // namespace velmora
