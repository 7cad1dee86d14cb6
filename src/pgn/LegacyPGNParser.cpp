#include "pgn/LegacyPGNParser.h"

#include "chess/PGNDate.h"

#include <cctype>
#include <charconv>
#include <map>

namespace velmora {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool isResult(std::string_view t) { return t == "1-0" || t == "0-1" || t == "1/2-1/2" || t == "*"; }

// A line that opens an Event tag: optional white space, "[Event", white space,
// a quote, and later on the line a quote directly followed by "]".
bool isEventLine(std::string_view line)
{
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (line.substr(i, 6) != "[Event") return false;
    i += 6;
    const size_t ws = i;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == ws || i >= line.size() || line[i] != '"') return false;
    return line.find("\"]", i + 1) != std::string_view::npos;
}

std::vector<std::string_view> splitOn(std::string_view text, std::string_view sep)
{
    std::vector<std::string_view> out;
    size_t pos = 0;
    for (;;) {
        const size_t hit = text.find(sep, pos);
        if (hit == std::string_view::npos) break;
        out.push_back(text.substr(pos, hit - pos));
        pos = hit + sep.size();
    }
    out.push_back(text.substr(pos));
    return out;
}

// Removes every run from `open` to the first following `close`.
std::string removeDelimited(std::string_view text, char open, char close)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == open) {
            const size_t end = text.find(close, i + 1);
            if (end != std::string_view::npos) {
                i = end + 1;
                continue;
            }
        }
        out.push_back(text[i++]);
    }
    return out;
}

std::string removeNAGs(std::string_view text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '$' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
            ++i;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
            continue;
        }
        out.push_back(text[i++]);
    }
    return out;
}

std::optional<int64_t> parseInt(std::string_view s)
{
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    int64_t v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

std::optional<std::string> tag(const std::map<std::string, std::string>& tags, const char* name)
{
    auto it = tags.find(name);
    if (it == tags.end()) return std::nullopt;
    return it->second;
}

} // namespace

std::vector<ChessGame> LegacyPGNParser::parseGames(std::string_view text)
{
    text = trim(text);
    std::vector<std::string_view> chunks;
    std::vector<size_t> starts;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        if (isEventLine(text.substr(pos, end - pos))) starts.push_back(pos);
        pos = end + 1;
    }
    std::vector<std::string> owned;
    if (!starts.empty()) {
        for (size_t i = 0; i < starts.size(); ++i) {
            const size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
            owned.emplace_back(trim(text.substr(starts[i], end - starts[i])));
        }
    } else {
        auto pieces = splitOn(text, "\n\n[");
        if (pieces.size() >= 2) {
            for (size_t i = 0; i < pieces.size(); ++i) {
                std::string piece;
                if (i) piece.push_back('[');
                piece.append(pieces[i]);
                owned.push_back(std::move(piece));
            }
        } else {
            for (auto p : splitOn(text, "\n\n\n")) owned.emplace_back(p);
        }
        for (auto& o : owned) o = std::string(trim(o));
    }
    std::vector<ChessGame> games;
    for (const auto& chunk : owned) {
        if (chunk.empty()) continue;
        if (auto g = parseGame(chunk)) games.push_back(std::move(*g));
    }
    return games;
}

std::optional<ChessGame> LegacyPGNParser::parseGame(std::string_view chunk)
{
    std::map<std::string, std::string> tags;
    std::string movetext;
    size_t pos = 0;
    while (pos <= chunk.size()) {
        size_t end = chunk.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = chunk.size();
        const std::string_view line = trim(chunk.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty()) {
            if (end >= chunk.size()) break;
            continue;
        }
        if (line.front() == '[') {
            if (line.back() == ']') {
                const auto pieces = splitOn(line.substr(1, line.size() - 2), " \"");
                if (pieces.size() >= 2)
                    tags[std::string(pieces[0])] =
                        pieces[1].empty() ? std::string() : std::string(pieces[1].substr(0, pieces[1].size() - 1));
            }
        } else {
            movetext.append(line);
            movetext.push_back(' ');
        }
        if (end >= chunk.size()) break;
    }
    const auto white = tag(tags, "White");
    const auto black = tag(tags, "Black");
    const auto resultText = tag(tags, "Result");
    if (!white || !black || !resultText) return std::nullopt;
    const auto result = parseGameResult(*resultText);
    if (!result) return std::nullopt;

    ChessGame g;
    g.id = Uuid::random();
    g.white = *white;
    g.black = *black;
    g.result = *result;
    const auto dateTag = tag(tags, "Date");
    const auto date = dateTag ? parsePGNDate(*dateTag) : std::nullopt;
    g.date = date ? *date : instantNow();
    g.event = tag(tags, "Event");
    g.site = tag(tags, "Site");
    g.round = tag(tags, "Round");
    if (auto e = tag(tags, "WhiteElo")) g.whiteElo = parseInt(*e);
    if (auto e = tag(tags, "BlackElo")) g.blackElo = parseInt(*e);
    g.eco = tag(tags, "ECO");
    g.opening = tag(tags, "Opening");
    g.timeControl = tag(tags, "TimeControl");
    g.pgn = std::string(chunk);
    g.moves = parseMoves(movetext);
    return g;
}

