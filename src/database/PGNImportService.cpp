#include "database/PGNImportService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QFuture>
#include <QtConcurrent/QtConcurrentMap>

#include <charconv>
#include <chrono>
#include <deque>
#include <future>
#include <thread>

#include "annotations/PGNCommentEditor.h"
#include "chess/PGNDate.h"
#include "database/DatabaseError.h"
#include "database/DatabaseService.h"
#include "dbformat/BinaryDatabaseHeader.h"
#include "pgn/BufferedReader.h"
#include "pgn/ECOClassifier.h"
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
    // Read from memory: the same parser over the same bytes, without a temporary file.
    PGNParser parser = PGNParser::fromMemory(text, 65536, PGNParser::Mode::permissive, false);
    VelmoraGameVisitor visitor(false, false);
    std::vector<ChessGame> out;
    while (auto partial = parser.readGame(visitor))
        if (auto game = makeChessGame(*partial, true)) out.push_back(std::move(*game));
    return out;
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

struct PendingGame {
    int64_t index = 0;
    PartialGame game;
    std::map<std::string, std::string> headers;
    std::optional<ChessGame> record;
    int64_t fingerprint = 0;
    int64_t bytesRead = 0;
    std::optional<std::string> skipReason;  // the reader refused the game (PartialGame::skipReason)
};

