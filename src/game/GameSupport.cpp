#include "game/GameSupport.h"

#include <cctype>

#include "annotations/PGNCommentEditor.h"
#include "pgn/PGNExporter.h"
#include "pgn/PGNPlayback.h"

namespace velmora::gamesupport {

std::string textWithMainline(const ChessGame& game, const std::vector<std::string>& sans) {
    ChessGame base = game;
    const std::vector<std::string> existing = PGNPlayback::mainlineSAN(game.pgn);
    size_t common = 0;
    while (common < existing.size() && common < sans.size() && existing[common] == sans[common]) ++common;
    // The exporter only extends a mainline: cut what differs first.
    if (common < existing.size()) base.pgn = PGNCommentEditor::truncateMainlineAfter(game.pgn, int64_t(common));
    return PGNExporter::exportGameWithNewMoves(base, sans);
}

std::string separateGluedMoveNumbers(const std::string& pgn) {
    const size_t lf = pgn.find("\n\n");
    const size_t start = lf == std::string::npos ? 0 : lf + 2;
    std::string out = pgn.substr(0, start);
    out.reserve(pgn.size() + 64);
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    bool tokenStart = true;
    for (size_t i = start; i < pgn.size();) {
        const char c = pgn[i];
        if (c == '{' || c == '[') {
            const size_t close = pgn.find(c == '{' ? '}' : ']', i + 1);
            const size_t end = close == std::string::npos ? pgn.size() : close + 1;
            out.append(pgn, i, end - i);
            i = end;
            tokenStart = true;
            continue;
        }
        if (tokenStart && isDigit(c)) {
            size_t j = i;
            while (j < pgn.size() && isDigit(pgn[j])) ++j;
            size_t k = j;
            while (k < pgn.size() && pgn[k] == '.') ++k;
            const bool glued = k > j && k < pgn.size() && (std::isalpha(static_cast<unsigned char>(pgn[k])) || pgn[k] == '0');
            out.append(pgn, i, k - i);
            if (glued) out.push_back(' ');
            i = k;
            tokenStart = glued;
            continue;
        }
        out.push_back(c);
        tokenStart = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '(' || c == ')' || c == '}';
        ++i;
    }
    return out;
}

}  // namespace velmora::gamesupport