std::vector<ChessMove> LegacyPGNParser::parseMoves(std::string_view movetext)
{
    ChessBoard board;
    std::string text = removeDelimited(movetext, '{', '}');
    text = removeDelimited(text, '(', ')');
    text = removeNAGs(text);
    std::vector<ChessMove> moves;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i])) ++i;
        const size_t start = i;
        while (i < text.size() && !isSpace(text[i])) ++i;
        if (i == start) break;
        const std::string_view token = std::string_view(text).substr(start, i - start);
        if (token.find('.') != std::string_view::npos || isResult(token)) continue;
        if (auto m = parseMove(token, board)) {
            applyMove(*m, board);
            moves.push_back(std::move(*m));
        }
    }
    return moves;
}

std::optional<ChessMove> LegacyPGNParser::parseMove(std::string_view token, const ChessBoard& board)
{
    std::string core;
    for (char c : token)
        if (c != '+' && c != '#' && c != '!' && c != '?') core.push_back(c);
    const ChessColor side = board.currentPlayer();
    if (core == "O-O" || core == "O-O-O") {
        const int rank = side == ChessColor::white ? 0 : 7;
        const auto king = board.piece(ChessSquare(4, rank));
        if (!king) return std::nullopt;
        const bool kingside = core == "O-O";
        return ChessMove(ChessSquare(4, rank), ChessSquare(kingside ? 6 : 2, rank), king->type, std::nullopt,
                         SpecialMoveType::castling(kingside ? CastlingSide::kingside : CastlingSide::queenside), false,
                         false, false, core, board.toFEN());
    }
    if (core.size() < 2) return std::nullopt;
    const auto to = ChessSquare::fromNotation(std::string_view(core).substr(core.size() - 2));
    if (!to) return std::nullopt;
    PieceType type = PieceType::pawn;
    switch (core[0]) {
    case 'N': type = PieceType::knight; break;
    case 'B': type = PieceType::bishop; break;
    case 'R': type = PieceType::rook; break;
    case 'Q': type = PieceType::queen; break;
    case 'K': type = PieceType::king; break;
    default: break;
    }
    std::optional<ChessSquare> from;
    for (int rank = 0; rank < 8 && !from; ++rank) {
        for (int file = 0; file < 8; ++file) {
            const ChessSquare sq(file, rank);
            const auto p = board.piece(sq);
            if (!p || p->color != side || p->type != type) continue;
            const int dx = std::abs(to->file - file), dy = std::abs(to->rank - rank);
            bool reach = false;
            switch (type) {
            case PieceType::pawn: reach = p->canPawnMove(sq, *to, board); break;
            case PieceType::knight: reach = (dx == 1 && dy == 2) || (dx == 2 && dy == 1); break;
            case PieceType::bishop: reach = dx == dy && board.isPathClear(sq, *to); break;
            case PieceType::rook: reach = (dx == 0 || dy == 0) && board.isPathClear(sq, *to); break;
            case PieceType::queen: reach = (dx == 0 || dy == 0 || dx == dy) && board.isPathClear(sq, *to); break;
            case PieceType::king: reach = dx <= 1 && dy <= 1; break;
            }
            if (reach) {
                from = sq;
                break;
            }
        }
    }
    if (!from) return std::nullopt;
    const auto target = board.piece(*to);
    return ChessMove(*from, *to, type, target ? std::optional<PieceType>(target->type) : std::nullopt, std::nullopt,
                     token.find('+') != std::string_view::npos, token.find('#') != std::string_view::npos, false,
                     std::string(token), board.toFEN());
}

void LegacyPGNParser::applyMove(const ChessMove& move, ChessBoard& board)
{
    if (!move.from.isOnBoard()) return;
    const auto piece = board.piece(move.from);
    if (!piece) return;
    board.setPiece(piece, move.to);
    board.setPiece(std::nullopt, move.from);
    if (move.specialType && move.specialType->isCastling()) {
        const bool kingside = move.specialType->castlingSide == CastlingSide::kingside;
        const ChessSquare rookFrom(kingside ? 7 : 0, move.from.rank);
        if (const auto rook = board.piece(rookFrom)) {
            board.setPiece(rook, ChessSquare(kingside ? 5 : 3, move.from.rank));
            board.setPiece(std::nullopt, rookFrom);
        }
    }
    board.setCurrentPlayer(board.currentPlayer() == ChessColor::white ? ChessColor::black : ChessColor::white);
}

} // namespace velmora
