#include "notation/DisplayedMainline.h"

#include "notation/NotationLinks.h"
#include "notation/PGNPaneScanners.h"
#include "pgn/PGNPlayback.h"

namespace velmora::notation {

namespace {
const std::vector<ChessMove> kNoMoves;
const std::vector<ChessMove>& orEmpty(const std::vector<ChessMove>* v) { return v ? *v : kNoMoves; }

bool sameId(const ChessGame* a, const ChessGame& b) { return a && a->id == b.id; }

std::optional<int> fullmoveField(const std::optional<std::string>& fen) {
    if (!fen) return std::nullopt;
    const auto f = fenFields(*fen);
    if (f.size() < 6) return std::nullopt;
    const auto n = readInteger(f[5]);
    if (!n) return std::nullopt;
    return *n > 1 ? static_cast<int>(std::min<std::int64_t>(*n, 1'000'000)) : 1;
}
}  // namespace

std::size_t pgnTextHash(std::string_view pgn) { return std::hash<std::string_view>{}(pgn); }

std::vector<std::string> fenFields(std::string_view fen) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < fen.size()) {
        while (i < fen.size() && fen[i] == ' ') ++i;
        std::size_t e = i;
        while (e < fen.size() && fen[e] != ' ') ++e;
        if (e > i) out.emplace_back(fen.substr(i, e - i));
        i = e;
    }
    return out;
}

std::vector<ChessMove> displayedMainline(const MainlineSources& s) {
    const auto& history = orEmpty(s.boardHistory);
    if (s.scratchMode) return history;
    const ChessGame* g = s.currentGame ? s.currentGame : s.modelGame;
    if (!g) return history;
    const bool database = s.hasActiveDatabase;
    const bool recorded = PGNPaneScanners::hasRecordedMovetext(g->pgn);
    if (!recorded && !database) return {};
    const auto& playback = orEmpty(s.playbackMoves);
    if (playback.empty() && !history.empty()) return history;
    if (!playback.empty() && sameId(s.modelGame, *g)) return playback;
    if (s.cache && s.cache->gameId == g->id && !s.cache->moves.empty()) return s.cache->moves;
    if (!recorded) return g->moves;
    if (s.cache && s.cache->gameId == g->id && s.cache->pgnHash && *s.cache->pgnHash == pgnTextHash(g->pgn))
        return s.cache->moves;
    if (!s.isPlaybackLoading) {
        if (database && !g->moves.empty()) return g->moves;
        return playback;
    }
    return {};
}

std::vector<ChessMove> immediateMainlineMoves(const ChessGame& g, const MainlineSources& s) {
    const bool database = !s.scratchMode && s.hasActiveDatabase;
    const bool recorded = PGNPaneScanners::hasRecordedMovetext(g.pgn);
    if (sameId(s.modelGame, g)) {
        if (!recorded && !database) return {};
        if (!orEmpty(s.playbackMoves).empty()) return *s.playbackMoves;
        if (pgnTextHash(s.modelGame->pgn) == pgnTextHash(g.pgn) && !orEmpty(s.modelMainline).empty()) return *s.modelMainline;
    } else if (!recorded && !database) {
        return {};
    }
    if (s.cache && s.cache->gameId == g.id && !s.cache->moves.empty()) return s.cache->moves;
    if (recorded) {
        auto replay = PGNPlayback::moves(g.pgn);
        if (!replay.empty()) return replay;
        if (database && !g.moves.empty()) return g.moves;
        return {};
    }
    return g.moves;
}

bool startsBlack(const MainlineSources& s, const std::optional<std::string>& modelInitialFEN) {
    if (s.scratchMode && modelInitialFEN) {
        const auto f = fenFields(*modelInitialFEN);
        if (f.size() >= 6) return f[1] == "b";
    }
    const ChessGame* g = s.currentGame ? s.currentGame : s.modelGame;
    if (!g) return false;
    return PGNPlayback::startsWithBlack(g->pgn);
}

int initialFullmoveNumber(std::string_view pgn, bool scratchMode, const std::optional<std::string>& modelInitialFEN) {
    if (scratchMode)
        if (const auto n = fullmoveField(modelInitialFEN)) return *n;
    if (const auto n = fullmoveField(PGNPlayback::initialFEN(pgn))) return *n;
    return 1;
}

bool playbackNeedsSync(const std::optional<Uuid>& displayedGameId, const std::optional<Uuid>& loadedGameId,
                       const std::vector<ChessMove>& displayed, const std::vector<ChessMove>& playback) {
    if (!displayedGameId) return false;
    if (!loadedGameId || *loadedGameId != *displayedGameId) return true;
    if (displayed.empty() && !playback.empty()) return true;
    if (displayed.size() != playback.size()) return true;
    for (std::size_t i = 0; i < displayed.size(); ++i) {
        const auto& a = displayed[i];
        const auto& b = playback[i];
        if (a.from != b.from || a.to != b.to || a.piece != b.piece || a.specialType != b.specialType || a.notation != b.notation)
            return true;
    }
    return false;
}

}  // namespace velmora::notation
