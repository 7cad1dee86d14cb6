#include "pgn/PGNNumbering.h"

#include "pgn/PGNNormalizer.h"
#include "pgn/PGNParser.h"
#include "pgn/VelmoraGameVisitor.h"

#include <cstdint>

namespace velmora {

namespace {

using namespace pgntext;

// "[NBRQK]?[a-h]?[1-8]?x?[a-h][1-8](?:=[NBRQK])?", or castling with letter O or digit zero.
bool isCoreMove(std::string_view t) {
    if (t == "O-O" || t == "O-O-O" || t == "0-0" || t == "0-0-0") return true;
    auto in = [](char c, std::string_view set) { return set.find(c) != std::string_view::npos; };
    std::size_t end = t.size();
    if (end >= 2 && t[end - 2] == '=') {
        if (!in(t[end - 1], "NBRQK")) return false;
        end -= 2;
    }
    if (end < 2 || t[end - 2] < 'a' || t[end - 2] > 'h' || t[end - 1] < '1' || t[end - 1] > '8') return false;
    end -= 2;
    std::size_t i = 0;
    if (i < end && in(t[i], "NBRQK")) ++i;
    if (i < end && t[i] >= 'a' && t[i] <= 'h') ++i;
    if (i < end && t[i] >= '1' && t[i] <= '8') ++i;
    if (i < end && t[i] == 'x') ++i;
    return i == end;
}

// A mainline move for numbering. Check, mate and annotation marks are looked past, so that
// "O-O+" or "Nf3?!" count as the moves they are.
bool isNumberedMove(std::string_view token) {
    std::size_t end = token.size();
    while (end > 0 && (token[end - 1] == '+' || token[end - 1] == '#' || token[end - 1] == '!' || token[end - 1] == '?'))
        --end;
    return isCoreMove(token.substr(0, end));
}

}  // namespace

PGNNumbering::Parsed PGNNumbering::splitAndParse(std::string_view pgn) {
    Parsed parsed;
    parsed.headerText = splitTagSection(pgn).header;
    try {
        PGNParser parser = PGNParser::fromMemory(std::string(pgn), 131072);
        VelmoraGameVisitor visitor(false, false);
        if (auto game = parser.readGame(visitor)) {
            parsed.headers = std::move(game->headers);
            parsed.tokens = std::move(game->movetextTokens);
        }
    } catch (...) {
        parsed.headers.clear();
        parsed.tokens.clear();
    }
    return parsed;
}

std::string PGNNumbering::ensureMoveNumbers(std::string_view pgn) {
    Parsed parsed = splitAndParse(pgn);
    if (parsed.tokens.empty()) return std::string(pgn);

    FenStart start;
    if (auto it = parsed.headers.find("FEN"); it != parsed.headers.end()) start = fenStart(it->second);
    const std::int64_t b = start.blackToMove ? 1 : 0;

    std::vector<std::string> out;
    out.reserve(parsed.tokens.size() + parsed.tokens.size() / 2 + 2);
    int depth = 0;
    std::int64_t plies = 0;
    bool lastWasMove = false;
    bool blackNumberWritten = false;
    for (std::string& raw : parsed.tokens) {
        const std::string_view token = trim(raw);
        if (token.empty()) continue;
        if (token == "(") {
            ++depth;
            out.emplace_back(token);
            lastWasMove = false;
        } else if (token == ")") {
            out.emplace_back(token);
            if (depth > 0) --depth;
            lastWasMove = false;
        } else if (isResultToken(token)) {
            out.emplace_back(token);
            lastWasMove = false;
        } else if (isMoveNumberToken(token)) {
            if (depth > 0) {
                out.emplace_back(token);
                lastWasMove = false;
            }
        } else if (isNAGToken(token)) {
            if (depth == 0) {
                if (lastWasMove) out.emplace_back(token);
                else lastWasMove = false;
            } else {
                out.emplace_back(token);
                lastWasMove = false;
            }
        } else if (depth == 0 && isNumberedMove(token)) {
            const std::int64_t number = start.moveNumber + (plies + b) / 2;
            if (plies == 0 && b == 1 && !blackNumberWritten) {
                out.push_back(std::to_string(number) + "...");
                blackNumberWritten = true;
            } else if ((plies + b) % 2 == 0) {
                out.push_back(std::to_string(number) + ".");
            }
            out.emplace_back(token);
            ++plies;
            lastWasMove = true;
        } else {
            out.emplace_back(token);
            lastWasMove = false;
        }
    }
    if (auto it = parsed.headers.find("Result"); it != parsed.headers.end() && !it->second.empty()) {
        if (out.empty() || out.back() != it->second) out.push_back(it->second);
    }

    std::string movetext = wrapLogically(out);
    if (parsed.headerText.empty()) return movetext;
    std::string result;
    result.reserve(parsed.headerText.size() + 2 + movetext.size());
    result.append(parsed.headerText);
    result.append("\n\n");
    result.append(movetext);
    return result;
}

std::string PGNNumbering::wrapLogically(const std::vector<std::string>& tokens) {
    auto isMoveNumber = [](const std::string& t) {
        return !t.empty() && isNumeric(decodeAt(t, 0).value) && t.back() == '.';
    };
    std::string result;
    std::vector<const std::string*> line;
    std::size_t length = 0;
    bool firstLine = true;
    auto finish = [&](std::size_t count) {
        if (count == 0) return;
        if (!firstLine) result.push_back('\n');
        firstLine = false;
        for (std::size_t k = 0; k < count; ++k) {
            if (k) result.push_back(' ');
            result.append(*line[k]);
        }
    };
    for (const std::string& t : tokens) {
        const std::size_t tokenLength = graphemeCount(t);
        if (line.empty()) {
            line.push_back(&t);
            length = tokenLength;
            continue;
        }
        const std::size_t extended = length + 1 + tokenLength;
        if (extended <= kLineWidth) {
            line.push_back(&t);
            length = extended;
            continue;
        }
        if (isMoveNumber(*line.back())) {
            const std::string* number = line.back();
            finish(line.size() - 1);
            line.clear();
            line.push_back(number);
            line.push_back(&t);
            length = graphemeCount(*number) + 1 + tokenLength;
        } else {
            finish(line.size());
            line.clear();
            line.push_back(&t);
            length = tokenLength;
        }
    }
    finish(line.size());
    return result;
}

}  // namespace velmora
