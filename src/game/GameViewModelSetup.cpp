// Positions and bare lines put on the board without a game record, and the edits of position set-up.
#include <variant>

#include "chess/ChessPosition.h"
#include "game/GameSupport.h"
#include "game/GameViewModel.h"
#include "pgn/PositionValidator.h"
#include "platform/Log.h"

namespace velmora {

namespace {

// The position of a FEN when it reads and passes the set-up checks; else the reasons.
std::variant<ChessBoard, std::vector<std::string>> checkedPosition(const std::string& fen) {
    try {
        ChessBoard board(gamesupport::trimmedFEN(fen));
        std::vector<std::string> problems = PositionValidator::validate(board);
        if (!problems.empty()) return problems;
        return board;
    } catch (const ChessError& e) {
        return std::vector<std::string>{e.what()};
    }
}

void logRefusal(const char* what, const std::string& fen, const std::vector<std::string>& problems) {
    std::string reasons;
    for (const auto& p : problems) reasons += (reasons.empty() ? "" : "; ") + p;
    VLOG_INFOF(Log::Category::ViewModel, "[SETUP] {} refused for FEN '{}': {}", what, fen, reasons);
}

}  // namespace

std::vector<std::string> GameViewModel::loadPosition(const std::string& fen) {
    auto checked = checkedPosition(fen);
    if (auto* problems = std::get_if<std::vector<std::string>>(&checked)) {
        logRefusal("Position", fen, *problems);
        return *problems;
    }
    initialFEN_ = fen;
    clearDeletionHistory();
    setLastMove(std::nullopt);
    correspondingSquaresByPly_.clear();
    if (!correspondingSquareAnnotations_.empty()) {
        correspondingSquareAnnotations_.clear();
        emit correspondingSquareAnnotationsChanged();
    }
    setBoard(std::get<ChessBoard>(std::move(checked)));
    return {};
}

std::vector<std::string> GameViewModel::loadScratchLine(const std::string& startFEN, const std::vector<ChessMove>& moves,
                                                        const std::optional<std::string>& finalFEN) {
    auto checked = checkedPosition(startFEN);
    if (auto* problems = std::get_if<std::vector<std::string>>(&checked)) {
        logRefusal("Scratch line", startFEN, *problems);
        return *problems;
    }
    // Replay on the rules core: the line stops at its first move that is not legal where it stands.
    ChessBoard board = std::get<ChessBoard>(std::move(checked));
    std::vector<ChessMove> line;
    line.reserve(moves.size());
    for (const ChessMove& move : moves) {
        const ChessPosition position = gamesupport::positionOf(board);
        std::optional<ChessMove> legal;
        const PieceType wantedPromotion =
            move.specialType && move.specialType->isPromotion() ? move.specialType->promotionPiece : PieceType::queen;
        for (ChessMove& candidate : position.generateLegalMoves(move.from)) {
            const bool promotes = candidate.specialType && candidate.specialType->isPromotion();
            if (candidate.to == move.to && (!promotes || candidate.specialType->promotionPiece == wantedPromotion)) {
                legal = std::move(candidate);
                break;
            }
        }
        if (!legal) {
            VLOG_INFOF(Log::Category::ViewModel, "[SETUP] Scratch line stops at move {} ({}): not legal in {}",
                       line.size() + 1, move.uciString(), board.toFEN());
            break;
        }
        board = board.makeMove(*legal);
        line.push_back(move);
    }
    if (line.size() == moves.size() && finalFEN) {
        try {
            board = ChessBoard(*finalFEN);
        } catch (const ChessError&) {
            // An unreadable final position: the replayed one stands.
        }
    }

    initialFEN_ = startFEN == ChessBoard::kStartFEN ? std::nullopt : std::optional<std::string>(startFEN);
    clearDeletionHistory();
    correspondingSquaresByPly_.clear();
    if (!correspondingSquareAnnotations_.empty()) {
        correspondingSquareAnnotations_.clear();
        emit correspondingSquareAnnotationsChanged();
    }
    board.setMoveHistory(line);
    setBoard(std::move(board));
    setMainlineMoves(line);
    setCurrentPly(int(line.size()));
    setLastMove(line.empty() ? std::nullopt : std::optional<ChessMove>(line.back()));
    playbackMoves_.clear();
    setIsPlaying(false);
    setActiveVariationId(std::nullopt);
    if (!variations_.empty()) {
        setVariations({});
        loadedVariationAnchors_.clear();
    }
    refreshTotalPly();
    updateCurrentAnnotations();
    if (openingBookPaneVisible()) updateOpeningBookPosition();
    return {};
}

void GameViewModel::clearBoard(bool keepSideToMove) {
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) board_.setPiece(std::nullopt, ChessSquare(file, rank));
    if (!keepSideToMove) board_.setCurrentPlayer(ChessColor::white);
    board_.setCastlingRights(CastlingRights::none());
    board_.setEnPassantTarget(std::nullopt);
    board_.setHalfmoveClock(0);
    board_.setFullmoveNumber(1);
    emit boardChanged();
}

void GameViewModel::toggleSideToMove() {
    board_.setCurrentPlayer(gamesupport::otherColor(board_.currentPlayer()));
    emit boardChanged();
}

}  // namespace velmora
