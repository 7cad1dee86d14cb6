#include "database/PGNImportService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

#include "annotations/PGNCommentEditor.h"
#include "chess/PGNDate.h"
#include "database/BinaryDatabaseAppend.h"
#include "database/DatabaseError.h"
#include "database/DatabaseService.h"
#include "database/PGNRecordReader.h"
#include "dbformat/BinaryDatabaseError.h"
#include "dbformat/BinaryDatabaseHeader.h"
#include "pgn/BufferedReader.h"
#include "pgn/ECOClassifier.h"
#include "pgn/PGNGameScan.h"
#include "pgn/PGNParser.h"
#include "pgn/VelmoraGameVisitor.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/VelmoraDirectory.h"

namespace velmora {

// ---- records from parsed games ---------------------------------------------------------------

namespace {

const std::string* tag(const PartialGame& game, const char* name)
{
    const auto it = game.headers.find(name);
    return it == game.headers.end() ? nullptr : &it->second;
}

std::optional<std::string> optionalTag(const PartialGame& game, const char* name)
{
    if (const std::string* v = tag(game, name)) return *v;
    return std::nullopt;
}

// A whole decimal integer with an optional sign; nothing for anything else.
std::optional<int64_t> wholeInteger(const std::string* text)
{
    if (!text || text->empty()) return std::nullopt;
    std::string_view s = *text;
    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return negative ? -value : value;
}

std::string escapeTagValue(const std::string& value)
{
    std::string out;
    out.reserve(value.size() + 2);
    for (char c : value) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

std::string joined(const std::vector<std::string>& tokens)
{
    std::string out;
    for (const auto& t : tokens) {
        if (!out.empty()) out.push_back(' ');
        out += t;
    }
    return out;
}

// The movetext as the comment editor splits it: after the first blank line, else all of it.
std::string_view movetextOf(std::string_view pgn)
{
    const size_t blank = pgn.find("\n\n");
    return blank == std::string_view::npos ? pgn : pgn.substr(blank + 2);
}

// Whether some token may consist of dots alone: only a "." that starts a token can begin one,
// and a token starts at the text's start or after a space, a bracket, a comment's end or any
// non-ASCII character (which may be a space of its own).
bool mayHoldStandaloneDots(std::string_view movetext)
{
    for (size_t i = movetext.find('.'); i != std::string_view::npos; i = movetext.find('.', i + 1)) {
        if (i == 0) return true;
        const auto before = static_cast<unsigned char>(movetext[i - 1]);
        if (before <= 0x20 || before >= 0x80 || before == '(' || before == ')' || before == '}' || before == ']')
            return true;
    }
    return false;
}

}  // namespace

std::string PGNImportService::cleanLegacyArtifacts(std::string text)
{
    static const std::set<long long> kNAGs{21, 22, 26, 27, 46, 47};
    static const std::vector<std::string> kTokens{"lc0-t4", "lc0", "sf-nnue", "stockfish",
                                                  "Zugzwang for White", "Zugzwang for Black", "Zugzwang"};
    // Each step rewrites the whole text but changes nothing without its trigger characters, which
    // most games lack; those games skip it.
    if (movetextOf(text).find('$') != std::string_view::npos) text = PGNCommentEditor::removeNAGs(text, kNAGs);
    if (movetextOf(text).find('{') != std::string_view::npos)
        text = PGNCommentEditor::removeCommentTokens(text, kTokens);
    if (mayHoldStandaloneDots(movetextOf(text))) text = PGNCommentEditor::removeStandaloneDots(text);
    return text;
}

std::optional<ChessGame> PGNImportService::makeChessGame(const PartialGame& game, bool cleanArtifacts)
{
    const std::string* white = tag(game, "White");
    const std::string* black = tag(game, "Black");
    if (!white || !black) return std::nullopt;

    ChessGame record;
    record.white = *white;
    record.black = *black;
    const std::string* resultTag = tag(game, "Result");
    const std::string resultText = resultTag ? *resultTag : std::string("*");
    record.result = parseGameResult(resultText).value_or(GameResult::ongoing);
    const std::string* dateTag = tag(game, "Date");
    const std::optional<Instant> date = dateTag ? parsePGNDate(*dateTag) : std::nullopt;
    record.date = date.value_or(instantNow());
    record.event = optionalTag(game, "Event");
    record.site = optionalTag(game, "Site");
    record.round = optionalTag(game, "Round");
    record.timeControl = optionalTag(game, "TimeControl");
    record.eco = optionalTag(game, "ECO");
    record.opening = optionalTag(game, "Opening");
    record.whiteElo = wholeInteger(tag(game, "WhiteElo"));
    record.blackElo = wholeInteger(tag(game, "BlackElo"));

    if ((!record.eco || record.eco->empty()) && !game.headers.count("FEN")) {
        const auto& moves = game.mainlineMoves.empty() ? game.sanMoves : game.mainlineMoves;
        if (auto opening = ECOClassifier::classify(moves)) {
            record.eco = opening->code;
            if (!record.opening || record.opening->empty()) record.opening = opening->name;
        }
    }

    std::string text;
    for (const auto& [name, value] : game.headers) {
        text += '[';
        text += name;
        text += " \"";
        text += escapeTagValue(value);
        text += "\"]\n";
    }
    text += '\n';
    if (!game.movetextTokens.empty())
        text += joined(game.movetextTokens);
    else if (!game.sanMoves.empty())
        text += joined(game.sanMoves);
    if (!resultText.empty() && !text.ends_with(resultText)) {
        if (!text.ends_with(' ')) text += ' ';
        text += resultText;
    }
    record.pgn = cleanArtifacts ? cleanLegacyArtifacts(std::move(text)) : std::move(text);

    int64_t plies = 0;
    if (auto pc = wholeInteger(tag(game, "PlyCount")); pc && *pc >= 1)
        plies = *pc;
    else if (!game.mainlineMoves.empty())
        plies = int64_t(game.mainlineMoves.size());
    else
        plies = int64_t(game.sanMoves.size());
    if (plies != 0) record.cachedPlyCount = plies;
    return record;
}

std::vector<ChessGame> PGNImportService::parseGames(const std::string& text)
{
    // Read from memory: the same parser over the same bytes, without a temporary file. A game
    // whose moves the reader dropped is left out (logged) rather than kept without them.
    PGNRecordOptions options;
    options.cleanArtifacts = true;
    options.keepDropped = false;
    options.bufferCapacity = 65536;
    options.progressEvery = 0;
    return readPGNRecords(MemoryByteSource::borrowing(text.data(), int64_t(text.size())), options).games;
}

void PGNImportService::refuseBinaryDatabase(const QString& path)
{
    bool binary = isBinaryDatabasePath(path);
    if (!binary) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray head = file.read(4);
            const uint32_t magic = BinaryDatabaseHeader::kMagic;
            binary = head.size() == 4 && uint8_t(head[0]) == uint8_t(magic) && uint8_t(head[1]) == uint8_t(magic >> 8) &&
                     uint8_t(head[2]) == uint8_t(magic >> 16) && uint8_t(head[3]) == uint8_t(magic >> 24);
        }
    }
    if (binary)
        throw DatabaseError(DatabaseError::Kind::invalidFile,
                            QFileInfo(path).fileName() +
                                QStringLiteral(" is a binary game database, not a PGN file. Open it as a database instead."));
}

