#include "engine/UCIParsers.h"

#include "engine/EngineText.h"

namespace velmora::UCIParsers {

using namespace enginetext;

namespace {

std::optional<std::string> afterPrefix(std::string_view line, std::string_view prefix) {
    if (!startsWith(line, prefix)) return std::nullopt;
    return std::string(trimSpacesAndTabs(line.substr(prefix.size())));
}

std::optional<std::pair<AnalysisScore, size_t>> parseScore(const std::vector<std::string_view>& tokens, size_t index) {
    if (index + 1 >= tokens.size()) return std::nullopt;
    const auto kind = tokens[index];
    auto value = parseInt64(tokens[index + 1]);
    if (!value) return std::nullopt;
    auto bound = AnalysisScore::Bound::exact;
    size_t consumed = 2;
    if (index + 2 < tokens.size()) {
        if (tokens[index + 2] == "lowerbound") bound = AnalysisScore::Bound::lowerBound, consumed = 3;
        else if (tokens[index + 2] == "upperbound") bound = AnalysisScore::Bound::upperBound, consumed = 3;
    }
    if (kind == "cp") {
        if (*value > 100000 || *value < -100000) return std::nullopt;
        return std::pair{AnalysisScore::centipawns(*value, bound), consumed};
    }
    if (kind == "mate") return std::pair{AnalysisScore::mate(*value, bound), consumed};
    return std::nullopt;
}

} // namespace

std::optional<UCIEvent> parseUCILine(std::string_view raw) {
    const auto line = trimWhitespaceAndNewlines(raw);
    if (line.empty()) return std::nullopt;
    if (line == "uciok") return UCIEvent{UCIEvent::UciOk{}};
    if (line == "readyok") return UCIEvent{UCIEvent::EngineReady{}};
    if (auto name = parseIdName(line)) return UCIEvent{UCIEvent::IdName{std::move(*name)}};
    if (auto author = parseIdAuthor(line)) return UCIEvent{UCIEvent::IdAuthor{std::move(*author)}};
    if (auto option = parseOption(line)) return UCIEvent{UCIEvent::Option{std::move(*option)}};
    if (auto info = parseInfo(line)) return UCIEvent{UCIEvent::Info{std::move(*info)}};
    if (auto best = parseBestMove(line)) return UCIEvent{UCIEvent::BestMove{std::move(best->first), std::move(best->second)}};
    if (startsWith(line, "error ")) return UCIEvent{UCIEvent::Error{std::string(line.substr(6))}};
    return std::nullopt;
}

std::optional<std::string> parseIdName(std::string_view line) { return afterPrefix(line, "id name "); }
std::optional<std::string> parseIdAuthor(std::string_view line) { return afterPrefix(line, "id author "); }
std::optional<UCIOptionDefinition> parseOption(std::string_view line) { return UCIOptionDefinition::parse(line); }

std::optional<UCIEvent::InfoFields> parseInfo(std::string_view line) {
    if (!startsWith(line, "info ")) return std::nullopt;
    const auto tokens = splitDroppingEmpty(line.substr(5), ' ');
    UCIEvent::InfoFields f;
    size_t i = 0;
    while (i < tokens.size()) {
        const auto t = tokens[i];
        std::optional<std::int64_t>* integerField = nullptr;
        if (t == "depth") integerField = &f.depth;
        else if (t == "seldepth") integerField = &f.selectiveDepth;
        else if (t == "multipv") integerField = &f.multipv;
        else if (t == "nodes") integerField = &f.nodes;
        else if (t == "nps") integerField = &f.nps;
        else if (t == "time") integerField = &f.time;
        else if (t == "hashfull") integerField = &f.hashfull;
        else if (t == "tbhits") integerField = &f.tbhits;
        if (integerField) {
            if (i + 1 >= tokens.size()) break;
            *integerField = parseInt64(tokens[i + 1]);
            i += 2;
        } else if (t == "score") {
            if (auto score = parseScore(tokens, i + 1)) {
                f.score = score->first;
                i += 1 + score->second;
            } else {
                i += 1;
            }
        } else if (t == "wdl") {
            if (i + 3 >= tokens.size()) {
                i += 1;
                continue;
            }
            auto w = parseInt64(tokens[i + 1]), d = parseInt64(tokens[i + 2]), l = parseInt64(tokens[i + 3]);
            if (w && d && l) {
                f.wdl = AnalysisWDL::make(*w, *d, *l);
                i += 4;
            } else {
                i += 1;
            }
        } else if (t == "pv") {
            std::vector<std::string> moves;
            moves.reserve(tokens.size() - i - 1);
            for (size_t j = i + 1; j < tokens.size(); ++j) moves.emplace_back(tokens[j]);
            f.pv = std::move(moves);
            break;
        } else if (t == "string") {
            std::string text;
            for (size_t j = i + 1; j < tokens.size(); ++j) {
                if (j > i + 1) text += ' ';
                text += tokens[j];
            }
            f.string = std::move(text);
            break;
        } else {
            i += 1;
        }
    }
    return f;
}

std::optional<std::pair<std::string, std::optional<std::string>>> parseBestMove(std::string_view line) {
    if (!startsWith(line, "bestmove ")) return std::nullopt;
    const auto tokens = splitDroppingEmpty(line, ' ');
    if (tokens.size() < 2) return std::nullopt;
    // The search has ended whatever the engine wrote; a token that is no move (a typo, garbage, a
    // 100 KB run of letters) ends it without a best move, as "(none)" does.
    auto moveToken = [](std::string_view t) { return isValidUCIMove(t) || t == "(none)" || t == "0000"; };
    std::optional<std::string> ponder;
    if (tokens.size() >= 4 && tokens[2] == "ponder" && isValidUCIMove(tokens[3])) ponder = std::string(tokens[3]);
    if (!moveToken(tokens[1])) return std::pair{std::string("(none)"), std::optional<std::string>()};
    return std::pair{std::string(tokens[1]), ponder};
}

bool isValidUCIMove(std::string_view t) {
    if (t.size() != 4 && t.size() != 5) return false;
    auto file = [](char c) { return c >= 'a' && c <= 'h'; };
    auto rank = [](char c) { return c >= '1' && c <= '8'; };
    if (!file(t[0]) || !rank(t[1]) || !file(t[2]) || !rank(t[3])) return false;
    return t.size() == 4 || t[4] == 'q' || t[4] == 'r' || t[4] == 'b' || t[4] == 'n';
}

bool isValidOptionName(std::string_view name) {
    return !name.empty() && name.find_first_of("\n\r\t") == std::string_view::npos;
}

std::string debugDescription(const UCIEvent::InfoFields& f) {
    std::vector<std::string> parts;
    if (f.depth) parts.push_back("depth=" + std::to_string(*f.depth));
    if (f.selectiveDepth) parts.push_back("seldepth=" + std::to_string(*f.selectiveDepth));
    if (f.multipv) parts.push_back("multipv=" + std::to_string(*f.multipv));
    if (f.score) parts.push_back("score=" + f.score->displayString());
    if (f.nodes) parts.push_back("nodes=" + std::to_string(*f.nodes));
    if (f.nps) parts.push_back("nps=" + std::to_string(*f.nps));
    if (f.time) parts.push_back("time=" + std::to_string(*f.time) + "ms");
    if (f.pv && !f.pv->empty()) {
        std::string pv = "pv=[";
        for (size_t i = 0; i < f.pv->size() && i < 3; ++i) {
            if (i) pv += ' ';
            pv += (*f.pv)[i];
        }
        if (f.pv->size() > 3) pv += "...";
        parts.push_back(pv + "]");
    }
    if (f.string) parts.push_back("string=\"" + *f.string + "\"");
    return join(parts, " ");
}

} // namespace velmora::UCIParsers
