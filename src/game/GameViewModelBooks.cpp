// The opening books follow the board; the book's move is suggested as a line when the user leaves
// the book; the game itself answers as a move source for training.
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <chrono>

#include "chess/ChessError.h"
#include "game/GameSupport.h"
#include "game/GameViewModel.h"
#include "game/LineView.h"
#include "platform/Log.h"

namespace velmora {

namespace {

const char* managerLabel(GameOpeningBooks::Manager manager) {
    switch (manager) {
        case GameOpeningBooks::Manager::white: return "white";
        case GameOpeningBooks::Manager::black: return "black";
        case GameOpeningBooks::Manager::shared: return "shared";
    }
    return "?";
}

}  // namespace

// ----- book panes -----

void GameViewModel::updateOpeningBookPosition() {
    if (!openingBookPaneVisible()) return;
    // Requests made while one is queued are served by it: it reads the board when it runs.
    if (bookRefreshQueued_) return;
    bookRefreshQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            bookRefreshQueued_ = false;
            GameAppState* state = appState();
            GameOpeningBooks* books = state ? state->openingBooks() : nullptr;
            if (!books) return;
            ChessBoard position = board_.copy();
            position.setMoveHistory({});
            using Manager = GameOpeningBooks::Manager;
            const bool whiteToMove = position.currentPlayer() == ChessColor::white;
            const Manager mover = whiteToMove ? Manager::white : Manager::black;
            const Manager other = whiteToMove ? Manager::black : Manager::white;
            std::vector<Manager> immediate, deferred;
            if (books->hasActiveBook(mover)) immediate.push_back(mover);
            if (books->hasActiveBook(other)) deferred.push_back(other);
            const GamePaneVisibility* panes = paneManager();
            if (books->hasActiveBook(Manager::shared) && panes && panes->isPaneKindVisible({"openingBook"}))
                immediate.push_back(Manager::shared);
            QPointer<GameViewModel> self(this);
            runBookUpdates(std::move(immediate), position, [self, deferred, position] {
                if (!self || deferred.empty()) return;
                // The other side's book waits one turn of the event loop.
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, deferred, position] {
                        if (self) self->runBookUpdates(deferred, position, {});
                    },
                    Qt::QueuedConnection);
            });
        },
        Qt::QueuedConnection);
}

void GameViewModel::runBookUpdates(std::vector<GameOpeningBooks::Manager> managers, ChessBoard board,
                                   std::function<void()> afterLast) {
    if (managers.empty()) {
        if (afterLast) afterLast();
        return;
    }
    GameAppState* state = appState();
    GameOpeningBooks* books = state ? state->openingBooks() : nullptr;
    if (!books) return;
    const GameOpeningBooks::Manager manager = managers.front();
    managers.erase(managers.begin());
    const std::uint64_t generation = ++bookGenerations_[manager];
    QPointer<GameViewModel> self(this);
    auto isCurrent = [self, manager, generation] { return self && self->bookGenerations_[manager] == generation; };
    const auto started = std::chrono::steady_clock::now();
    books->updateSuggestions(
        manager, board, isCurrent,
        [self, manager, isCurrent, started, managers = std::move(managers), board, afterLast]() mutable {
            if (!self) return;
            // An answer that a newer request of the same manager overtook changes nothing.
            if (isCurrent()) {
                ++self->bookUpdateCounter_;
                emit self->bookUpdateCounterChanged();
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
                if (ms >= 50)
                    VLOG_DEBUGF(Log::Category::UI, "[BOOK_UPDATE] {} manager suggestions took {} ms", managerLabel(manager), ms);
            }
            self->runBookUpdates(std::move(managers), std::move(board), std::move(afterLast));
        });
}

GameMoveProvider* GameViewModel::getActiveOpeningBookProvider(bool allowBuiltModelFallback) {
    if (!openingBookPaneVisible()) return nullptr;
    GameAppState* state = appState();
    GameOpeningBooks* books = state ? state->openingBooks() : nullptr;
    if (!books) return nullptr;
    const auto coloured = board_.currentPlayer() == ChessColor::black ? GameOpeningBooks::Manager::black
                                                                       : GameOpeningBooks::Manager::white;
    for (auto manager : {coloured, GameOpeningBooks::Manager::shared})
        if (GameMoveProvider* provider = books->activeBookProvider(manager); provider && provider->hasMovesAvailable())
            return provider;
    if (!allowBuiltModelFallback) return nullptr;
    builtTreeFallback_ = books->builtTreeProvider(board_);
    return builtTreeFallback_.get();
}

