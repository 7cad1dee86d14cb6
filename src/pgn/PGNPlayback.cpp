#include "pgn/PGNPlayback.h"

#include "pgn/ChessNotationCleaner.h"
#include "pgn/ChessNotationNormalizer.h"
#include "pgn/LegacyPGNParser.h"
#include "pgn/PGNParser.h"
#include "pgn/PartialGame.h"
#include "pgn/PositionValidator.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <functional>
#include <array>
#include <cstdint>

namespace velmora::PGNPlayback {

using notation_detail::replaceAll;

namespace {

// Unicode white space and line breaks: the ASCII controls 9-13, space, U+0085
// and the separator categories.
bool isWhitespaceCodePoint(UChar32 c)
{
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    if (c == 0x85) return true;
    const int8_t t = u_charType(c);
    return t == U_SPACE_SEPARATOR || t == U_LINE_SEPARATOR || t == U_PARAGRAPH_SEPARATOR;
}

// Splits at Unicode white space; empty pieces are dropped.
template <class F>
void forEachWhitespaceSeparated(std::string_view text, F&& f)
{
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t n = int32_t(text.size());
    int32_t i = 0;
    int32_t start = -1;
    while (i < n) {
        const int32_t at = i;
        UChar32 c;
        if (s[i] < 0x80) {
            c = s[i++];
        } else {
            U8_NEXT(s, i, n, c);
        }
        if (isWhitespaceCodePoint(c)) {
            if (start >= 0) f(text.substr(size_t(start), size_t(at - start)));
            start = -1;
        } else if (start < 0) {
            start = at;
        }
    }
    if (start >= 0) f(text.substr(size_t(start)));
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// A move number followed by one or three dots, and nothing else.
bool isMoveNumberToken(std::string_view t)
{
    size_t i = 0;
    while (i < t.size() && isAsciiDigit(t[i])) ++i;
    if (i == 0) return false;
    const std::string_view rest = t.substr(i);
    return rest == "." || rest == "...";
}

struct MainlineVisitor : PGNVisitorDefaults {
    using Result = std::vector<std::string>;
    int64_t depth = 0;
    std::vector<std::string> moves;
    // Tokens past `limit` are counted, not kept.
    size_t limit = SIZE_MAX;
    size_t count = 0;
    void sanToken(ByteSlice s)
    {
        if (depth != 0 || s.empty()) return;
        if (++count <= limit) moves.push_back(s.toString());
    }
    void beginVariation() { ++depth; }
    void endVariation()
    {
        if (depth > 0) --depth;
    }
    Result endGame() { return std::move(moves); }
};

ChessColor opposite(ChessColor c) { return c == ChessColor::white ? ChessColor::black : ChessColor::white; }

const std::optional<ChessPiece>& at(const ChessBoard& b, int file, int rank) { return b.squares()[size_t(rank)][size_t(file)]; }

// A move resolved from a token, before it becomes a ChessMove record.
struct Resolved {
    ChessSquare from, to;
    PieceType piece = PieceType::pawn;
    std::optional<PieceType> captured;
    std::optional<SpecialMoveType> special;
    bool isCheck = false;
    bool isCheckmate = false;
    std::string notation;
};

std::optional<Resolved> castle(bool kingside, const ChessBoard& board)
{
    const int rank = board.currentPlayer() == ChessColor::white ? 0 : 7;
    const auto& king = at(board, 4, rank);
    if (!king) return std::nullopt;
    Resolved r;
    r.from = ChessSquare(4, rank);
    r.to = ChessSquare(kingside ? 6 : 2, rank);
    r.piece = king->type;
    r.special = SpecialMoveType::castling(kingside ? CastlingSide::kingside : CastlingSide::queenside);
    r.notation = kingside ? "O-O" : "O-O-O";
    return r;
}

std::pair<std::optional<int>, std::optional<int>> parseDisambiguator(std::string_view core, PieceType pieceType)
{
    std::string s(core);
    if (pieceType != PieceType::pawn && !s.empty() && notation_detail::isPieceLetter(s[0])) s.erase(0, 1);
    if (s.size() > 1) s.resize(s.size() - 2);
    std::string t;
    for (char c : s)
        if (c != 'x') t.push_back(c);
    if (const size_t eq = t.find('='); eq != std::string::npos) t.resize(eq);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.erase(0, 1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
    if (t.empty()) return {};
    if (t.size() == 2 && notation_detail::isFile(t[0]) && notation_detail::isRank(t[1]))
        return {t[0] - 'a', t[1] - '1'};
    if (t.size() >= 3) return {};
    if (notation_detail::isFile(t[0])) return {t[0] - 'a', std::nullopt};
    if (notation_detail::isRank(t[0])) return {std::nullopt, t[0] - '1'};
    return {};
}

// Candidate source squares; a side never has more than 10 pieces of one kind.
struct Candidates {
    std::array<ChessSquare, 16> squares;
    size_t count = 0;
    void push(ChessSquare s)
    {
        if (count < squares.size()) squares[count++] = s;
    }
};

// The board after a trial move, enough to test the mover's king.
bool leavesKingSafe(const ChessBoard& board, const ChessSquare& from, const ChessSquare& to)
{
    ChessBoard trial = board;
    const auto mover = at(board, from.file, from.rank);
    if (!mover) return !board.isInCheck(board.currentPlayer());
    if (mover->type == PieceType::pawn && from.file != to.file && !at(board, to.file, to.rank) &&
        board.enPassantTarget() && *board.enPassantTarget() == to)
        trial.setPiece(std::nullopt, ChessSquare(to.file, from.rank));
    trial.setPiece(mover, to);
    trial.setPiece(std::nullopt, from);
    return !trial.isInCheck(board.currentPlayer());
}

std::optional<ChessSquare> resolveLegalCandidate(const Candidates& candidates, const ChessSquare& to,
                                                 const ChessBoard& board)
{
    if (candidates.count == 0) return std::nullopt;
    if (candidates.count == 1) return candidates.squares[0];
    for (size_t i = 0; i < candidates.count; ++i)
        if (leavesKingSafe(board, candidates.squares[i], to)) return candidates.squares[i];
    return candidates.squares[0];
}

std::optional<ChessSquare> findPawnSource(const ChessSquare& to, std::string_view moveCore, std::optional<int> fileFilter,
                                          const ChessBoard& board)
{
    const ChessColor side = board.currentPlayer();
    const int forward = side == ChessColor::white ? 1 : -1;
    const int behind = to.rank - forward;
    Candidates raw;
    if (moveCore.find('x') != std::string_view::npos) {
        if (fileFilter)
            raw.push(ChessSquare(*fileFilter, behind));
        else {
            raw.push(ChessSquare(to.file - 1, behind));
            raw.push(ChessSquare(to.file + 1, behind));
        }
    } else {
        const int file = fileFilter.value_or(to.file);
        raw.push(ChessSquare(file, behind));
        raw.push(ChessSquare(file, behind - forward));
    }
    Candidates counted;
    for (size_t i = 0; i < raw.count; ++i) {
        const ChessSquare sq = raw.squares[i];
        if (!sq.isOnBoard()) continue;
        const auto& p = at(board, sq.file, sq.rank);
        if (!p || p->type != PieceType::pawn || p->color != side) continue;
        if (p->canMove(sq, to, board)) counted.push(sq);
    }
    return resolveLegalCandidate(counted, to, board);
}

std::optional<ChessSquare> findPieceForMove(const ChessSquare& to, PieceType type, std::optional<int> fileFilter,
                                            std::optional<int> rankFilter, const ChessBoard& board)
{
    const ChessColor side = board.currentPlayer();
    const auto& target = at(board, to.file, to.rank);
    if (target && target->color == side) return std::nullopt;
    // Walk back from the destination instead of scanning the board: the same
    // squares pass (movement pattern and clear path), then scan order is restored.
    Candidates candidates;
    auto consider = [&](int file, int rank) {
        if (fileFilter && *fileFilter != file) return;
        if (rankFilter && *rankFilter != rank) return;
        candidates.push(ChessSquare(file, rank));
    };
    auto isOurs = [&](const std::optional<ChessPiece>& p) { return p && p->type == type && p->color == side; };
    static constexpr int kKnight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    static constexpr int kAround[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    if (type == PieceType::knight || type == PieceType::king) {
        const auto& steps = type == PieceType::knight ? kKnight : kAround;
        for (const auto& d : steps) {
            const int f = to.file + d[0], r = to.rank + d[1];
            if (f < 0 || f > 7 || r < 0 || r > 7) continue;
            if (isOurs(at(board, f, r))) consider(f, r);
        }
    } else {
        for (const auto& d : kAround) {
            const bool diagonal = d[0] != 0 && d[1] != 0;
            if (type == PieceType::rook && diagonal) continue;
            if (type == PieceType::bishop && !diagonal) continue;
            int f = to.file + d[0], r = to.rank + d[1];
            while (f >= 0 && f <= 7 && r >= 0 && r <= 7) {
                const auto& p = at(board, f, r);
                if (p) {
                    if (isOurs(p)) consider(f, r);
                    break;
                }
                f += d[0];
                r += d[1];
            }
        }
    }
    std::sort(candidates.squares.begin(), candidates.squares.begin() + ptrdiff_t(candidates.count),
              [](const ChessSquare& a, const ChessSquare& b) { return a.rank != b.rank ? a.rank < b.rank : a.file < b.file; });
    return resolveLegalCandidate(candidates, to, board);
}

std::string_view stripMoveNumber(std::string_view t)
{
    size_t i = 0;
    while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
    const size_t digitsStart = i;
    while (i < t.size() && isAsciiDigit(t[i])) ++i;
    if (i == digitsStart || i >= t.size() || t[i] != '.') return t;
    ++i;
    if (t.substr(i, 2) == "..") i += 2;
    while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
    return t.substr(i);
}

std::optional<Resolved> resolve(std::string_view token, const ChessBoard& board)
{
    std::string cleaned = sanitizeNotation(stripMoveNumber(token));
    std::string core;
    core.reserve(cleaned.size());
    for (char c : cleaned)
        if (c != '+' && c != '#' && c != '!' && c != '?') core.push_back(c);

    if (core == "O-O" || core == "0-0" || core == "O-O-O" || core == "0-0-0")
        return castle(core.size() == 3, board);

    std::optional<PieceType> promotion;
    std::string_view moveCore = core;
    if (const size_t eq = core.find('='); eq != std::string::npos) {
        if (eq + 1 < core.size()) {
            const char letter = char(std::tolower(static_cast<unsigned char>(core[eq + 1])));
            promotion = parsePieceType(std::string_view(&letter, 1));
        }
        moveCore = std::string_view(core).substr(0, eq);
    }
    if (moveCore.size() < 2) return std::nullopt;
    const auto to = ChessSquare::fromNotation(moveCore.substr(moveCore.size() - 2));
    if (!to) return std::nullopt;
    // No move takes a king; in a position where one could, the token does not resolve.
    if (const auto& target = at(board, to->file, to->rank); target && target->type == PieceType::king) return std::nullopt;

    PieceType type = PieceType::pawn;
    std::optional<ChessSquare> from;
    switch (moveCore[0]) {
    case 'N': type = PieceType::knight; break;
    case 'B': type = PieceType::bishop; break;
    case 'R': type = PieceType::rook; break;
    case 'Q': type = PieceType::queen; break;
    case 'K': type = PieceType::king; break;
    default: break;
    }
    const auto [fileFilter, rankFilter] = parseDisambiguator(moveCore, type);
    if (type == PieceType::pawn)
        from = findPawnSource(*to, moveCore, fileFilter, board);
    else
        from = findPieceForMove(*to, type, fileFilter, rankFilter, board);
    if (!from) return std::nullopt;
    const auto& mover = at(board, from->file, from->rank);
    if (!mover) return std::nullopt;

    Resolved r;
    r.from = *from;
    r.to = *to;
    r.piece = mover->type;
    const auto& target = at(board, to->file, to->rank);
    if (target) r.captured = target->type;
    if (promotion) {
        r.special = SpecialMoveType::promotion(*promotion);
    } else if (mover->type == PieceType::pawn && moveCore.find('x') != std::string_view::npos && !target &&
               board.enPassantTarget() && *board.enPassantTarget() == *to) {
        r.special = SpecialMoveType::enPassant();
        r.captured = PieceType::pawn;
    }
    r.isCheck = token.find('+') != std::string_view::npos;
    r.isCheckmate = token.find('#') != std::string_view::npos;
    r.notation = std::move(cleaned);
    return r;
}

ChessMove toMove(Resolved&& r, std::string fen)
{
    const bool castling = r.special && r.special->isCastling();
    ChessMove m(r.from, r.to, r.piece, r.captured, r.special, castling ? false : r.isCheck,
                castling ? false : r.isCheckmate, false, std::move(r.notation), std::move(fen));
    return m;
}

constexpr std::array<std::string_view, 9> kResultTokens{
    "*", "1-0", "0-1", "1/2-1/2", "1\u20130", "0\u20131", "1/2\u20131/2", "\u00BD\u2013\u00BD", "\u00BD-\u00BD"};

} // namespace

bool isResultToken(std::string_view token)
{
    for (auto r : kResultTokens)
        if (token == r) return true;
    return false;
}

std::optional<std::string> initialFEN(std::string_view pgn)
{
    size_t pos = 0;
    while (pos <= pgn.size()) {
        size_t end = pgn.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = pgn.size();
        std::string_view line = pgn.substr(pos, end - pos);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        if (line.empty()) return std::nullopt;
        if (line.substr(0, 5) == "[FEN ") {
            const size_t q1 = line.find('"');
            const size_t q2 = q1 == std::string_view::npos ? q1 : line.find('"', q1 + 1);
            if (q2 != std::string_view::npos) return std::string(line.substr(q1 + 1, q2 - q1 - 1));
        }
        if (end >= pgn.size()) break;
        pos = end + ((pgn[end] == '\r' && end + 1 < pgn.size() && pgn[end + 1] == '\n') ? 2 : 1);
    }
    return std::nullopt;
}

bool startsWithBlack(std::string_view pgn)
{
    const auto fen = initialFEN(pgn);
    if (!fen) return false;
    std::vector<std::string_view> fields;
    size_t i = 0;
    const std::string_view f = *fen;
    while (i < f.size() && fields.size() < 2) {
        while (i < f.size() && f[i] == ' ') ++i;
        const size_t s = i;
        while (i < f.size() && f[i] != ' ') ++i;
        if (i > s) fields.push_back(f.substr(s, i - s));
    }
    return fields.size() >= 2 && fields[1] == "b";
}

size_t forEachTextScanToken(std::string_view pgn, const std::function<void(std::string_view)>& token)
{
    if (const size_t blank = pgn.find("\n\n"); blank != std::string_view::npos) pgn = pgn.substr(blank + 2);

    // Reused: bulk callers scan every game of a file.
    thread_local std::string out;
    // Never longer than the text: written through a pointer, without a capacity check per byte.
    out.resize(pgn.size());
    char* w = out.data();
    bool inComment = false, inBracket = false;
    int64_t depth = 0;
    bool lineStart = true;
    for (size_t i = 0; i < pgn.size(); ++i) {
        const char c = pgn[i];
        const bool wasLineStart = lineStart;
        lineStart = c == '\n' || c == '\r';
        if (inComment) {
            if (c == '}') inComment = false;
            continue;
        }
        if (inBracket) {
            if (c == ']') inBracket = false;
            continue;
        }
        // A ";" comment runs to the end of its line; a "%" line is an escape line.
        if (c == ';' || (c == '%' && wasLineStart)) {
            while (i + 1 < pgn.size() && pgn[i + 1] != '\n' && pgn[i + 1] != '\r') ++i;
            *w++ = ' ';
            continue;
        }
        switch (c) {
        case '{': inComment = true; *w++ = ' '; break;
        case '[': inBracket = true; break;
        case '(': ++depth; *w++ = ' '; break;
        case ')': if (depth > 0) --depth; *w++ = ' '; break;
        default:
            if (depth == 0) *w++ = c;
            break;
        }
    }
    out.resize(size_t(w - out.data()));
    // The callback may scan another game on this thread; it reads from a buffer of its own.
    std::string text = std::move(out);
    size_t count = 0;
    bool ended = false;
    forEachWhitespaceSeparated(text, [&](std::string_view piece) {
        if (ended) return;
        // A result ends the game: what follows belongs to another one.
        if (isResultToken(piece)) {
            ended = true;
            return;
        }
        if (piece.front() == '$' || isMoveNumberToken(piece)) return;
        ++count;
        token(piece);
    });
    out = std::move(text);
    return count;
}

std::vector<std::string> textScanMainlineSAN(std::string_view pgn)
{
    std::vector<std::string> tokens;
    forEachTextScanToken(pgn, [&](std::string_view piece) { tokens.emplace_back(piece); });
    return tokens;
}

namespace {

// The parser's mainline tokens, at most `limit` of them; `count` is how many there were.
std::vector<std::string> streamingMainline(std::string_view pgn, size_t limit, size_t& count)
{
    count = 0;
    try {
        PGNParser parser = PGNParser::fromMemory(std::string(pgn), 131072, PGNParser::Mode::permissive, false);
        MainlineVisitor visitor;
        visitor.limit = limit;
        auto r = parser.readGame(visitor);
        count = visitor.count;
        if (r) return std::move(*r);
    } catch (...) {
    }
    return {};
}

// The readers of mainlineSAN() in turn, keeping at most `limit` tokens; `tooLong` when the
// mainline holds more, and then nothing is returned.
std::vector<std::string> collectMainlineSAN(std::string_view pgn, size_t limit, bool& tooLong)
{
    std::vector<std::string> tokens;
    const size_t count = forEachTextScanToken(pgn, [&](std::string_view piece) {
        if (tokens.size() < limit) tokens.emplace_back(piece);
    });
    tooLong = count > limit;
    if (tooLong) return {};
    if (!tokens.empty()) return tokens;
    size_t streamed = 0;
    tokens = streamingMainline(pgn, limit, streamed);
    tooLong = streamed > limit;
    if (tooLong) return {};
    if (!tokens.empty()) return tokens;
    try {
        const auto games = LegacyPGNParser::parseGames(pgn);
        if (!games.empty())
            for (const auto& m : games.front().moves) tokens.push_back(m.notation);
    } catch (...) {
        tokens.clear();
    }
    tooLong = tokens.size() > limit;
    if (tooLong) return {};
    return tokens;
}

} // namespace

std::vector<std::string> streamingMainlineSAN(std::string_view pgn)
{
    size_t count = 0;
    return streamingMainline(pgn, SIZE_MAX, count);
}

std::vector<std::string> mainlineSAN(std::string_view pgn)
{
    bool tooLong = false;
    return collectMainlineSAN(pgn, SIZE_MAX, tooLong);
}

std::string sanitizeNotation(std::string_view token)
{
    namespace N = ChessNotationNormalizer;
    namespace C = ChessNotationCleaner;
    if (N::isStandardSAN(token)) return std::string(token);

    std::string s = N::replaceFigurines(token);
    s = N::applyLanguageConversion(s, N::detectLanguage(token));
    s = N::cleanupNotation(s);
    s = C::smartReplaceCorruptedPieces(s);
    {
        // Runs of two or more replacement characters become one "?".
        const std::string_view rep = "\xEF\xBF\xBD";
        std::string t;
        size_t i = 0;
        while (i < s.size()) {
            size_t run = 0;
            while (s.compare(i + run * 3, 3, rep) == 0) ++run;
            if (run >= 2) {
                t.push_back('?');
                i += run * 3;
            } else if (run == 1) {
                t.append(rep);
                i += 3;
            } else {
                t.push_back(s[i++]);
            }
        }
        s = std::move(t);
    }
    s = C::fixAtSymbolCorruption(s);
    s = C::fixComplexCorruptions(s);
    s = C::fixPieceLetterCorruptions(s);
    s = N::replaceFigurines(s);
    for (std::string_view invisible : {"\u200E", "\u200F", "\u200B"}) s = replaceAll(s, invisible, "");
    s = replaceAll(s, "\u00A0", " ");
    s = C::normalizeSpacing(s);
    s = C::fixNotationVariations(s);
    s = C::validateAndRepair(s);
    s = C::sanitizeMoveToken(s);
    s = replaceAll(s, "\u00D7", "x");
    for (std::string_view dash : {"\u2013", "\u2014", "\u2012"}) s = replaceAll(s, dash, "-");
    std::string compact;
    forEachWhitespaceSeparated(s, [&](std::string_view piece) { compact.append(piece); });
    return compact;
}

std::optional<ChessMove> parseMove(std::string_view token, const ChessBoard& board)
{
    auto r = resolve(token, board);
    if (!r) return std::nullopt;
    return toMove(std::move(*r), board.toFEN());
}

namespace {

void applyResolved(const ChessSquare& from, const ChessSquare& to, const std::optional<SpecialMoveType>& special,
                   ChessBoard& board)
{
    if (!from.isOnBoard()) return;
    const auto moving = at(board, from.file, from.rank);
    if (!moving) return;
    const auto captured = to.isOnBoard() ? at(board, to.file, to.rank) : std::nullopt;

    CastlingRights rights = board.castlingRights();
    const bool white = moving->color == ChessColor::white;
    if (moving->type == PieceType::king) {
        (white ? rights.whiteKingside : rights.blackKingside) = false;
        (white ? rights.whiteQueenside : rights.blackQueenside) = false;
    }
    if (moving->type == PieceType::rook) {
        const int home = white ? 0 : 7;
        if (from.rank == home && from.file == 0) (white ? rights.whiteQueenside : rights.blackQueenside) = false;
        if (from.rank == home && from.file == 7) (white ? rights.whiteKingside : rights.blackKingside) = false;
    }
    if (captured && captured->type == PieceType::rook) {
        if (captured->color == ChessColor::white && to.rank == 0) {
            if (to.file == 0) rights.whiteQueenside = false;
            if (to.file == 7) rights.whiteKingside = false;
        } else if (captured->color == ChessColor::black && to.rank == 7) {
            if (to.file == 0) rights.blackQueenside = false;
            if (to.file == 7) rights.blackKingside = false;
        }
    }
    if (!(rights == board.castlingRights())) board.setCastlingRights(rights);

    const bool enPassant = (moving->type == PieceType::pawn && from.file != to.file && !captured &&
                            board.enPassantTarget() && *board.enPassantTarget() == to) ||
                           (special && special->isEnPassant());

    ChessPiece placed = *moving;
    if (special && special->isPromotion()) placed = ChessPiece(special->promotionPiece, moving->color);
    board.setPiece(placed, to);
    board.setPiece(std::nullopt, from);
    if (enPassant) board.setPiece(std::nullopt, ChessSquare(to.file, from.rank));

    if (special && special->isCastling()) {
        const bool kingside = special->castlingSide == CastlingSide::kingside;
        const ChessSquare rookFrom(kingside ? 7 : 0, from.rank);
        if (const auto rook = at(board, rookFrom.file, rookFrom.rank)) {
            board.setPiece(rook, ChessSquare(kingside ? 5 : 3, from.rank));
            board.setPiece(std::nullopt, rookFrom);
        }
    }

    if (moving->type == PieceType::pawn && std::abs(to.rank - from.rank) == 2)
        board.setEnPassantTarget(ChessSquare(from.file, (from.rank + to.rank) / 2));
    else if (board.enPassantTarget())
        board.setEnPassantTarget(std::nullopt);

    board.setHalfmoveClock((moving->type == PieceType::pawn || captured || enPassant) ? 0 : board.halfmoveClock() + 1);
    if (moving->color == ChessColor::black) board.setFullmoveNumber(board.fullmoveNumber() + 1);
    board.setCurrentPlayer(opposite(board.currentPlayer()));
}

} // namespace

void applyMove(const ChessMove& move, ChessBoard& board)
{
    applyResolved(move.from, move.to, move.specialType, board);
}

bool playToken(std::string_view token, ChessBoard& board)
{
    if (isResultToken(token) || token == ".") return false;
    const auto r = resolve(token, board);
    if (!r) return false;
    applyResolved(r->from, r->to, r->special, board);
    return true;
}

namespace {

// The start position of the replay: the FEN tag's, or the standard one when there is no
// readable FEN tag.
ChessBoard startBoard(std::string_view pgn)
{
    if (const auto fen = initialFEN(pgn)) {
        try {
            return ChessBoard(*fen);
        } catch (...) {
        }
    }
    return ChessBoard();
}

std::vector<ChessMove> replayMainline(std::string_view pgn, bool withFEN)
{
    ChessBoard board = startBoard(pgn);
    // Never replay from a position that lacks a king or lets the side to move take one.
    if (PositionValidator::startPositionRefusal(board)) return {};
    bool tooLong = false;
    const std::vector<std::string> tokens = collectMainlineSAN(pgn, PartialGame::kMaxPlies, tooLong);
    if (tooLong) return {};
    std::vector<ChessMove> out;
    out.reserve(tokens.size());
    for (const auto& token : tokens) {
        if (isResultToken(token)) break;
        if (token == ".") continue;
        auto r = resolve(token, board);
        if (!r) continue;
        // Build the record first (applyMove reads only its squares and kind).
        ChessMove m = toMove(std::move(*r), {});
        applyMove(m, board);
        if (withFEN) m.fen = board.toFEN();
        out.push_back(std::move(m));
    }
    return out;
}
} // namespace

std::vector<ChessMove> moves(std::string_view pgn) { return replayMainline(pgn, true); }

std::vector<ChessMove> movesWithoutFEN(std::string_view pgn) { return replayMainline(pgn, false); }

std::optional<std::string> refusalReason(std::string_view pgn)
{
    if (auto reason = PositionValidator::startPositionRefusal(startBoard(pgn))) return reason;
    bool tooLong = false;
    collectMainlineSAN(pgn, PartialGame::kMaxPlies, tooLong);
    if (tooLong) return PartialGame::tooManyPliesReason();
    return std::nullopt;
}

} // namespace velmora::PGNPlayback
