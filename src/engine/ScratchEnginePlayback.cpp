#include "engine/ScratchEnginePlayback.h"

#include <algorithm>
#include <stdexcept>

#include "engine/DriverSupport.h"
#include "engine/SharedEngineService.h"
#include "engine/UCIEngineDriver.h"
#include "platform/Clock.h"
#include "platform/Log.h"

namespace velmora {

using Cat = Log::Category;
using K = UCIEngineState::Kind;

namespace {

// The end of a playback with the status text it leaves.
struct PlaybackEnded : std::runtime_error {
    explicit PlaybackEnded(const QString& text) : std::runtime_error(text.toStdString()) {}
};
struct PlaybackCancelled {};

std::string positionKey(const std::string& fen) {
    std::size_t at = 0;
    for (int field = 0; field < 4 && at != std::string::npos; ++field) {
        at = fen.find(' ', at);
        if (at != std::string::npos && field < 3) ++at;
    }
    return at == std::string::npos ? fen : fen.substr(0, at);
}

std::optional<PieceType> promotionPiece(char letter) {
    switch (letter) {
    case 'q': return PieceType::queen;
    case 'r': return PieceType::rook;
    case 'b': return PieceType::bishop;
    case 'n': return PieceType::knight;
    default: return std::nullopt;
    }
}

// The first DTM-sorted row, when it wins or loses and every move of its category has a distance.
std::optional<TablebaseMovePresentation> tablebaseChoice(const TablebaseProbe& probe) {
    const auto rows = TablebaseMovePresentation::rows(probe, true);
    if (rows.empty() || rows.front().move.outcome == TablebaseOutcome::draw) return std::nullopt;
    const TablebaseOutcome category = rows.front().move.outcome;
    for (const auto& row : rows)
        if (row.move.outcome == category && !row.distance()) return std::nullopt;
    return rows.front();
}

bool searchEnded(const UCIEngineDriver& driver, std::uint64_t generation) {
    const K kind = driver.state().kind();
    return driver.searchGeneration() == generation && !driver.analysis().isSearching && kind != K::analyzing &&
           kind != K::stopping;
}

QString count(int done, int limit) { return QString::number(done) + QLatin1Char('/') + QString::number(limit); }

} // namespace

struct ScratchEnginePlayback::Run {
    std::shared_ptr<ScratchPlaybackBoard> board;
    EngineConfig config;
    int moveLimit = 0;
    int seconds = 0;
    std::vector<std::string> positions;  // every position of the line so far, the current one last
    bool cancelled = false;
    std::shared_ptr<driverdetail::DriverEvent> wake;
    std::shared_ptr<UCIEngineDriver> driver;
    std::optional<std::uint64_t> searchGeneration;
};

struct ScratchEnginePlayback::ProbeSlot {
    bool answered = false;
    bool abandoned = false;
    std::optional<TablebaseProbe> answer;
};

std::optional<QString> scratchGameEndReason(const ChessPosition& position, const std::vector<std::string>& earlierFENs) {
    const ChessColor side = position.activeColor;
    if (position.isCheckmate(side)) return QStringLiteral("Checkmate");
    if (position.isStalemate(side)) return QStringLiteral("Draw by stalemate");
    if (position.board && position.board->hasInsufficientMaterial()) return QStringLiteral("Draw by insufficient material");
    if (position.halfmoveClock >= 100) return QStringLiteral("Draw by fifty-move rule");
    const std::string key = positionKey(position.toFEN());
    const auto seen = std::count_if(earlierFENs.begin(), earlierFENs.end(),
                                    [&](const std::string& fen) { return positionKey(fen) == key; });
    if (seen >= 2) return QStringLiteral("Draw by repetition");
    return std::nullopt;
}

ScratchEnginePlayback::ScratchEnginePlayback(SharedEngineService* engines, TablebaseProber probe, Clock* clock,
                                             QObject* parent)
    : QObject(parent), engines_(engines ? engines : &SharedEngineService::shared()), probe_(std::move(probe)),
      clock_(clock ? clock : &Clock::instance()), tablebaseConnected_(static_cast<bool>(probe_)) {}

ScratchEnginePlayback::~ScratchEnginePlayback() {
    if (!current_) return;
    // The task resumes once more, sees this object gone and ends; the engine is given back here.
    current_->cancelled = true;
    if (current_->driver) {
        if (current_->driver->isAnalyzing()) {
            auto stop = current_->driver->stopAnalysis();
            Q_UNUSED(stop);
        }
        engines_->release(EngineOwner::scratchPlayback);
    }
    if (current_->wake) current_->wake->set();
}

void ScratchEnginePlayback::setStatus(const QString& status) {
    if (status_ == status) return;
    status_ = status;
    emit statusChanged();
}

void ScratchEnginePlayback::setRunning(bool running) {
    if (isRunning_ == running) return;
    isRunning_ = running;
    emit isRunningChanged();
}

void ScratchEnginePlayback::setCompletedMoves(int moves) {
    if (completedMoves_ == moves) return;
    completedMoves_ = moves;
    emit completedMovesChanged();
}

void ScratchEnginePlayback::setLastMoveDetail(const QString& detail) {
    if (lastMoveDetail_ == detail) return;
    lastMoveDetail_ = detail;
    emit lastMoveDetailChanged();
}

void ScratchEnginePlayback::start(std::shared_ptr<ScratchPlaybackBoard> board, const EngineConfig& config, int moveLimit,
                                  int seconds) {
    if (isRunning_ || !board || !board->showsScratchGame()) return;
    if (moveLimit < 1 || moveLimit > maxMoves || seconds < 1 || seconds > maxSeconds) {
        setStatus(QStringLiteral("Choose 1\u2013500 moves and 1\u2013300 seconds per move."));
        return;
    }
    setRunning(true);
    setCompletedMoves(0);
    setLastMoveDetail(QString());
    setStatus(QStringLiteral("Starting ") + QString::fromStdString(config.displayName) + QStringLiteral("\u2026"));

    auto r = std::make_shared<Run>();
    r->board = std::move(board);
    r->config = config;
    r->moveLimit = moveLimit;
    r->seconds = seconds;
    r->positions = r->board->earlierPositionFENs();
    r->positions.push_back(r->board->position().toFEN());
    current_ = r;
    hasTask_ = true;
    auto task = run(r);  // runs on by itself
    Q_UNUSED(task);
}

void ScratchEnginePlayback::cancelTask() {
    if (!current_) return;
    current_->cancelled = true;
    if (current_->wake) current_->wake->set();
}

QCoro::Task<void> ScratchEnginePlayback::run(std::shared_ptr<Run> r) {
    QPointer<ScratchEnginePlayback> self(this);
    std::optional<QString> failure;
    bool cancelled = false;
    try {
        auto turns = playTurns(r);
        co_await std::move(turns);
    } catch (const PlaybackCancelled&) {
        cancelled = true;
    } catch (const std::exception& error) {
        failure = QString::fromStdString(error.what());
    }
    if (!self) co_return;
    // A search cut short is stopped before the engine goes back.
    if (r->driver && r->driver->isAnalyzing() && engines_->currentOwner() == EngineOwner::scratchPlayback) {
        auto driver = r->driver;
        auto stop = driver->stopAnalysis();
        co_await std::move(stop);
        if (!self) co_return;
    }
    if (cancelled) setStatus(QStringLiteral("Stopped \u00B7 ") + QString::number(completedMoves_) + QStringLiteral(" moves played"));
    else if (failure) setStatus(*failure);
    if (failure) VLOG_INFO(Cat::Engine, "Scratch playback ended: " + failure->toStdString());
    finish(r);
}

void ScratchEnginePlayback::finish(const std::shared_ptr<Run>& r) {
    if (r->driver) engines_->release(EngineOwner::scratchPlayback);
    r->driver.reset();
    if (current_ == r) current_.reset();
    hasTask_ = false;
    setRunning(false);
}

std::optional<QString> ScratchEnginePlayback::engineFailure(const UCIEngineDriver& driver) const {
    if (engines_->currentOwner() != EngineOwner::scratchPlayback || engines_->observableDriver().get() != &driver ||
        (current_ && current_->searchGeneration && driver.searchGeneration() != *current_->searchGeneration))
        return QStringLiteral("Engine ownership changed.");
    const UCIEngineState& state = driver.state();
    if (state.kind() == K::error && !state.errorMessage().empty()) return QString::fromStdString(state.errorMessage());
    if (state.kind() == K::error || state.kind() == K::terminated || state.kind() == K::idle || !driver.hasRunningProcess())
        return QStringLiteral("The engine connection closed.");
    return std::nullopt;
}

QCoro::Task<void> ScratchEnginePlayback::waitUntil(const std::shared_ptr<UCIEngineDriver>& driver,
                                                   std::function<bool()> ready, std::chrono::milliseconds limit) {
    auto r = current_;
    if (!r || r->cancelled || ready() || engineFailure(*driver)) co_return;
    auto event = std::make_shared<driverdetail::DriverEvent>();
    r->wake = event;
    auto check = [this, event, ready, raw = driver.get()] {
        if (ready() || engineFailure(*raw)) event->set();
    };
    const auto onDriver = connect(driver.get(), &UCIEngineDriver::changed, this, check);
    const auto onOwner = connect(engines_, &SharedEngineService::currentOwnerChanged, this, check);
    Clock* clock = clock_;
    const Clock::TimerId timer = clock->singleShot(limit, this, [event] { event->set(); });
    co_await event->wait();
    // Only locals from here: this object may be gone.
    QObject::disconnect(onDriver);
    QObject::disconnect(onOwner);
    clock->cancel(timer);
    if (r->wake == event) r->wake.reset();
}

void ScratchEnginePlayback::startProbe(const std::shared_ptr<ProbeSlot>& slot, std::string fen) {
    if (!probe_) {
        slot->answered = true;
        return;
    }
    auto ask = [](TablebaseProber probe, std::shared_ptr<ProbeSlot> slot, std::string fen) -> QCoro::Task<void> {
        std::optional<TablebaseProbe> answer;
        try {
            auto task = probe(std::move(fen));
            answer = co_await std::move(task);
        } catch (const std::exception& error) {
            VLOG_DEBUG(Cat::Service, std::string("Tablebase probe failed: ") + error.what());
        }
        if (slot->abandoned) co_return;
        slot->answer = std::move(answer);
        slot->answered = true;
    };
    auto task = ask(probe_, slot, std::move(fen));
    Q_UNUSED(task);
}

QCoro::Task<void> ScratchEnginePlayback::playTurns(std::shared_ptr<Run> r) {
    QPointer<ScratchEnginePlayback> self(this);
    auto checkAlive = [&] {
        if (!self || r->cancelled) throw PlaybackCancelled{};
    };
    ScratchPlaybackBoard& board = *r->board;
    {
        std::vector<std::string> earlier(r->positions.begin(), r->positions.end() - 1);
        if (auto reason = scratchGameEndReason(board.position(), earlier)) {
            setStatus(*reason);
            co_return;
        }
    }

    auto acquisition = engines_->acquire(EngineOwner::scratchPlayback, r->config);
    std::shared_ptr<UCIEngineDriver> driver = co_await std::move(acquisition);
    if (self && !r->cancelled) r->driver = driver;
    else if (self) engines_->release(EngineOwner::scratchPlayback);
    checkAlive();
    {
        auto wait = waitUntil(driver, [driver] { return driver->isReady(); }, startupLimit);
        co_await std::move(wait);
    }
    checkAlive();
    if (auto failure = engineFailure(*driver)) throw PlaybackEnded(*failure);
    if (!driver->isReady()) throw PlaybackEnded(QStringLiteral("Engine startup timed out"));

    std::string lastFEN = r->positions.back();
    auto ensureBoardUnchanged = [&] {
        if (!board.showsScratchGame() || board.position().toFEN() != lastFEN || board.liveOnlineGameInProgress())
            throw PlaybackEnded(QStringLiteral("Stopped because the scratch position changed."));
    };
    for (int turn = 0; turn < r->moveLimit; ++turn) {
        checkAlive();
        ensureBoardUnchanged();
        const ChessPosition position = board.position();
        const QString side = position.activeColor == ChessColor::white ? QStringLiteral("White") : QStringLiteral("Black");
        setStatus(side + QStringLiteral(" thinking \u00B7 ") + count(completedMoves_, r->moveLimit) + QStringLiteral(" moves"));

        auto slot = std::make_shared<ProbeSlot>();
        startProbe(slot, lastFEN);
        struct Abandon {
            std::shared_ptr<ProbeSlot> slot;
            ~Abandon() { slot->abandoned = true; }
        } abandon{slot};

        r->searchGeneration.reset();
        {
            auto analyze = driver->analyze(position, SearchLimits(SearchLimits::Movetime{r->seconds * 1000LL}, 1));
            co_await std::move(analyze);
        }
        checkAlive();
        const std::uint64_t generation = driver->searchGeneration();
        r->searchGeneration = generation;
        {
            auto wait = waitUntil(driver, [driver, generation] { return searchEnded(*driver, generation); },
                                  std::chrono::seconds(r->seconds) + searchGrace);
            co_await std::move(wait);
        }
        checkAlive();
        if (auto failure = engineFailure(*driver)) throw PlaybackEnded(*failure);
        if (!searchEnded(*driver, generation))
            throw PlaybackEnded(QStringLiteral("Stopped: the engine did not finish its search."));
        r->searchGeneration.reset();
        // The move was found for the position the search started from.
        ensureBoardUnchanged();

        const std::optional<TablebaseMovePresentation> tablebase =
            slot->answered && slot->answer ? tablebaseChoice(*slot->answer) : std::nullopt;
        const std::string uci = tablebase ? tablebase->move.uci : driver->analysis().lastBestMoveUCI.value_or("");
        std::optional<ChessSquare> from, to;
        std::optional<PieceType> promotion;
        if (uci.size() == 4 || uci.size() == 5) {
            from = ChessSquare::fromNotation(uci.substr(0, 2));
            to = ChessSquare::fromNotation(uci.substr(2, 2));
            if (uci.size() == 5 && !(promotion = promotionPiece(uci[4]))) from.reset();
        }
        if (!from || !to) throw PlaybackEnded(QStringLiteral("Stopped: the engine returned no valid move."));
        std::string san;
        try {
            san = board.playMove(*from, *to, promotion);
        } catch (const std::exception& error) {
            throw PlaybackEnded(QString::fromStdString(error.what()));
        }
        if (tablebase) {
            const std::string shown = !san.empty() ? san : tablebase->move.san.value_or(uci);
            setLastMoveDetail(QString::fromStdString(shown + " \u00B7 " + tablebase->label() + " half-moves"));
        } else {
            setLastMoveDetail(QString::fromStdString(uci) + QStringLiteral(" \u00B7 Engine choice"));
        }
        setCompletedMoves(completedMoves_ + 1);

        const ChessPosition after = board.position();
        lastFEN = after.toFEN();
        if (auto reason = scratchGameEndReason(after, r->positions)) {
            setStatus(*reason + QStringLiteral(" \u00B7 ") + QString::number(completedMoves_) + QStringLiteral(" moves played"));
            co_return;
        }
        r->positions.push_back(lastFEN);
        setStatus(QStringLiteral("Completed ") + count(completedMoves_, r->moveLimit) + QStringLiteral(" moves"));
    }
}

} // namespace velmora