// ----- book suggestion -----

void GameViewModel::suggestBookVariationIfNeeded(bool userMoveInBook, const std::optional<ChessMove>& topBookMove, int atPly,
                                                 bool moveCameFromVariation) {
    if (userMoveInBook || !topBookMove || isTrainingSessionActive() || moveCameFromVariation || !openingBookPaneVisible())
        return;
    const ChessMove& top = *topBookMove;
    const int target = atPly + 1 + blackStartOffset();
    if (std::any_of(variations_.begin(), variations_.end(), [&](const VariationLine& l) {
            return l.startPly == target && !l.moves.empty() && l.moves.front().from == top.from &&
                   l.moves.front().to == top.to;
        }))
        return;
    if (atPly >= 0 && atPly < int(mainlineMoves_.size()) && mainlineMoves_[size_t(atPly)].from == top.from &&
        mainlineMoves_[size_t(atPly)].to == top.to)
        return;
    const std::string fen = atPly >= 1 && atPly <= int(mainlineMoves_.size())
                                ? mainlineMoves_[size_t(atPly - 1)].fen
                                : initialFEN_.value_or(std::string(ChessBoard::kStartFEN));
    ChessBoard base;
    try {
        base = ChessBoard(gamesupport::trimmedFEN(fen));
    } catch (const ChessError&) {
        VLOG_DEBUGF(Log::Category::ViewModel, "[BOOK VAR] Could not reconstruct board for FEN: {}", fen.substr(0, 40));
        return;
    }
    if (!base.piece(top.from)) {
        VLOG_DEBUGF(Log::Category::ViewModel, "[BOOK VAR] No piece at source square {} for book move {}",
                    top.from.notation(), top.notation);
        return;
    }
    const ChessBoard after = base.makeMove(top);
    ChessMove move(top.from, top.to, top.piece, top.capturedPiece, top.specialType, top.isCheck, false, false,
                   top.notation, after.toFEN());
    move.metadata["variationId"] = move.id.uuidString();
    move.metadata["isVariationStart"] = true;
    move.metadata["isBookSuggestion"] = true;
    variations_.push_back(VariationLine{move.id, target, {move}, activeVariationId_});
    emit variationsChanged();
    VLOG_DEBUGF(Log::Category::ViewModel, "[BOOK VAR] Added book variation at ply {}: {} (user played non-book move)",
                target, top.notation);
}

// ----- the game as a move source -----

std::vector<ChessMove> GameViewModel::getApprovedMoves() {
    std::vector<ChessMove> out;
    const LineView line = followedLine();
    if (currentPly_ >= 0 && currentPly_ < int(line.size())) out.push_back(line.at(size_t(currentPly_)));
    const int next = gamePly(currentPly_ + 1);
    for (const auto& l : variations_)
        if (l.startPly == next && !l.moves.empty()) out.push_back(l.moves.front());
    std::vector<ChessMove> unique;
    for (auto& m : out)
        if (std::none_of(unique.begin(), unique.end(), [&](const ChessMove& u) { return u.notation == m.notation; }))
            unique.push_back(std::move(m));
    return unique;
}

bool GameViewModel::hasMovesAvailable() {
    if (currentPly_ < int(followedLine().size())) return true;
    const int next = gamePly(currentPly_ + 1);
    return std::any_of(variations_.begin(), variations_.end(), [&](const VariationLine& l) { return l.startPly == next; });
}

AnyCodableMap GameViewModel::getMoveMetadata(const ChessMove& move) const {
    AnyCodableMap out;
    out["notation"] = move.notation;
    out["fen"] = move.fen;
    const LineView line = followedLine();
    for (size_t i = 0; i < line.size(); ++i)
        if (line.at(i).notation == move.notation) {
            out["ply"] = int64_t(i + 1);
            out["moveNumber"] = int64_t(i / 2 + 1);
            out["color"] = std::string(i % 2 == 0 ? "white" : "black");
            break;
        }
    const bool inLine = std::any_of(variations_.begin(), variations_.end(), [&](const VariationLine& l) {
        return std::any_of(l.moves.begin(), l.moves.end(), [&](const ChessMove& m) { return m.notation == move.notation; });
    });
    out["isVariation"] = inLine;
    return out;
}

}  // namespace velmora