// ---- event stream --------------------------------------------------------------------------

QCoro::Task<std::optional<PGNImportEventValue>> PGNImportEventStream::next()
{
    while (queue_.empty() && !finished_) co_await Awaiter{this};
    if (queue_.empty()) co_return std::nullopt;
    PGNImportEventValue event = std::move(queue_.front());
    queue_.pop_front();
    co_return event;
}

std::optional<PGNImportEventValue> PGNImportEventStream::tryNext()
{
    if (queue_.empty()) return std::nullopt;
    PGNImportEventValue event = std::move(queue_.front());
    queue_.pop_front();
    return event;
}

void PGNImportEventStream::send(PGNImportEventValue event)
{
    QMetaObject::invokeMethod(
        this, [this, event = std::move(event)]() mutable { deliver(std::move(event)); }, Qt::QueuedConnection);
}

void PGNImportEventStream::send(std::vector<PGNImportEventValue> events)
{
    if (events.empty()) return;
    QMetaObject::invokeMethod(
        this,
        [this, events = std::move(events)]() mutable {
            for (auto& event : events) deliver(std::move(event));
        },
        Qt::QueuedConnection);
}

void PGNImportEventStream::finish()
{
    QMetaObject::invokeMethod(this, [this] { deliverFinish(); }, Qt::QueuedConnection);
}

