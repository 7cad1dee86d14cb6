// The game list's filters: quick search, chosen rows, reset, header criteria (loaded rows and the
// binary file's index), position, opening tree, motifs, ECO codes, opening names and search
// criteria, and the statistics of the list shown.
//
// One filter runs at a time. A filter that works in the background is a job with its own cancel
// flag; any newer filter, a reload or a change of the rows cancels it, and its result, checked
// against the job, the list's generation and the database, is dropped. Partial results of a
// cancelled job are never published.
#include <QPointer>

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "browser/DatabaseViewModel.h"
#include "browser/DatabaseViewModelInternal.h"
#include "browser/OpeningNameResolver.h"
#include "browser/PlayerNameMatcher.h"
#include "browser/PositionFilters.h"
#include "browser/TextFolding.h"
#include "chess/GameMetadata.h"
#include "chess/PGNDate.h"
#include "database/BackgroundJob.h"
#include "database/DatabaseService.h"
#include "dbformat/BinaryDatabaseReader.h"
#include "pgn/OpeningLabels.h"
#include "pgn/PGNPlayback.h"
#include "platform/Log.h"

namespace velmora {

struct DatabaseViewModel::FilterJob {
    uint64_t generation = 0;
    uint64_t listGeneration = 0;
    std::optional<ChessDatabase> database;
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    bool raisesLoading = false;
};

namespace {

// Lists up to this size are filtered at once on the GUI thread; larger ones in the background.
constexpr size_t kInlineFilterRows = 20000;

bool isPlaceholder(const ChessGame& g) { return g.pgn.empty() || g.moves.empty(); }

std::set<std::string> motifNamesOf(const AIPayload& payload)
{
    std::set<std::string> out;
    for (const auto& m : payload.motifs)
        if (m.is_object())
            if (const auto it = m.find("motif"); it != m.end() && it->is_string()) out.insert(it->get<std::string>());
    return out;
}

// A full game read from a binary file, with its moves replayed when the body carries none.
ChessGame fullGame(BinaryDatabaseReader& reader, const BinaryGameRecord& record, const Uuid& id)
{
    ChessGame loaded = reader.loadGame(record);
    ChessGame full = record.metadata.makeStubGame(id, loaded.pgn);
    full.white = loaded.white;
    full.black = loaded.black;
    full.result = loaded.result;
    full.date = loaded.date;
    full.event = loaded.event;
    full.site = loaded.site;
    full.round = loaded.round;
    full.whiteElo = loaded.whiteElo;
    full.blackElo = loaded.blackElo;
    full.timeControl = loaded.timeControl;
    full.eco = loaded.eco;
    full.opening = loaded.opening;
    full.moves = loaded.moves.empty() && !loaded.pgn.empty() ? PGNPlayback::moves(loaded.pgn) : loaded.moves;
    full.cachedPlyCount = full.moves.empty() ? loaded.cachedPlyCount : std::optional<int64_t>(int64_t(full.moves.size()));
    return full;
}

// Reads the full games of placeholder rows of a binary database, one reader per thread.
class StubReader {
public:
    explicit StubReader(QString path) : path_(std::move(path)) {}
    // The row's game in full: as held when it is not a placeholder, else read by its record
    // (number - 1). Nothing when it cannot be read.
    std::optional<ChessGame> full(const GameListRow& row)
    {
        if (!isPlaceholder(row.game())) return row.game();
        try {
            if (!reader_) reader_.emplace(path_.toStdString());
            const int64_t record = std::max<int64_t>(row.sequenceNumber - 1, 0);
            if (record >= reader_->gameCount()) return std::nullopt;
            return fullGame(*reader_, reader_->loadGameRecord(record), row.game().id);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

private:
    QString path_;
    std::optional<BinaryDatabaseReader> reader_;
};

// Runs `keep(row, context)` over the rows on every core; the kept rows (possibly with another
// game) in row order, or nothing when cancelled.
template <class MakeContext, class Keep>
std::optional<GameListRows> matchRows(const GameListRows& base, const std::atomic<bool>* cancel, MakeContext makeContext,
                                      Keep keep)
{
    std::vector<std::optional<GameListRow>> kept(base.size());
    std::atomic<bool> stopped{false};
    parallelChunks(base.size(), 512, [&](size_t b, size_t e) {
        auto context = makeContext();
        for (size_t i = b; i < e; ++i) {
            if ((i & 63) == 0 && cancel && cancel->load(std::memory_order_relaxed)) {
                stopped = true;
                return;
            }
            kept[i] = keep(base[i], context);
        }
    });
    if (stopped || (cancel && cancel->load())) return std::nullopt;
    GameListRows out;
    for (auto& k : kept)
        if (k) out.push_back(std::move(*k));
    return out;
}

struct NoContext {};

}  // namespace

// ---- jobs ------------------------------------------------------------------------------------

std::shared_ptr<DatabaseViewModel::FilterJob> DatabaseViewModel::startFilterJob(bool raisesLoading)
{
    cancelRunningFilter();
    auto job = std::make_shared<FilterJob>();
    job->generation = ++filterGeneration_;
    job->listGeneration = listGeneration_;
    job->database = currentDatabase_;
    job->raisesLoading = raisesLoading;
    filterJob_ = job;
    if (raisesLoading) {
        if (errorMessage_) setErrorMessage(std::nullopt);
        setLoading(true);
    }
    return job;
}

void DatabaseViewModel::cancelRunningFilter()
{
    ++filterGeneration_;
    if (!filterJob_) return;
    *filterJob_->cancel = true;
    const bool raised = filterJob_->raisesLoading;
    filterJob_.reset();
    if (raised && !loadRunning_) setLoading(false);
}

bool DatabaseViewModel::isCurrent(const std::shared_ptr<FilterJob>& job) const
{
    return job && job == filterJob_ && !*job->cancel && job->generation == filterGeneration_ &&
           job->listGeneration == listGeneration_ && isDisplaying(job->database);
}

void DatabaseViewModel::finishFilterJob(const std::shared_ptr<FilterJob>& job)
{
    if (job != filterJob_) return;
    filterJob_.reset();
    if (job->raisesLoading && !loadRunning_) setLoading(false);
}

void DatabaseViewModel::publishFilter(GameListRows matched, HeaderFilterMode mode)
{
    if (mode == HeaderFilterMode::addToCurrentFilter) {
        std::unordered_map<int64_t, size_t> at;
        GameListRows merged = filteredRows_;
        for (size_t i = 0; i < merged.size(); ++i) at.emplace(merged[i].id, i);
        for (auto& r : matched) {
            if (const auto it = at.find(r.id); it != at.end()) merged[it->second] = std::move(r);
            else {
                at.emplace(r.id, merged.size());
                merged.push_back(std::move(r));
            }
        }
        setFilteredRows(std::move(merged));
    } else {
        setFilteredRows(std::move(matched));
    }
    setHasActiveHeaderFilter(true);
    applySorting();
}

// ---- quick search, chosen rows, reset --------------------------------------------------------

void DatabaseViewModel::filterGames()
{
    cancelRunningFilter();
    if (searchText_.isEmpty()) {
        setFilteredRows(rows_);
    } else {
        const CaseInsensitiveNeedle needle(searchText_.toStdString());
        auto kept = matchRows(rows_, nullptr, [] { return NoContext{}; },
                              [&](const GameListRow& r, NoContext&) -> std::optional<GameListRow> {
                                  const ChessGame& g = r.game();
                                  if (needle.foundIn(g.white) || needle.foundIn(g.black) ||
                                      (g.event && needle.foundIn(*g.event)) || (g.opening && needle.foundIn(*g.opening)))
                                      return r;
                                  return std::nullopt;
                              });
        setFilteredRows(std::move(*kept));
    }
    applySorting();
}

void DatabaseViewModel::filterByRowIds(const std::set<int64_t>& ids)
{
    cancelRunningFilter();
    GameListRows kept;
    for (const auto& r : rows_)
        if (ids.count(r.id)) kept.push_back(r);
    setFilteredRows(std::move(kept));
    applySorting();
    VLOG_DEBUG(Log::Category::Database, QStringLiteral("[DatabaseViewModel] Filter by row ids: showing %1 of %2 rows")
                                            .arg(filteredRows_.size())
                                            .arg(rows_.size()));
}

void DatabaseViewModel::resetFilter()
{
    cancelRunningFilter();
    setSearchText(QString());
    setFilteredRows(rows_);
    setHasActiveHeaderFilter(false);
    applySorting();
    VLOG_DEBUG(Log::Category::Service,
               QStringLiteral("[DatabaseViewModel] Filter reset: showing %1 rows").arg(filteredRows_.size()));
}

// ---- header filter -------------------------------------------------------------------------

void DatabaseViewModel::filterByHeaders(const HeaderFilterCriteria& criteria, HeaderFilterMode mode)
{
    const PreparedHeaderFilter prepared = HeaderFilter::prepare(criteria);
    if (currentDatabase_ && isBinaryDatabasePath(currentDatabase_->filePath)) {
        if (!prepared.hasAnyConstraint()) {
            if (mode == HeaderFilterMode::allGames) resetFilter();
            else applySorting();
            return;
        }
        runBinaryHeaderFilter(*currentDatabase_, prepared, mode);
        return;
    }
    runHeaderFilterOnRows(prepared, mode);
}

void DatabaseViewModel::runHeaderFilterOnRows(const PreparedHeaderFilter& prepared, HeaderFilterMode mode)
{
    GameListRows base = mode == HeaderFilterMode::currentFilter ? filteredRows_ : rows_;
    // The length of a game without parsed moves is the moves replayed from its text; counted
    // only when a length bound asks for it.
    auto keep = [prepared](const GameListRow& r, NoContext&) -> std::optional<GameListRow> {
        const ChessGame& g = r.game();
        int64_t plies = int64_t(g.moves.size());
        if (plies == 0 && prepared.hasLengthBound() && !g.pgn.empty()) plies = int64_t(PGNPlayback::moves(g.pgn).size());
        if (!HeaderFilter::matchesCore(g, prepared, plies) || !HeaderFilter::matchesText(g, prepared)) return std::nullopt;
        return r;
    };
    auto finish = [this, prepared, mode](GameListRows matched, const std::shared_ptr<FilterJob>& job) {
        if (prepared.motifRawValues.empty()) {
            if (job) finishFilterJob(job);
            publishFilter(std::move(matched), mode);
            VLOG_DEBUG(Log::Category::Service, QStringLiteral("[DatabaseViewModel] Header filter applied: matched=%1/%2 mode=%3")
                                                   .arg(filteredRows_.size())
                                                   .arg(rows_.size())
                                                   .arg(caseName(mode)));
            return;
        }
        filterByMotifNames(std::move(matched), prepared, job, mode);
    };
    if (base.size() <= kInlineFilterRows) {
        cancelRunningFilter();
        finish(std::move(*matchRows(base, nullptr, [] { return NoContext{}; }, keep)), nullptr);
        return;
    }
    auto job = startFilterJob(false);
    QPointer<DatabaseViewModel> self(this);
    browserdetail::runDetached(
        this, [base = std::move(base), keep, cancel = job->cancel] { return matchRows(base, cancel.get(), [] { return NoContext{}; }, keep); },
        [self, job, finish](std::optional<GameListRows> matched) {
            if (!self || !self->isCurrent(job) || !matched) return;
            finish(std::move(*matched), job);
        });
}

// Keeps the candidates whose stored analysis names one of the motifs (read on the GUI thread,
// where the analysis store lives), then publishes.
void DatabaseViewModel::filterByMotifNames(GameListRows candidates, const PreparedHeaderFilter& prepared,
                                           const std::shared_ptr<FilterJob>& job, HeaderFilterMode mode)
{
    GameListRows kept;
    for (auto& r : candidates)
        if (HeaderFilter::matchesMotifs(prepared, motifNamesOf(service_->loadAI(r.game().id.uuidString()))))
            kept.push_back(std::move(r));
    if (job) finishFilterJob(job);
    publishFilter(std::move(kept), mode);
    VLOG_DEBUG(Log::Category::Service, QStringLiteral("[DatabaseViewModel] Header filter applied: matched=%1/%2 mode=%3")
                                           .arg(filteredRows_.size())
                                           .arg(rows_.size())
                                           .arg(caseName(mode)));
}

void DatabaseViewModel::applyBinaryStubMappings(const GameListRows& rows)
{
    if (!currentDatabase_) return;
    std::map<Uuid, int64_t> mapping;
    for (const auto& r : rows) mapping.emplace(r.game().id, std::max<int64_t>(r.sequenceNumber - 1, 0));
    service_->cacheBinaryStubMappings(*currentDatabase_, mapping);
}

void DatabaseViewModel::runBinaryHeaderFilter(const ChessDatabase& database, const PreparedHeaderFilter& prepared,
                                              HeaderFilterMode mode)
{
    auto job = startFilterJob(true);
    const QString path = database.filePath;
    const QString key = database.canonicalPath();
    GameListRows snapshot = filteredRows_;
    struct Result {
        GameListRows rows;
        std::optional<QString> error;
        bool cancelled = false;
    };
    auto work = [path, key, prepared, mode, snapshot = std::move(snapshot), cancel = job->cancel]() -> Result {
        Result out;
        try {
            if (mode == HeaderFilterMode::currentFilter) {
                auto kept = matchRows(
                    snapshot, cancel.get(), [path] { return std::optional<BinaryDatabaseReader>(); },
                    [&](const GameListRow& r, std::optional<BinaryDatabaseReader>& reader) -> std::optional<GameListRow> {
                        if (!HeaderFilter::matchesCore(r.game(), prepared, HeaderFilter::headerPlyCount(r.game())))
                            return std::nullopt;
                        if (!prepared.needsGameText()) return r;
                        if (!reader) reader.emplace(path.toStdString());
                        const int64_t record = std::max<int64_t>(r.sequenceNumber - 1, 0);
                        ChessGame full = fullGame(*reader, reader->loadGameRecord(record), r.game().id);
                        if (!HeaderFilter::matchesCore(full, prepared, HeaderFilter::headerPlyCount(full)) ||
                            !HeaderFilter::matchesText(full, prepared))
                            return std::nullopt;
                        return r.withGame(std::move(full));
                    });
                if (!kept) out.cancelled = true;
                else out.rows = std::move(*kept);
                return out;
            }
            const int64_t total = BinaryDatabaseReader(path.toStdString()).gameCount();
            // Whole index in ranges, one reader per range, 10,000 records at a time.
            std::vector<std::vector<GameListRow>> found;
            std::mutex lock;
            std::exception_ptr failure;
            std::atomic<bool> stopped{false};
            const size_t chunk = 10000;
            const size_t ranges = size_t((total + int64_t(chunk) - 1) / int64_t(chunk));
            std::vector<std::vector<GameListRow>> perRange(ranges);
            parallelChunks(ranges, 1, [&](size_t b, size_t e) {
                try {
                    BinaryDatabaseReader reader(path.toStdString());
                    for (size_t range = b; range < e; ++range) {
                        if (cancel->load() || stopped.load()) {
                            stopped = true;
                            return;
                        }
                        const int64_t lo = int64_t(range * chunk);
                        const int64_t hi = std::min<int64_t>(total, lo + int64_t(chunk));
                        const auto records = reader.loadGameRecords(lo, hi);
                        for (size_t i = 0; i < records.size(); ++i) {
                            const BinaryGameRecord& record = records[i];
                            const ChessGame stub = record.metadata.makeStubGame(Uuid{}, "");
                            if (!HeaderFilter::matchesCore(stub, prepared, HeaderFilter::headerPlyCount(stub))) continue;
                            const int64_t index = record.locator.index.value_or(lo + int64_t(i));
                            const Uuid stubId = DatabaseService::stableBinaryStubId(key, index);
                            if (prepared.needsGameText()) {
                                const ChessGame full = fullGame(reader, record, stubId);
                                if (!HeaderFilter::matchesCore(full, prepared, HeaderFilter::headerPlyCount(full)) ||
                                    !HeaderFilter::matchesText(full, prepared))
                                    continue;
                            }
                            // The list shows the placeholder, also where the body was read.
                            perRange[range].push_back(GameListRow::make(record.metadata.makeStubGame(stubId, ""), index + 1));
                        }
                    }
                } catch (...) {
                    std::lock_guard g(lock);
                    if (!failure) failure = std::current_exception();
                    stopped = true;
                }
            });
            if (failure) std::rethrow_exception(failure);
            if (stopped || cancel->load()) {
                out.cancelled = true;
                return out;
            }
            for (auto& r : perRange) out.rows.insert(out.rows.end(), r.begin(), r.end());
        } catch (const std::exception& e) {
            out.error = errorDescription(e);
        }
        return out;
    };
    QPointer<DatabaseViewModel> self(this);
    browserdetail::runDetached(this, std::move(work), [self, job, prepared, mode](Result result) {
        if (!self || !self->isCurrent(job) || result.cancelled) return;
        if (result.error) {
            self->finishFilterJob(job);
            self->setErrorMessage(QStringLiteral("Failed to filter database: ") + *result.error);
            return;
        }
        self->applyBinaryStubMappings(result.rows);
        if (!prepared.motifRawValues.empty()) {
            self->filterByMotifNames(std::move(result.rows), prepared, job, mode);
            return;
        }
        self->finishFilterJob(job);
        self->publishFilter(std::move(result.rows), mode);
        VLOG_DEBUG(Log::Category::Service, QStringLiteral("[DatabaseViewModel] Binary header filter applied: matched=%1/%2 mode=%3")
                                               .arg(self->filteredRows_.size())
                                               .arg(self->totalGameCount_)
                                               .arg(caseName(mode)));
    });
}

// ---- position and opening tree ---------------------------------------------------------------

void DatabaseViewModel::filterByPositionFEN(const QString& fen, std::optional<ChessDatabase> database)
{
    auto job = startFilterJob(false);
    const bool binary = database && isBinaryDatabasePath(database->filePath);
    const QString path = database ? database->filePath : QString();
    auto work = [base = rows_, target = fen.toStdString(), binary, path, cancel = job->cancel] {
        const PositionTarget position(target);
        auto kept = matchRows(
            base, cancel.get(), [path] { return StubReader(path); },
            [&](const GameListRow& r, StubReader& reader) -> std::optional<GameListRow> {
                std::optional<ChessGame> game = binary ? reader.full(r) : std::optional<ChessGame>(r.game());
                if (!game || !gameReachesPosition(*game, position)) return std::nullopt;
                return binary && isPlaceholder(r.game()) ? r.withGame(std::move(*game)) : r;
            });
        return std::make_pair(std::move(kept), base.size());
    };
    QPointer<DatabaseViewModel> self(this);
    browserdetail::runDetached(this, std::move(work), [self, job](auto result) {
        if (!self || !self->isCurrent(job) || !result.first) return;
        self->finishFilterJob(job);
        self->setFilteredRows(std::move(*result.first));
        self->applySorting();
        VLOG_DEBUG(Log::Category::Service, QStringLiteral("[DatabaseViewModel] Position filter applied: %1/%2 matched")
                                               .arg(self->filteredRows_.size())
                                               .arg(result.second));
    });
}

void DatabaseViewModel::filterByOpeningTree(const OTBFileModel& tree, int64_t minimumMatchedPly,
                                            std::optional<ChessDatabase> database)
{
    const int64_t required = std::max<int64_t>(minimumMatchedPly, 1);
    auto index = std::make_shared<const OpeningTreeGameFilter>(tree);
    const bool narrowed = filteredRows_.size() != rows_.size() || !searchText_.isEmpty();
    GameListRows base = narrowed ? filteredRows_ : rows_;
    auto job = startFilterJob(true);
    const bool binary = database && isBinaryDatabasePath(database->filePath);
    const QString path = database ? database->filePath : QString();
    auto work = [base = std::move(base), index, required, binary, path, cancel = job->cancel] {
        auto kept = matchRows(
            base, cancel.get(), [path] { return StubReader(path); },
            [&](const GameListRow& r, StubReader& reader) -> std::optional<GameListRow> {
                const ChessGame& g = r.game();
                const int64_t plies = g.moves.empty() ? g.cachedPlyCount.value_or(0) : int64_t(g.moves.size());
                if (plies < required) return std::nullopt;
                std::optional<ChessGame> game = binary ? reader.full(r) : std::optional<ChessGame>(g);
                if (!game || index->matchedMainlinePlyCount(*game, required) < required) return std::nullopt;
                return r;  // a placeholder stays a placeholder in the list
            });
        return std::make_pair(std::move(kept), base.size());
    };
    QPointer<DatabaseViewModel> self(this);
    browserdetail::runDetached(this, std::move(work), [self, job, required, narrowed](auto result) {
        if (!self || !self->isCurrent(job) || !result.first) return;
        self->finishFilterJob(job);
        self->setFilteredRows(std::move(*result.first));
        self->applySorting();
        VLOG_DEBUG(Log::Category::Service,
                   QStringLiteral("[DatabaseViewModel] Opening-tree filter applied: matched=%1/%2 requiredPly=%3 base=%4")
                       .arg(self->filteredRows_.size())
                       .arg(result.second)
                       .arg(required)
                       .arg(narrowed ? QStringLiteral("current") : QStringLiteral("all")));
    });
}

// ---- motifs ----------------------------------------------------------------------------------

void DatabaseViewModel::filterByMotifs(const std::vector<std::string>& motifs, MotifFilterMode mode)
{
    std::set<std::string> wanted(motifs.begin(), motifs.end());
    if (wanted.empty()) {
        resetFilter();
        return;
    }
    auto job = startFilterJob(false);
    GameListRows base = mode == MotifFilterMode::currentFilter ? filteredRows_ : rows_;
    auto task = runMotifFilter(job, std::move(wanted), std::move(base), mode);
    Q_UNUSED(task);
}

QCoro::Task<void> DatabaseViewModel::runMotifFilter(std::shared_ptr<FilterJob> job, std::set<std::string> motifs,
                                                    GameListRows base, MotifFilterMode mode)
{
    QPointer<DatabaseViewModel> self(this);
    GameListRows kept;
    kept.reserve(base.size() / 4);
    for (const auto& r : base) {
        auto read = service_->loadAIAsync(r.game());
        AIPayload payload = co_await std::move(read);
        if (!self || !isCurrent(job)) co_return;
        const std::set<std::string> found = motifNamesOf(payload);
        if (std::any_of(motifs.begin(), motifs.end(), [&](const std::string& m) { return found.count(m); }))
            kept.push_back(r);
    }
    finishFilterJob(job);
    setFilteredRows(std::move(kept));
    setHasActiveHeaderFilter(false);
    applySorting();
    QStringList names;
    for (const auto& m : motifs) names << QString::fromStdString(m);
    VLOG_DEBUG(Log::Category::Service, QStringLiteral("[DatabaseViewModel] Motif filter applied: matched=%1/%2 motifs=[%3] mode=%4")
                                           .arg(filteredRows_.size())
                                           .arg(base.size())
                                           .arg(names.join(QStringLiteral(", ")))
                                           .arg(mode == MotifFilterMode::allGames ? QStringLiteral("allGames")
                                                                                  : QStringLiteral("currentFilter")));
}

// ---- ECO codes, opening names, search criteria ---------------------------------------------------

namespace {

bool playerMatches(const ChessGame& g, const std::string& name, DatabaseViewModel::PlayerColorFilter color)
{
    switch (color) {
    case DatabaseViewModel::PlayerColorFilter::white: return PlayerNameMatcher::matches(g.white, name);
    case DatabaseViewModel::PlayerColorFilter::black: return PlayerNameMatcher::matches(g.black, name);
    case DatabaseViewModel::PlayerColorFilter::either:
        return PlayerNameMatcher::matches(g.white, name) || PlayerNameMatcher::matches(g.black, name);
    }
    return false;
}

std::optional<std::string> ecoCodeForFilter(const ChessGame& g)
{
    std::vector<std::string> san;
    if (!g.moves.empty()) {
        for (const auto& m : g.moves) san.push_back(m.notation);
    } else {
        san = PGNPlayback::mainlineSAN(g.pgn);
    }
    auto normalized = [](const std::string& code) {
        if (auto n = OpeningStats::normalizedECOCode(code)) return *n;
        std::string up = code;
        for (char& c : up)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        return up;
    };
    if (auto info = openingInfo(g, san, OpeningLookupMode::enhanced); info && !info->eco.empty()) {
        std::string code = normalized(info->eco);
        if (!code.empty()) return code;
    }
    if (g.eco) {
        const std::string stored = trimmed(*g.eco);
        if (!stored.empty()) return normalized(stored);
    }
    return std::nullopt;
}

}  // namespace

void DatabaseViewModel::filterByECOCodes(const std::set<std::string>& codes, const std::optional<std::string>& playerName,
                                         PlayerColorFilter color)
{
    std::set<std::string> wanted;
    for (std::string c : codes) {
        for (char& ch : c)
            if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
        wanted.insert(std::move(c));
    }
    std::optional<std::string> player;
    if (playerName && !trimmedView(*playerName).empty()) player = trimmed(*playerName);
    auto keep = [wanted, player, color](const GameListRow& r, NoContext&) -> std::optional<GameListRow> {
        const auto code = ecoCodeForFilter(r.game());
        if (!code || !wanted.count(*code)) return std::nullopt;
        if (player && !playerMatches(r.game(), *player, color)) return std::nullopt;
        return r;
    };
    QStringList list;
    for (const auto& c : wanted) list << QString::fromStdString(c);
    auto publish = [this, list](GameListRows kept) {
        setFilteredRows(std::move(kept));
        applySorting();
        VLOG_DEBUG(Log::Category::Service, QStringLiteral("[DatabaseViewModel] ECO filter applied: codes=[%1] matched=%2/%3")
                                               .arg(list.join(QStringLiteral(", ")))
                                               .arg(filteredRows_.size())
                                               .arg(rows_.size()));
    };
    if (rows_.size() <= kInlineFilterRows) {
        cancelRunningFilter();
        publish(std::move(*matchRows(rows_, nullptr, [] { return NoContext{}; }, keep)));
        return;
    }
    // Telling a game's code means reading its moves: large lists are looked at off the GUI thread.
    auto job = startFilterJob(false);
    QPointer<DatabaseViewModel> self(this);
    browserdetail::runDetached(
        this, [base = rows_, keep, cancel = job->cancel] { return matchRows(base, cancel.get(), [] { return NoContext{}; }, keep); },
        [self, job, publish](std::optional<GameListRows> kept) {
            if (!self || !self->isCurrent(job) || !kept) return;
            self->finishFilterJob(job);
            publish(std::move(*kept));
        });
}

void DatabaseViewModel::filterByOpeningQuery(const std::string& query, const std::optional<std::string>& playerName,
                                             PlayerColorFilter color)
{
    const std::set<std::string> codes = OpeningNameResolver::resolveECOCodes(query);
    if (!codes.empty()) {
        filterByECOCodes(codes, playerName, color);
        return;
    }
    cancelRunningFilter();
    const std::string needle = foldText(query);
    const bool withPlayer = playerName && !playerName->empty();
    auto kept = matchRows(rows_, nullptr, [] { return NoContext{}; },
                          [&](const GameListRow& r, NoContext&) -> std::optional<GameListRow> {
                              const ChessGame& g = r.game();
                              if (!containsFolded(foldText(g.opening.value_or(std::string())), needle)) return std::nullopt;
                              if (withPlayer && !playerMatches(g, *playerName, color)) return std::nullopt;
                              return r;
                          });
    setFilteredRows(std::move(*kept));
    applySorting();
    VLOG_DEBUG(Log::Category::Service, QStringLiteral("[DatabaseViewModel] Opening name filter applied: query=%1 matched=%2/%3")
                                           .arg(QString::fromStdString(query))
                                           .arg(filteredRows_.size())
                                           .arg(rows_.size()));
}

void DatabaseViewModel::searchGames(const SearchCriteria& c)
{
    cancelRunningFilter();
    const std::optional<CaseInsensitiveNeedle> opening =
        c.opening && !c.opening->empty() ? std::optional<CaseInsensitiveNeedle>(*c.opening) : std::nullopt;
    auto kept = matchRows(rows_, nullptr, [] { return NoContext{}; },
                          [&](const GameListRow& r, NoContext&) -> std::optional<GameListRow> {
                              const ChessGame& g = r.game();
                              if (c.playerName && !c.playerName->empty() &&
                                  !PlayerNameMatcher::matches(g.white, *c.playerName) &&
                                  !PlayerNameMatcher::matches(g.black, *c.playerName))
                                  return std::nullopt;
                              if (c.result && g.result != *c.result) return std::nullopt;
                              if (c.minElo && g.whiteElo.value_or(0) < *c.minElo && g.blackElo.value_or(0) < *c.minElo)
                                  return std::nullopt;
                              if (c.maxElo && g.whiteElo.value_or(3000) > *c.maxElo && g.blackElo.value_or(3000) > *c.maxElo)
                                  return std::nullopt;
                              if (opening && (!g.opening || !opening->foundIn(*g.opening))) return std::nullopt;
                              if (!isWithinPGNDateRange(g.date, c.dateFrom, c.dateTo)) return std::nullopt;
                              return r;
                          });
    setFilteredRows(std::move(*kept));
    applySorting();
}

GameStatistics DatabaseViewModel::getGameStatistics() const { return GameStatistics::of(filteredRows_); }

}  // namespace velmora
