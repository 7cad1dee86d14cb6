#include "pgn/PGNExporter.h"

#include "chess/ChessBoard.h"
#include "chess/PGNDate.h"
#include "pgn/PGNNormalizer.h"
#include "pgn/PGNNumbering.h"
#include "pgn/PGNPlayback.h"

namespace velmora {

namespace {

using pgntext::parseTagLine;
using pgntext::trim;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

template <typename F>
void forEachLine(std::string_view text, F&& f) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t nl = text.find('\n', start);
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        f(text.substr(start, end - start), start, end);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
}

std::string tagLine(std::string_view name, std::string_view escapedValue) {
    std::string line;
    line.reserve(name.size() + escapedValue.size() + 5);
    line.push_back('[');
    line.append(name);
    line.append(" \"");
    line.append(escapedValue);
    line.append("\"]");
    return line;
}

// A tag section held as its lines; each line is a tag pair whose name is kept for look-ups.
struct TagSection {
    struct Entry {
        std::string name;
        std::string line;
    };
    std::vector<Entry> entries;

    // Tag-pair lines only, one per name ignoring case: the first position, the last name and value.
    static TagSection normalized(std::string_view header) {
        TagSection section;
        forEachLine(header, [&](std::string_view raw, std::size_t, std::size_t) {
            const std::string_view line = trim(raw);
            const auto tag = line.empty() ? std::nullopt : parseTagLine(line);
            if (!tag) return;
            for (Entry& e : section.entries)
                if (equalsIgnoringCase(e.name, tag->name)) {
                    e.name = std::string(tag->name);
                    e.line = tagLine(tag->name, tag->value);
                    return;
                }
            section.entries.push_back({std::string(tag->name), tagLine(tag->name, tag->value)});
        });
        return section;
    }

    void upsert(std::string_view name, const std::optional<std::string>& value) {
        const bool write = value && !value->empty();
        bool matched = false;
        for (auto it = entries.begin(); it != entries.end();) {
            if (!equalsIgnoringCase(it->name, name)) {
                ++it;
                continue;
            }
            matched = true;
            if (write) {
                it->name = std::string(name);
                it->line = tagLine(name, PGNExporter::escapeTagValue(*value));
                ++it;
            } else {
                it = entries.erase(it);
            }
        }
        if (!matched && write) entries.push_back({std::string(name), tagLine(name, PGNExporter::escapeTagValue(*value))});
    }

    std::string text() const {
        std::string out;
        for (const Entry& e : entries) {
            if (!out.empty()) out.push_back('\n');
            out.append(e.line);
        }
        return out;
    }
};

std::optional<std::string> decimal(const std::optional<std::int64_t>& v) {
    return v ? std::optional<std::string>(std::to_string(*v)) : std::nullopt;
}

bool isTagShaped(std::string_view trimmedLine) {
    return !trimmedLine.empty() && trimmedLine.front() == '[' && trimmedLine.back() == ']';
}

}  // namespace

std::string PGNExporter::escapeTagValue(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 4);
    for (char c : value) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