void PGNImportEventStream::deliver(PGNImportEventValue event)
{
    if (finished_) return;
    queue_.push_back(std::move(event));
    wake();
    emit eventAvailable();
}

void PGNImportEventStream::deliverFinish()
{
    if (finished_) return;
    finished_ = true;
    wake();
    emit eventAvailable();
}

void PGNImportEventStream::wake()
{
    if (!waiter_) return;
    auto h = std::exchange(waiter_, {});
    QMetaObject::invokeMethod(this, [h] { h.resume(); }, Qt::QueuedConnection);
}

PGNImportHandle::PGNImportHandle(std::shared_ptr<PGNImportEventStream> events, std::function<void()> cancel)
    : cancelClosure(std::move(cancel)), events_(std::move(events))
{
}

// ---- the import run ------------------------------------------------------------------------

namespace {

template <class T>
QCoro::Task<void> fulfil(QCoro::Task<T> task, std::shared_ptr<std::promise<T>> promise)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            promise->set_value();
        } else {
            promise->set_value(co_await std::move(task));
        }
    } catch (...) {
        promise->set_exception(std::current_exception());
    }
}

// Runs work on the database service's thread; its result arrives through the future.
template <class F>
auto postToServiceThread(F work) -> std::future<decltype(work())>
{
    using R = decltype(work());
    auto promise = std::make_shared<std::promise<R>>();
    auto future = promise->get_future();
    QMetaObject::invokeMethod(
        &DatabaseService::shared(),
        [promise, work = std::move(work)]() mutable {
            try {
                if constexpr (std::is_void_v<R>) {
                    work();
                    promise->set_value();
                } else {
                    promise->set_value(work());
                }
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        },
        Qt::QueuedConnection);
    return future;
}

template <class T>
T awaitOnServiceThread(std::function<QCoro::Task<T>()> start)
{
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    QMetaObject::invokeMethod(
        &DatabaseService::shared(), [promise, start = std::move(start)] { fulfil<T>(start(), promise); },
        Qt::QueuedConnection);
    return future.get();
}

std::string oneLine(const std::string& value)
{
    std::string out = value;
    for (char& c : out)
        if (c == '\n' || c == '\r') c = ' ';
    return out;
}

// One game on its way from the reader to the database: converted on a worker, saved and
// reported on the run's thread in file order.
struct ImportedGame {
    int64_t index = 0;  // 1-based ordinal in the file
    std::map<std::string, std::string> headers;
    std::unique_ptr<ChessGame> record;         // for a PGN database (small while it is unused)
    std::optional<EncodedBinaryGame> encoded;  // for a binary database: the record as the file keeps it
    int64_t fingerprint = 0;
    std::optional<std::string> skipReason;  // the reader refused the game (PartialGame::skipReason)
    int64_t end = 0;                        // file offset after the game
};

struct RunState {
    std::atomic<bool> cancelled{false};
    std::stop_source stop;
};

// Frees the run's spent games on a thread of its own. Their buffers come from the scan workers'
// malloc arenas, and freeing them on the run's thread made it wait for those arenas' locks
// while the workers allocated: the in-order commit, which every worker waits on, stalled.
class GameDisposer {
public:
    GameDisposer()
    {
        try {
            thread_ = std::thread([this] { loop(); });
        } catch (const std::system_error&) {
            // No thread to spare: the games are freed where they are spent.
        }
    }
    ~GameDisposer()
    {
        if (!thread_.joinable()) return;
        {
            std::lock_guard g(mutex_);
            closing_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    GameDisposer(const GameDisposer&) = delete;
    GameDisposer& operator=(const GameDisposer&) = delete;

    void dispose(std::vector<ImportedGame>&& games)
    {
        std::vector<ImportedGame> spent = std::move(games);
        if (!thread_.joinable()) return;
        {
            std::lock_guard g(mutex_);
            // Should it fall behind, the caller frees them itself, so that memory stays bounded.
            if (queue_.size() < kMaxQueued) {
                queue_.push_back(std::move(spent));
                spent.clear();
            }
        }
        wake_.notify_one();
    }

private:
    static constexpr size_t kMaxQueued = 64;

    void loop()
    {
        std::unique_lock g(mutex_);
        for (;;) {
            wake_.wait(g, [this] { return closing_ || !queue_.empty(); });
            if (queue_.empty()) return;
            std::deque<std::vector<ImportedGame>> taken;
            taken.swap(queue_);
            g.unlock();
            taken.clear();
            g.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::vector<ImportedGame>> queue_;
    bool closing_ = false;
    std::thread thread_;
};

}  // namespace

QString PGNImportService::skippedGameLogLine(const std::map<std::string, std::string>& headers)
{
    auto value = [&](const char* name, const char* fallback) {
        const auto it = headers.find(name);
        return oneLine(it == headers.end() ? std::string(fallback) : it->second);
    };
    return QString::fromStdString(value("White", "") + " vs " + value("Black", "") + " | " + value("Date", "") + " | " +
                                  value("Result", "*"));
}

QString PGNImportService::skippedLogFileName(const QDateTime& when)
{
    QString stamp = when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
    stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
    return QStringLiteral("skipped-") + stamp + QStringLiteral(".log");
}

QString PGNImportService::importLogFolder()
{
    const QString documents = AppFolders::documentsDirectory();
    if (documents.isEmpty()) return {};
    return QDir(documents).filePath(QStringLiteral("Velmora/ImportLogs"));
}

std::unique_ptr<PGNImportHandle> PGNImportService::importFile(const QString& path, const PGNImportOptions& options,
                                                              const std::optional<ChessDatabase>& targetDatabase)
{
    std::optional<int64_t> size;
    const QFileInfo info(path);
    if (info.exists() && info.isFile()) size = info.size();
    const std::string file = path.toStdString();
    return importSource(
        [path, file] {
            refuseBinaryDatabase(path);
            return std::make_shared<FileByteSource>(file);
        },
        size, options, targetDatabase);
}

namespace {

// One import run, on its own thread. The file is read on every core by the chunked scan: each
// game is converted, fingerprinted and (for a binary database) encoded on the scan's workers,
// then saved and reported here strictly in file order, in batches handed to the service thread.
// A PGN database keeps its games in memory as its service holds them; a binary database gets
// its new games streamed to a new version of its file, which replaces the old one at the end.
class ImportRun {
public:
    ImportRun(std::shared_ptr<PGNImportEventStream> events, std::shared_ptr<RunState> state,
              std::optional<int64_t> totalBytes, const PGNImportOptions& options, std::optional<ChessDatabase> target)
        : events_(std::move(events)), state_(std::move(state)), totalBytes_(totalBytes), options_(options),
          target_(std::move(target)), binary_(target_ && isBinaryDatabase(*target_))
    {
        clock_.start();
    }

    void run(const std::function<std::shared_ptr<ByteSource>()>& openSource)
    {
        events_->send(PGNImportEvent::Started{totalBytes_});
        std::shared_ptr<ByteSource> source;
        try {
            source = openSource();
        } catch (const std::exception& e) {
            return errorEnding(errorDescription(e));
        }
        if (options_.dedupEnabled && target_) {
            const ChessDatabase db = *target_;
            const DedupStrategy strategy = options_.dedupStrategy;
            const bool primed = awaitOnServiceThread<bool>(
                [db, strategy] { return DatabaseService::shared().primeFingerprintSet(db, strategy); });
            if (!primed && !state_->cancelled) {
                // Saving into a database whose stored games could not be read would hide them.
                return errorEnding(QStringLiteral("Could not read the games of the database ") + db.name +
                                   QStringLiteral(" to check for duplicates."));
            }
        }
        if (binary_ && !state_->cancelled && !openBinaryFile()) return;

        int64_t bytesRead = 0;
        try {
            if (!state_->cancelled) bytesRead = scan(std::move(source));
            pump(true);
        } catch (const std::exception& e) {
            const QString message = errorDescription(e);
            try {
                submit();
                pump(true);
            } catch (...) {
            }
            if (!closeBinaryFile()) return;
            return errorEnding(message);
        }
        if (!closeBinaryFile()) return;
        const bool cancelled = state_->cancelled;
        const double duration = elapsed();
        events_->send(PGNImportEvent::Progress{cancelled ? lastEnd_ : bytesRead, totalBytes_, parsed_, saved_});
        std::optional<QString> logFile;
        if (options_.dedupLogEnabled && skipped_ > 0) {
            const QString folder = PGNImportService::importLogFolder();
            if (!folder.isEmpty() && QDir().mkpath(folder)) {
                const QString path =
                    QDir(folder).filePath(PGNImportService::skippedLogFileName(QDateTime::currentDateTimeUtc()));
                QStringList lines;
                for (const auto& l : logLines_) lines << l;
                if (writeFileAtomically(path, lines.join(QLatin1Char('\n')).toUtf8())) logFile = path;
            }
        }
        events_->send(PGNImportEvent::Finished{parsed_, saved_, skipped_, duration, cancelled, logFile});
        events_->finish();
    }

private:
    using SaveResults = std::vector<std::optional<DatabaseService::SaveIfNewResult>>;
    struct Batch {
        std::vector<ImportedGame> games;
        std::future<SaveResults> saved;          // PGN database
        std::future<std::vector<bool>> claimed;  // binary database: which games are new
        bool ready() const
        {
            const auto now = std::chrono::seconds(0);
            if (saved.valid()) return saved.wait_for(now) == std::future_status::ready;
            if (claimed.valid()) return claimed.wait_for(now) == std::future_status::ready;
            return true;
        }
    };
    static constexpr size_t kMaxInFlight = 4;

    double elapsed() const { return double(clock_.nsecsElapsed()) / 1e9; }

    void errorEnding(const QString& message)
    {
        events_->send(PGNImportEvent::Error{message});
        events_->send(PGNImportEvent::Finished{parsed_, saved_, skipped_, elapsed(), false, std::nullopt});
        events_->finish();
    }

    // The games of the file, converted on the scan's workers and taken here in file order.
    int64_t scan(std::shared_ptr<ByteSource> source)
    {
        PGNScanOptions scanOptions;
        scanOptions.bufferCapacity = std::max<int64_t>(options_.bufferCapacityBytes, 1);
        const bool clean = options_.cleanLegacyArtifacts;
        const bool hasTarget = target_.has_value();
        const bool binary = binary_;
        // The fingerprint is the stored-record recipe on the converted game, so that a game already
        // held is recognised whatever the source of its record. A binary index keeps the default one,
        // and a save without de-duplication adds the default one to the set.
        const DedupStrategy strategy =
            binary || !options_.dedupEnabled ? DedupStrategy::default_ : options_.dedupStrategy;
        const bool skipComments = options_.skipComments, skipNAGs = options_.skipNAGs;
        auto convert = [clean, hasTarget, binary, strategy](PartialGame&& game, const PGNGameSpan& span) {
            ImportedGame out;
            out.end = span.end();
            if (hasTarget && !game.skipReason) {
                if (auto record = PGNImportService::makeChessGame(game, clean)) {
                    out.fingerprint = Fingerprinter::fingerprint(*record, strategy);
                    if (!binary) {
                        out.record = std::make_unique<ChessGame>(std::move(*record));
                    } else {
                        try {
                            out.encoded = EncodedBinaryGame::of(*record, out.fingerprint);
                        } catch (const std::exception& e) {
                            game.skipReason = std::string("Cannot be stored: ") + e.what();
                        }
                    }
                }
            }
            out.headers = std::move(game.headers);
            out.skipReason = std::move(game.skipReason);
            return out;
        };
        QElapsedTimer sinceFlush;
        sinceFlush.start();
        auto take = [&](std::vector<ImportedGame>& run) {
            for (auto& g : run) {
                if (state_->cancelled) return false;
                g.index = ++parsed_;
                pending_.push_back(std::move(g));
                // Saves go to the service thread in small batches, in file order.
                if (pending_.size() >= 256 || sinceFlush.elapsed() >= 50) {
                    submit();
                    pump(false);
                    sinceFlush.restart();
                }
            }
            return !state_->cancelled;
        };
        const PGNScanSummary summary = scanPGNGames<VelmoraGameVisitor>(
            std::move(source), scanOptions, [skipComments, skipNAGs] { return VelmoraGameVisitor(skipComments, skipNAGs); },
            convert, take, state_->stop.get_token());
        submit();
        return summary.bytesRead;
    }

    void submit()
    {
        if (pending_.empty()) return;
        Batch& b = inFlight_.emplace_back();
        b.games = std::move(pending_);
        pending_.clear();
        if (!target_) return;
        const ChessDatabase db = *target_;
        const bool dedup = options_.dedupEnabled;
        if (binary_) {
            std::vector<int64_t> fingerprints;
            for (const auto& g : b.games)
                if (g.encoded) fingerprints.push_back(g.fingerprint);
            b.claimed = postToServiceThread([fingerprints = std::move(fingerprints), db, dedup] {
                return DatabaseService::shared().claimImportFingerprints(db, fingerprints, dedup);
            });
            return;
        }
        std::vector<std::pair<std::optional<ChessGame>, int64_t>> work;
        work.reserve(b.games.size());
        for (auto& g : b.games) {
            work.emplace_back(g.record ? std::optional<ChessGame>(std::move(*g.record)) : std::nullopt, g.fingerprint);
            g.record.reset();
        }
        b.saved = postToServiceThread([work = std::move(work), db, dedup]() mutable {
            return DatabaseService::shared().saveImportedGames(std::move(work), db, dedup);
        });
    }

    // Reports the batches that are done, in order; waits while too many are queued, and for all
    // of them when `all`.
    void pump(bool all)
    {
        while (!inFlight_.empty()) {
            Batch& b = inFlight_.front();
            if (!all && inFlight_.size() <= kMaxInFlight && !b.ready()) break;
            finish(b);
            disposer_.dispose(std::move(b.games));
            inFlight_.pop_front();
        }
    }

    void finish(Batch& b)
    {
        SaveResults results(b.games.size());
        if (b.saved.valid()) results = b.saved.get();
        std::vector<bool> claimed;
        if (b.claimed.valid()) claimed = b.claimed.get();
        size_t nextClaim = 0;
        // One hand-over per batch: posting each event on its own costs the GUI thread more than
        // saving the game.
        std::vector<PGNImportEventValue> batchEvents;
        batchEvents.reserve(3 * b.games.size());
        for (size_t i = 0; i < b.games.size(); ++i) {
            ImportedGame& g = b.games[i];
            const int64_t index = g.index;
            bool hadRecord = false, inserted = false;
            int64_t id = 0;
            if (g.encoded) {
                hadRecord = true;
                inserted = claimed.at(nextClaim++);
                if (inserted) id = appendToFile(g);
            } else if (target_ && results[i]) {
                hadRecord = true;
                inserted = results[i]->inserted;
                id = results[i]->id;
            }
            if (hadRecord && inserted) {
                ++saved_;
            } else if (hadRecord) {
                ++skipped_;
                if (options_.dedupLogEnabled) logLines_.push_back(PGNImportService::skippedGameLogLine(g.headers));
            } else if (target_ && g.skipReason) {
                // Unreadable (over the size limits, or no game can start from its position).
                ++skipped_;
                if (options_.dedupLogEnabled)
                    logLines_.push_back(PGNImportService::skippedGameLogLine(g.headers) + QStringLiteral(" | ") +
                                        QString::fromStdString(*g.skipReason));
            }
            batchEvents.emplace_back(PGNImportEvent::GameParsed{index, std::move(g.headers)});
            if (hadRecord && inserted) batchEvents.emplace_back(PGNImportEvent::GameSaved{saved_, id});
            batchEvents.emplace_back(PGNImportEvent::Progress{g.end, totalBytes_, index, saved_});
            lastEnd_ = g.end;
        }
        events_->send(std::move(batchEvents));
    }

    // ---- binary databases: the games go to a new version of the file ------------------------------

    bool openBinaryFile()
    {
        const ChessDatabase db = *target_;
        binaryStart_ = postToServiceThread([db] { return DatabaseService::shared().beginBinaryImport(db); }).get();
        if (!binaryStart_.started) {
            errorEnding(QStringLiteral("Cannot import into ") + db.name +
                        QStringLiteral(" while it is being saved or imported into. Try again when that has finished."));
            return false;
        }
        try {
            file_.emplace(db.filePath.toStdString(), state_->stop.get_token());
        } catch (const CancellationError&) {
            endBinary(false);  // cancelled while the stored games were copied: nothing changes
        } catch (const std::exception& e) {
            endBinary(false);
            errorEnding(errorDescription(e));
            return false;
        }
        return true;
    }

    int64_t appendToFile(const ImportedGame& g)
    {
        try {
            const int64_t position = file_->count();
            file_->append(*g.encoded);
            claimedFingerprints_.push_back(g.fingerprint);
            if (binaryStart_.listLoaded)
                listed_.push_back({position, int64_t(int32_t(uint32_t(uint64_t(g.fingerprint)))), g.encoded->metadata});
            return DatabaseService::stableId(DatabaseService::stableBinaryStubId(binaryStart_.key, position));
        } catch (...) {
            writeFailed_ = true;
            throw;
        }
    }

    // Puts the new file in place (the games saved so far stay, also after a cancel or a read
    // error); false after an error ending, when it could not be written and nothing was saved.
    bool closeBinaryFile()
    {
        if (!binaryStart_.started) return true;
        if (!file_) {
            endBinary(false);
            return true;
        }
        QString failure;
        if (!writeFailed_) {
            try {
                file_->commit();
            } catch (const std::exception& e) {
                failure = errorDescription(e);
            }
        }
        file_.reset();
        if (writeFailed_ || !failure.isEmpty()) {
            endBinary(false);
            saved_ = 0;  // none of them reached the file
            errorEnding(failure.isEmpty() ? QStringLiteral("Could not write the database ") + target_->name : failure);
            return false;
        }
        endBinary(true);
        return true;
    }

    void endBinary(bool written)
    {
        const ChessDatabase db = *target_;
        postToServiceThread([db, written, claimed = std::move(claimedFingerprints_), listed = std::move(listed_)]() mutable {
            DatabaseService::shared().endBinaryImport(db, written, claimed, std::move(listed));
        }).get();
        binaryStart_.started = false;
    }

    std::shared_ptr<PGNImportEventStream> events_;
    std::shared_ptr<RunState> state_;
    std::optional<int64_t> totalBytes_;
    PGNImportOptions options_;
    std::optional<ChessDatabase> target_;
    bool binary_ = false;
    QElapsedTimer clock_;
    int64_t parsed_ = 0, saved_ = 0, skipped_ = 0;
    int64_t lastEnd_ = 0;
    std::vector<QString> logLines_;
    std::vector<ImportedGame> pending_;
    std::deque<Batch> inFlight_;

    DatabaseService::BinaryImportStart binaryStart_;
    std::optional<BinaryDatabaseAppend> file_;
    bool writeFailed_ = false;
    std::vector<int64_t> claimedFingerprints_;
    std::vector<DatabaseService::ImportedBinaryRecord> listed_;
    GameDisposer disposer_;
};

}  // namespace

std::unique_ptr<PGNImportHandle> PGNImportService::importSource(std::function<std::shared_ptr<ByteSource>()> openSource,
                                                                std::optional<int64_t> totalBytes,
                                                                const PGNImportOptions& options,
                                                                const std::optional<ChessDatabase>& target)
{
    // The run keeps the stream alive until its last event; it is deleted on its own thread.
    std::shared_ptr<PGNImportEventStream> stream(new PGNImportEventStream, [](PGNImportEventStream* s) { s->deleteLater(); });
    auto state = std::make_shared<RunState>();
    auto handle = std::make_unique<PGNImportHandle>(stream, [state] {
        state->cancelled = true;
        state->stop.request_stop();
    });
    std::thread([events = stream, state, openSource = std::move(openSource), totalBytes, options, target] {
        ImportRun(events, state, totalBytes, options, target).run(openSource);
    }).detach();
    return handle;
}

}  // namespace velmora
