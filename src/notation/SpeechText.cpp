#include "notation/SpeechText.h"

#include "annotations/GText.h"
#include "annotations/IcuRegex.h"

namespace velmora::notation {

namespace {

std::string collapseSpaces(std::string_view s) {
    std::string out;
    bool space = false;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

const char* pieceName(char c) {
    switch (c) {
    case 'K': return "King";
    case 'Q': return "Queen";
    case 'R': return "Rook";
    case 'B': return "Bishop";
    case 'N': return "Knight";
    }
    return "";
}

const char* symbolWords(std::string_view glyphs) {
    if (glyphs == "!!") return "brilliant move";
    if (glyphs == "??") return "blunder";
    if (glyphs == "!?") return "interesting move";
    if (glyphs == "?!") return "dubious move";
    if (glyphs == "!") return "good move";
    if (glyphs == "?") return "mistake";
    return nullptr;
}

std::string square(std::string_view sq, bool spell) {
    if (!spell) return std::string(sq);
    return std::string(1, sq[0]) + " " + std::string(sq.substr(1));
}

std::string speakToken(std::string_view token, bool spell) {
    static const IcuRegex san(R"(^([KQRBN])?([a-h])?([1-8])?(x)?([a-h][1-8])(?:=([QRBN]))?([+#])?([!?]{0,2})$)");
    static const IcuRegex castle(R"(^(O-O-O|0-0-0|O-O|0-0)([+#])?([!?]{0,2})$)");
    static const IcuRegex number(R"(^(\d+)\.+$)");
    std::vector<std::string> words;
    auto suffix = [&](const IcuRegex::Match& m, std::size_t check, std::size_t glyphs) {
        const auto c = m.group(token, check);
        if (c == std::optional<std::string_view>("+")) words.push_back("check");
        if (c == std::optional<std::string_view>("#")) words.push_back("checkmate");
        if (const char* w = symbolWords(m.group(token, glyphs).value_or(""))) words.push_back(w);
    };
    if (auto m = number.firstMatch(token)) return std::string(m->group(token, 1).value_or(""));
    if (auto m = castle.firstMatch(token)) {
        words.push_back(m->group(token, 1)->size() > 3 ? "castles queenside" : "castles kingside");
        suffix(*m, 2, 3);
    } else if (auto m = san.firstMatch(token)) {
        if (auto p = m->group(token, 1)) words.push_back(pieceName((*p)[0]));
        std::string from;
        if (auto f = m->group(token, 2)) from += *f;
        if (auto r = m->group(token, 3)) from += *r;
        if (!from.empty()) words.push_back(from.size() == 2 ? square(from, spell) : from);
        if (m->group(token, 4)) words.push_back("takes");
        words.push_back(square(*m->group(token, 5), spell));
        if (auto promo = m->group(token, 6)) words.push_back(std::string("promotes to ") + text::toLower(pieceName((*promo)[0])));
        suffix(*m, 7, 8);
    } else {
        return std::string(token);
    }
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

}  // namespace

std::string formatAnnotationForSpeech(std::string_view textIn, bool spellAllSquareFiles) {
    std::string out;
    std::size_t i = 0;
    while (i < textIn.size()) {
        const std::size_t start = textIn.find_first_not_of(" \t\n\r", i);
        if (start == std::string_view::npos) break;
        std::size_t end = textIn.find_first_of(" \t\n\r", start);
        if (end == std::string_view::npos) end = textIn.size();
        const std::string spoken = speakToken(textIn.substr(start, end - start), spellAllSquareFiles);
        if (!spoken.empty()) out += (out.empty() ? "" : " ") + spoken;
        i = end;
    }
    return out;
}

std::string sanitizeForTTS(std::string_view textIn, bool ignoreCodeBlocks) {
    static const IcuRegex fenced(R"((?s)```.*?(```|$))");
    static const IcuRegex url(R"((?i)\b(?:https?|ftp)://\S+)");
    static const IcuRegex command(R"(\[%[^\]]*\])");
    std::string s(textIn);
    if (ignoreCodeBlocks) s = fenced.replaceAll(s, " ");
    s = url.replaceAll(s, " ");
    s = command.replaceAll(s, " ");
    s = text::replaceAll(text::replaceAll(s, "{", " "), "}", " ");
    std::string out;
    for (std::string line : [&] {
             std::vector<std::string> lines;
             std::size_t at = 0;
             for (std::size_t nl; (nl = s.find('\n', at)) != std::string::npos; at = nl + 1) lines.push_back(s.substr(at, nl - at));
             lines.push_back(s.substr(at));
             return lines;
         }()) {
        line = collapseSpaces(line);
        if (line.empty()) continue;
        if (!out.empty()) {
            const char last = out.back();
            out += (last == '.' || last == '!' || last == '?' || last == ':' || last == ';') ? " " : ". ";
        }
        out += line;
    }
    return out;
}

std::string extractVerbalAnnotation(std::string_view comment) {
    static const char* kVerbal[] = {"blunder", "mistake", "inaccuracy", "brilliant", "excellent", "best move", "good move",
                                    "dubious", "interesting", "book move", "forced", "only move", "critical"};
    const std::string low = text::toLower(comment);
    bool verbal = false;
    for (const char* v : kVerbal) verbal = verbal || low.find(v) != std::string::npos;
    if (!verbal) return {};
    static const IcuRegex bracketed(R"(\[[^\]]*\])");
    static const IcuRegex fragment(R"((?i)\b(?:eval|loss|engine|time|depth)\s*:\s*[^|,;\n]*)");
    static const IcuRegex engines(R"((?i)\b(?:stockfish|lc0|leela|komodo|dragon|berserk|torch)\b(?:\s*[\d.]+\b)?)");
    static const IcuRegex numbers(R"((?:[+\-\u2212]\d+(?:\.\d+)?|#-?\d+|\bM\d+\b|\b\d+\.\d+\b))");
    std::string s = bracketed.replaceAll(comment, " ");
    s = fragment.replaceAll(s, " ");
    s = engines.replaceAll(s, " ");
    s = numbers.replaceAll(s, " ");
    s = text::replaceAll(s, "|", " ");
    s = collapseSpaces(s);
    // Punctuation left standing alone by the removals.
    auto dangling = [](char c) { return c == ',' || c == ';' || c == ':' || c == ' '; };
    while (!s.empty() && dangling(s.front())) s.erase(0, 1);
    while (!s.empty() && dangling(s.back())) s.pop_back();
    return text::trim(text::replaceAll(text::replaceAll(s, " ,", ","), " .", "."));
}

}  // namespace velmora::notation