PGNExporter::HeaderAndMovetext PGNExporter::splitHeaderAndMovetext(std::string_view input) {
    std::string unified;
    unified.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '\r') {
            unified.push_back('\n');
            if (i + 1 < input.size() && input[i + 1] == '\n') ++i;
        } else {
            unified.push_back(input[i]);
        }
    }
    const std::string_view text = trim(unified);
    if (text.empty()) return {};

    // The first blank line: a line break, white space, a line break.
    std::size_t blank = std::string_view::npos;
    for (std::size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1)) {
        std::size_t j = i + 1;
        bool found = false;
        while (j < text.size()) {
            const auto cp = pgntext::decodeAt(text, j);
            if (!pgntext::isWhitespace(cp.value)) break;
            if (cp.value == '\n') found = true;
            j += cp.size;
        }
        if (found) {
            blank = i;
            break;
        }
    }

    HeaderAndMovetext out;
    if (blank != std::string_view::npos) {
        // A first paragraph without a tag pair is movetext. Otherwise the header ends with the
        // paragraph's last tag-shaped line, and lines after it stay movetext, so nothing is lost.
        // Further paragraphs of tag lines alone (a blank line inside the tags) belong to it too.
        const std::string_view paragraph = text.substr(0, blank);
        bool anyPair = false;
        bool endsWithTag = false;
        std::size_t headerEnd = std::string_view::npos;
        forEachLine(paragraph, [&](std::string_view raw, std::size_t, std::size_t end) {
            const std::string_view line = trim(raw);
            if (line.empty()) return;
            endsWithTag = isTagShaped(line);
            if (endsWithTag) headerEnd = end;
            if (parseTagLine(line)) anyPair = true;
        });
        if (!anyPair) {
            out.movetext = std::string(text);
            return out;
        }
        std::size_t cursor = blank;
        while (endsWithTag && cursor < text.size()) {
            std::size_t paraStart = cursor;
            while (paraStart < text.size()) {
                const auto cp = pgntext::decodeAt(text, paraStart);
                if (!pgntext::isWhitespace(cp.value)) break;
                paraStart += cp.size;
            }
            paraStart = text.rfind('\n', paraStart) + 1;
            std::size_t paraEnd = paraStart;
            bool allTags = paraStart < text.size();
            while (paraEnd < text.size()) {
                const std::size_t nl = text.find('\n', paraEnd);
                const std::size_t lineEnd = nl == std::string_view::npos ? text.size() : nl;
                const std::string_view line = trim(text.substr(paraEnd, lineEnd - paraEnd));
                if (line.empty()) break;
                if (!isTagShaped(line) || line.starts_with("[%")) allTags = false;
                paraEnd = lineEnd;
                if (nl == std::string_view::npos) break;
                paraEnd = nl + 1;
            }
            if (!allTags) break;
            headerEnd = paraEnd;
            cursor = paraEnd;
        }
        out.header = std::string(trim(text.substr(0, headerEnd)));
        out.movetext = std::string(trim(text.substr(headerEnd)));
        return out;
    }

    std::size_t headerEnd = 0;
    bool inHeader = true;
    forEachLine(text, [&](std::string_view raw, std::size_t, std::size_t end) {
        if (inHeader && isTagShaped(trim(raw))) headerEnd = end;
        else inHeader = false;
    });
    std::string header;
    forEachLine(text.substr(0, headerEnd), [&](std::string_view raw, std::size_t, std::size_t) {
        const std::string_view line = trim(raw);
        if (line.empty()) return;
        if (!header.empty()) header.push_back('\n');
        header.append(line);
    });
    out.header = std::move(header);
    out.movetext = std::string(trim(text.substr(headerEnd)));
    return out;
}

std::string PGNExporter::syncCoreHeaders(std::string_view text, const ChessGame& game) {
    if (trim(text).empty()) return std::string(text);
    const HeaderAndMovetext parts = splitHeaderAndMovetext(text);
    TagSection section = TagSection::normalized(parts.header);
    section.upsert("Event", game.event.value_or("?"));
    section.upsert("Site", game.site.value_or("?"));
    section.upsert("Date", pgnDate(game.date));
    section.upsert("Round", game.round.value_or("?"));
    section.upsert("White", game.white);
    section.upsert("Black", game.black);
    section.upsert("Result", std::string(rawValue(game.result)));
    section.upsert("WhiteElo", decimal(game.whiteElo));
    section.upsert("BlackElo", decimal(game.blackElo));
    section.upsert("ECO", game.eco);
    section.upsert("Opening", game.opening);
    section.upsert("TimeControl", game.timeControl);
    std::string header = section.text();
    if (parts.movetext.empty()) return header;
    header.append("\n\n");
    header.append(parts.movetext);
    return header;
}

std::string PGNExporter::freshText(const ChessGame& game, const std::vector<std::string>& sans) {
    std::string out;
    auto line = [&](std::string_view name, std::string_view value) {
        out.append(tagLine(name, escapeTagValue(value)));
        out.push_back('\n');
    };
    line("Event", game.event.value_or("Casual Game"));
    line("Site", game.site.value_or("Velmora"));
    line("Date", pgnDate(game.date));
    line("Round", game.round.value_or("1"));
    line("White", game.white);
    line("Black", game.black);
    line("Result", rawValue(game.result));
    if (game.whiteElo) line("WhiteElo", std::to_string(*game.whiteElo));
    if (game.blackElo) line("BlackElo", std::to_string(*game.blackElo));
    if (game.eco) line("ECO", *game.eco);
    if (game.opening) line("Opening", *game.opening);
    if (game.timeControl) line("TimeControl", *game.timeControl);
    out.push_back('\n');

    std::vector<std::string> tokens;
    tokens.reserve(sans.size() * 3 / 2 + 2);
    for (std::size_t i = 0; i < sans.size(); ++i) {
        if (i % 2 == 0) tokens.push_back(std::to_string(i / 2 + 1) + ".");
        tokens.push_back(sans[i]);
    }
    tokens.emplace_back(rawValue(game.result));
    out.append(PGNNumbering::wrapLogically(tokens));
    return out;
}

