#pragma once
// Which main line the notation pane shows for the displayed game, and how it is numbered. Several
// sources can hold the line (the board's moves, the line loaded for playback, the game model's
// main line, the pane's cache, the game record, a replay of the PGN text); these rules fix which
// one wins. Pure functions over the values the pane reads.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chess/ChessGame.h"
#include "chess/ChessMove.h"
#include "chess/Uuid.h"

namespace velmora::notation {

// The pane's cached main line: one game at a time.
struct CachedMainline {
    std::optional<Uuid> gameId;
    std::vector<ChessMove> moves;
    std::optional<std::size_t> pgnHash;
};

struct MainlineSources {
    bool scratchMode = false;
    const ChessGame* currentGame = nullptr;  // the application's displayed game
    const ChessGame* modelGame = nullptr;    // the game model's loaded game
    bool hasActiveDatabase = false;
    const std::vector<ChessMove>* playbackMoves = nullptr;
    const std::vector<ChessMove>* boardHistory = nullptr;
    const std::vector<ChessMove>* modelMainline = nullptr;
    bool isPlaybackLoading = false;
    const CachedMainline* cache = nullptr;
};

// A per-run hash of a PGN text (never stored).
std::size_t pgnTextHash(std::string_view pgn);

// The displayed main line (never replays the PGN text).
std::vector<ChessMove> displayedMainline(const MainlineSources& s);
// The main line of a game as the pane caches it (replays the text when nothing else has it).
std::vector<ChessMove> immediateMainlineMoves(const ChessGame& game, const MainlineSources& s);
// The game's first move is Black's; in scratch mode the game model's FEN decides first.
bool startsBlack(const MainlineSources& s, const std::optional<std::string>& modelInitialFEN);
// The first full-move number, at least 1.
int initialFullmoveNumber(std::string_view pgn, bool scratchMode, const std::optional<std::string>& modelInitialFEN);

// Whether the game model's playback must be reloaded for the displayed game.
bool playbackNeedsSync(const std::optional<Uuid>& displayedGameId, const std::optional<Uuid>& loadedGameId,
                       const std::vector<ChessMove>& displayedMainlineMoves, const std::vector<ChessMove>& playbackMoves);

// FEN split at blanks, empty pieces dropped.
std::vector<std::string> fenFields(std::string_view fen);

}  // namespace velmora::notation