struct RunState {
    std::atomic<bool> cancelled{false};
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

std::unique_ptr<PGNImportHandle> PGNImportService::importSource(std::function<std::shared_ptr<ByteSource>()> openSource,
                                                                std::optional<int64_t> totalBytes,
                                                                const PGNImportOptions& options,
                                                                const std::optional<ChessDatabase>& target)
{
    // The run keeps the stream alive until its last event; it is deleted on its own thread.
    std::shared_ptr<PGNImportEventStream> stream(new PGNImportEventStream, [](PGNImportEventStream* s) { s->deleteLater(); });
    auto state = std::make_shared<RunState>();
    auto handle = std::make_unique<PGNImportHandle>(stream, [state] { state->cancelled = true; });
    std::thread([events = stream, state, openSource = std::move(openSource), totalBytes, options, target] {
        QElapsedTimer clock;
        clock.start();
        events->send(PGNImportEvent::Started{totalBytes});
        int64_t parsed = 0, saved = 0, skipped = 0;
        std::vector<QString> logLines;
        auto elapsed = [&] { return double(clock.nsecsElapsed()) / 1e9; };
        auto errorEnding = [&](const QString& message) {
            events->send(PGNImportEvent::Error{message});
            events->send(PGNImportEvent::Finished{parsed, saved, skipped, elapsed(), false, std::nullopt});
            events->finish();
        };

        std::optional<PGNParser> parser;
        try {
            parser.emplace(BufferedReader(openSource(), std::max<int64_t>(options.bufferCapacityBytes, 1)),
                           PGNParser::Mode::permissive, false);
        } catch (const std::exception& e) {
            errorEnding(errorDescription(e));
            return;
        }
        VelmoraGameVisitor visitor(options.skipComments, options.skipNAGs);

        if (options.dedupEnabled && target) {
            const ChessDatabase db = *target;
            const DedupStrategy strategy = options.dedupStrategy;
            const bool primed = awaitOnServiceThread<bool>(
                [db, strategy] { return DatabaseService::shared().primeFingerprintSet(db, strategy); });
            if (!primed && !state->cancelled) {
                // Saving into a database whose stored games could not be read would hide them.
                errorEnding(QStringLiteral("Could not read the games of the database ") + db.name +
                            QStringLiteral(" to check for duplicates."));
                return;
            }
        }

        // Batches move through three stages at once: the parser reads the next batch while earlier
        // ones are converted on all cores and saved on the service thread. Saves are posted, and
        // events sent, strictly in file order, so the outcome is that of one batch after another.
        using SaveResults = std::vector<std::optional<DatabaseService::SaveIfNewResult>>;
        struct Batch {
            std::vector<PendingGame> games;
            QFuture<void> converted;
            bool posted = false;
            std::future<SaveResults> saved;
        };
        std::deque<Batch> inFlight;
        constexpr size_t kMaxInFlight = 4;
        // Conversion tasks write into the queued batches: none may outlive them.
        struct Settle {
            std::deque<Batch>& batches;
            ~Settle()
            {
                for (auto& b : batches) {
                    try {
                        b.converted.waitForFinished();
                    } catch (...) {
                    }
                }
            }
        } settle{inFlight};

        const bool clean = options.cleanLegacyArtifacts;
        const bool dedup = options.dedupEnabled;
        // Conversion and fingerprints are pure: done for the batch on all cores. The fingerprint is
        // the stored-record recipe on the converted game, so that a game already held is
        // recognised whatever the source of its record.
        const DedupStrategy strategy =
            target && isBinaryDatabase(*target) ? DedupStrategy::default_ : options.dedupStrategy;
        auto submit = [&](std::vector<PendingGame>& games) {
            if (games.empty()) return;
            Batch& b = inFlight.emplace_back();
            b.games = std::move(games);
            games.clear();
            if (target)
                b.converted = QtConcurrent::map(b.games, [clean, dedup, strategy](PendingGame& p) {
                    if (p.game.skipReason) return;
                    p.record = PGNImportService::makeChessGame(p.game, clean);
                    if (p.record && dedup) p.fingerprint = Fingerprinter::fingerprint(*p.record, strategy);
                });
        };
        auto post = [&](Batch& b) {
            b.converted.waitForFinished();
            for (auto& p : b.games) {
                p.headers = std::move(p.game.headers);
                p.skipReason = std::move(p.game.skipReason);
                p.game = PartialGame{};
            }
            b.posted = true;
            if (!target) return;
            std::vector<std::pair<std::optional<ChessGame>, int64_t>> work;
            work.reserve(b.games.size());
            for (auto& p : b.games) work.emplace_back(std::move(p.record), p.fingerprint);
            const ChessDatabase db = *target;
            b.saved = postToServiceThread([work = std::move(work), db, dedup] {
                auto& service = DatabaseService::shared();
                SaveResults out;
                out.reserve(work.size());
                for (const auto& [record, fp] : work) {
                    if (!record) {
                        out.emplace_back();
                    } else if (dedup) {
                        out.push_back(service.saveGameIfNew(*record, db, fp));
                    } else {
                        service.saveGame(*record, db);
                        out.push_back(DatabaseService::SaveIfNewResult{true, DatabaseService::stableId(record->id)});
                    }
                }
                return out;
            });
        };
        auto finish = [&](Batch& b) {
            SaveResults results(b.games.size());
            if (b.saved.valid()) results = b.saved.get();
            // One hand-over per batch: posting each event on its own costs the GUI thread more
            // than saving the game.
            std::vector<PGNImportEventValue> batchEvents;
            batchEvents.reserve(3 * b.games.size());
            for (size_t i = 0; i < b.games.size(); ++i) {
                PendingGame& p = b.games[i];
                const bool hadRecord = target && results[i].has_value();
                if (hadRecord && results[i]->inserted) {
                    ++saved;
                } else if (hadRecord) {
                    ++skipped;
                    if (options.dedupLogEnabled) logLines.push_back(skippedGameLogLine(p.headers));
                } else if (target && p.skipReason) {
                    // Unreadable (over the size limits, or no game can start from its position).
                    ++skipped;
                    if (options.dedupLogEnabled)
                        logLines.push_back(skippedGameLogLine(p.headers) + QStringLiteral(" | ") +
                                           QString::fromStdString(*p.skipReason));
                }
                batchEvents.emplace_back(PGNImportEvent::GameParsed{p.index, std::move(p.headers)});
                if (hadRecord && results[i]->inserted)
                    batchEvents.emplace_back(PGNImportEvent::GameSaved{saved, results[i]->id});
                batchEvents.emplace_back(PGNImportEvent::Progress{p.bytesRead, totalBytes, p.index, saved});
            }
            events->send(std::move(batchEvents));
        };
        // Moves batches on as far as they are ready; waits while too many are queued, and for all of
        // them when `all`.
        auto pump = [&](bool all) {
            for (auto& b : inFlight) {
                if (b.posted) continue;
                if (!all && inFlight.size() <= kMaxInFlight && !b.converted.isFinished()) break;
                post(b);
            }
            while (!inFlight.empty() && inFlight.front().posted) {
                Batch& b = inFlight.front();
                if (!all && inFlight.size() <= kMaxInFlight && b.saved.valid() &&
                    b.saved.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                    break;
                finish(b);
                inFlight.pop_front();
            }
        };

        std::vector<PendingGame> pending;
        QElapsedTimer sinceFlush;
        sinceFlush.start();
        try {
            while (!state->cancelled) {
                auto game = parser->readGame(visitor);
                if (!game) break;
                PendingGame p;
                p.index = ++parsed;
                p.bytesRead = parser->bytesRead();
                p.game = std::move(*game);
                pending.push_back(std::move(p));
                // Saves go to the GUI thread in small batches, in file order.
                if (pending.size() >= 256 || sinceFlush.elapsed() >= 50) {
                    submit(pending);
                    pump(false);
                    sinceFlush.restart();
                }
            }
            submit(pending);
            pump(true);
        } catch (const std::exception& e) {
            try {
                submit(pending);
                pump(true);
            } catch (...) {
            }
            errorEnding(errorDescription(e));
            return;
        }
        const bool cancelled = state->cancelled;
        const double duration = elapsed();
        events->send(PGNImportEvent::Progress{parser->bytesRead(), totalBytes, parsed, saved});
        std::optional<QString> logFile;
        if (options.dedupLogEnabled && skipped > 0) {
            const QString folder = importLogFolder();
            if (!folder.isEmpty() && QDir().mkpath(folder)) {
                const QString path = QDir(folder).filePath(skippedLogFileName(QDateTime::currentDateTimeUtc()));
                QStringList lines;
                for (const auto& l : logLines) lines << l;
                if (writeFileAtomically(path, lines.join(QLatin1Char('\n')).toUtf8())) logFile = path;
            }
        }
        events->send(PGNImportEvent::Finished{parsed, saved, skipped, duration, cancelled, logFile});
        events->finish();
    }).detach();
    return handle;
}

}  // namespace velmora