std::string PGNExporter::formattedMovetextSegment(const std::vector<std::string>& newSANs,
                                                  const std::vector<std::string>& existingMoves, std::string_view pgn) {
    if (newSANs.empty()) return {};
    ChessBoard board;
    if (const auto fen = PGNPlayback::initialFEN(pgn)) {
        try {
            board = ChessBoard(*fen);
        } catch (...) {
            board = ChessBoard();
        }
    }
    for (const std::string& san : existingMoves)
        if (auto move = PGNPlayback::parseMove(san, board)) board = board.makeMove(*move);
    std::string out;
    for (const std::string& san : newSANs) {
        if (!out.empty()) out.push_back(' ');
        const bool white = board.currentPlayer() == ChessColor::white;
        out.append(std::to_string(board.fullmoveNumber()));
        out.append(white ? "." : "...");
        out.push_back(' ');
        out.append(san);
        if (auto move = PGNPlayback::parseMove(san, board)) {
            board = board.makeMove(*move);
        } else if (white) {
            board.setCurrentPlayer(ChessColor::black);
        } else {
            board.setFullmoveNumber(board.fullmoveNumber() + 1);
            board.setCurrentPlayer(ChessColor::white);
        }
    }
    return out;
}

std::string PGNExporter::exportGameWithNewMoves(const ChessGame& baseGame, const std::vector<std::string>& newMoveSANs) {
    std::string text(trim(baseGame.pgn));
    if (text.empty()) return freshText(baseGame, newMoveSANs);
    std::vector<std::string> existing;
    for (const ChessMove& m : PGNPlayback::moves(text)) existing.push_back(m.notation);
    if (existing.size() >= newMoveSANs.size()) return text;
    for (std::size_t i = 0; i < existing.size(); ++i)
        if (existing[i] != newMoveSANs[i]) return text;

    for (std::string_view result : {"1-0", "0-1", "1/2-1/2", "*"})
        if (text.ends_with(result)) {
            text.resize(text.size() - result.size());
            if (text.ends_with(' ')) text.pop_back();
            break;
        }
    if (!text.ends_with(' ') && !text.ends_with('\n')) text.push_back(' ');
    const std::vector<std::string> fresh(newMoveSANs.begin() + static_cast<std::ptrdiff_t>(existing.size()),
                                         newMoveSANs.end());
    text.append(formattedMovetextSegment(fresh, existing, text));
    text.push_back(' ');
    text.append(rawValue(baseGame.result));
    return text;
}

std::string PGNExporter::exportGame(const ChessGame& game, bool preserveAnalysisTaggedVariations) {
    std::string synced = syncCoreHeaders(game.pgn, game);
    std::vector<std::string> sans;
    sans.reserve(game.moves.size());
    for (const ChessMove& m : game.moves) sans.push_back(m.notation);
    if (trim(synced).empty()) return freshText(game, sans);

    // Counting the stored mainline only matters when the record holds moves at all.
    if (!game.moves.empty() && PGNPlayback::mainlineSAN(synced).size() < game.moves.size()) {
        ChessGame extended = game;
        extended.pgn = std::move(synced);
        synced = exportGameWithNewMoves(extended, sans);
    }
    const std::string numbered = PGNNumbering::ensureMoveNumbers(synced);
    return PGNNormalizer::normalize(numbered, !preserveAnalysisTaggedVariations).pgn;
}

std::string PGNExporter::exportGames(const std::vector<ChessGame>& games, bool preserveAnalysisTaggedVariations) {
    std::string out;
    for (std::size_t i = 0; i < games.size(); ++i) {
        if (i) out.append("\n\n");
        out.append(exportGame(games[i], preserveAnalysisTaggedVariations));
    }
    return out;
}

ChessGame PGNExporter::withSyncedCoreHeaders(const ChessGame& game) {
    std::string synced = syncCoreHeaders(game.pgn, game);
    ChessGame copy = game;
    if (synced != game.pgn) copy.pgn = std::move(synced);
    return copy;
}

}  // namespace velmora
