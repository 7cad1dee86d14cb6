#include "notation/CommentDisplay.h"

#include "annotations/GText.h"
#include "annotations/IcuRegex.h"
#include "annotations/PGNCommentEditor.h"
#include "annotations/RenderableCommentSegmenter.h"
#include "notation/DirectiveScan.h"

#include <cmath>
#include <cstdio>
#include <set>

namespace velmora::notation {

namespace {

const char* kNBHyphen = "\u2011";

std::string lower(std::string_view s) { return text::toLower(s); }
using directives::containsCI;
using directives::lowerContains;

std::string group(const IcuRegex::Match& m, std::string_view s, std::size_t g) {
    const auto v = m.group(s, g);
    return v ? std::string(*v) : std::string();
}

std::string removeAll(const IcuRegex& re, std::string_view s) { return re.replaceAll(s, ""); }

std::string trimSpacesTabs(std::string_view s) { return text::trimSpacesTabs(s); }

bool hasLetter(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const char32_t c = text::decodeAt(s, i);
        if (c < 0x80 ? std::isalpha(static_cast<int>(c)) != 0 : text::isLetter(c)) return true;
    }
    return false;
}

std::optional<std::string> extractField(std::string_view textIn, std::string_view field) {
    const std::string low = lower(textIn);
    const std::string needle = std::string(field) + ":";
    const std::size_t at = low.find(needle);
    if (at == std::string::npos) return std::nullopt;
    std::size_t i = at + needle.size();
    while (i < textIn.size() && textIn[i] == ' ') ++i;
    std::string_view rest = textIn.substr(i);
    std::size_t end = rest.find('|');
    if (end == std::string_view::npos) end = rest.find('\n');
    return trimSpacesTabs(rest.substr(0, end));
}

std::optional<std::string> extractPV(std::string_view textIn) {
    const std::size_t at = lower(textIn).find("pv:");
    if (at == std::string::npos) return std::nullopt;
    std::size_t i = at + 3;
    while (i < textIn.size() && textIn[i] == ' ') ++i;
    std::string v = trimSpacesTabs(textIn.substr(i));
    if (const std::size_t brace = v.find('}'); brace != std::string::npos) v = trimSpacesTabs(std::string_view(v).substr(0, brace));
    if (v.empty()) return std::nullopt;
    return v;
}

std::optional<std::string> narrativeTail(std::string_view value) {
    const std::string v = text::trim(value);
    const std::size_t sp = v.find(' ');
    if (sp == std::string::npos) return std::nullopt;
    const std::string tail = text::trim(std::string_view(v).substr(sp));
    if (tail.empty() || !hasLetter(tail)) return std::nullopt;
    return tail;
}

bool isKnownField(std::string_view name) {
    static const std::set<std::string, std::less<>> kFields = {"eval", "loss", "engine", "time", "depth", "best", "pv",
                                                                "score", "wdl", "nodes", "nps", "tbhits", "mate", "cp"};
    return kFields.count(name) > 0;
}

std::vector<std::string> freeTextSegments(std::string_view textIn) {
    std::string_view s = textIn;
    if (s.substr(0, 9) == "Analysis:") s.remove_prefix(9);
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= s.size()) {
        const std::size_t bar = s.find('|', start);
        const std::string piece = text::trim(s.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (!piece.empty()) {
            const std::size_t colon = piece.find(':');
            if (colon != std::string::npos && isKnownField(lower(text::trim(std::string_view(piece).substr(0, colon))))) {
                if (auto tail = narrativeTail(std::string_view(piece).substr(colon + 1))) out.push_back(*tail);
            } else {
                out.push_back(piece);
            }
        }
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return out;
}

std::string withNBHyphens(std::string s) { return text::replaceAll(s, "-", kNBHyphen); }

}  // namespace

// ---- WDL and narration --------------------------------------------------------------------------

std::optional<GameAnalysisWDL> GameAnalysisWDL::point(std::string_view comment, int ply) {
    if (!containsCI(comment, "[%analysis]")) return std::nullopt;
    static const IcuRegex re(R"((?i)\bwdl:W([0-9]+(?:\.[0-9]+)?)/D([0-9]+(?:\.[0-9]+)?)/B([0-9]+(?:\.[0-9]+)?))");
    const auto m = re.firstMatch(comment);
    if (!m) return std::nullopt;
    GameAnalysisWDL p;
    p.ply = ply;
    p.whiteWin = std::stod(group(*m, comment, 1));
    p.draw = std::stod(group(*m, comment, 2));
    p.blackWin = std::stod(group(*m, comment, 3));
    if (p.whiteWin < 0 || p.draw < 0 || p.blackWin < 0) return std::nullopt;
    if (std::fabs(p.whiteWin + p.draw + p.blackWin - 100.0) > 0.2) return std::nullopt;
    return p;
}

std::string NarrationTextSanitizer::finalize(std::string_view textIn) {
    std::string s = text::trim(textIn);
    while (true) {
        if (s.size() >= 3 && s.compare(s.size() - 3, 3, "...") == 0) s.resize(s.size() - 3);
        else if (s.size() >= 3 && s.compare(s.size() - 3, 3, "\u2026") == 0) s.resize(s.size() - 3);
        else break;
        s = text::trim(s);
    }
    if (!s.empty() && s.back() != '.' && s.back() != '!' && s.back() != '?') s += '.';
    return s;
}

bool NarrationTextSanitizer::isUsableFinalized(std::string_view textIn) {
    const std::string s = text::trim(textIn);
    if (text::characterCount(s) < 12) return false;
    int words = 0;
    bool inWord = false;
    for (char c : s) {
        const bool space = c == ' ' || c == '\n' || c == '\t';
        if (!space && !inWord) ++words;
        inWord = !space;
    }
    if (words < 3) return false;
    static const char* kDangling[] = {" and.", " or.", " but.", " the.", " a.", " to.", " with.", " of."};
    const std::string low = lower(s);
    for (const char* d : kDangling)
        if (low.size() >= std::strlen(d) && low.compare(low.size() - std::strlen(d), std::strlen(d), d) == 0) return false;
    return true;
}

// ---- comment display ----------------------------------------------------------------------------

CommentDisplay::CommentDisplay(std::optional<std::string> engineName, bool multipleEngines,
                               std::map<std::int64_t, PGNEvalData> evals, const CommentsByPly* commentsByPly)
    : engineName_(std::move(engineName)), multipleEngines_(multipleEngines), evals_(std::move(evals)),
      commentsByPly_(commentsByPly) {}

bool CommentDisplay::isAnalysisComment(std::string_view c) {
    if (!text::isAscii(c)) {
        const std::string low = lower(c);
        return low.find("[%analysis]") != std::string::npos || low.find("[%eval") != std::string::npos ||
               (low.find("eval:") != std::string::npos && low.find("loss:") != std::string::npos);
    }
    return containsCI(c, "[%analysis]") || containsCI(c, "[%eval") || (containsCI(c, "eval:") && containsCI(c, "loss:"));
}

std::vector<std::string> CommentDisplay::filterAnalysisComments(const std::vector<std::string>& comments) {
    std::vector<bool> analysis(comments.size());
    std::optional<std::size_t> kept, lastWithWDL;
    for (std::size_t i = 0; i < comments.size(); ++i) {
        if (!(analysis[i] = isAnalysisComment(comments[i]))) continue;
        kept = i;
        if (containsCI(comments[i], "wdl:")) lastWithWDL = i;
    }
    if (!kept) return comments;
    const std::size_t keep = lastWithWDL.value_or(*kept);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < comments.size(); ++i)
        if (!analysis[i] || i == keep) out.push_back(comments[i]);
    return out;
}

bool CommentDisplay::isPureInlineEvalComment(std::string_view c) {
    if (!lowerContains(c, "[%analysis]")) return false;
    const std::string low = lower(c);
    if (!PGNEvalExtractor::parseAnalysisComment(c) && !PGNEvalExtractor::parseEvalDirective(c, std::nullopt)) return false;
    return low.find("pv:") == std::string::npos && low.find("summary:") == std::string::npos &&
           low.find("analyzed with") == std::string::npos;
}

bool CommentDisplay::isAIErrorComment(std::string_view t) {
    if (text::isAscii(t))
        return directives::matchesNameCI(t, 0, "mistake:") || directives::matchesNameCI(t, 0, "blunder:") ||
               directives::matchesNameCI(t, 0, "inaccuracy:");
    const std::string low = lower(t);
    return low.rfind("mistake:", 0) == 0 || low.rfind("blunder:", 0) == 0 || low.rfind("inaccuracy:", 0) == 0;
}

std::vector<std::string> CommentDisplay::dedupAfterFormat(const std::vector<std::string>& items,
                                                          const std::function<std::string(const std::string&)>& format) {
    std::vector<std::string> out;
    for (const auto& item : items) {
        std::string s = text::collapseDoubleSpaces(text::trim(format(item)));
        if (s.empty()) continue;
        bool seen = false;
        for (const auto& k : out)
            if (k == s) seen = true;
        if (!seen) out.push_back(std::move(s));
    }
    return out;
}

std::vector<std::string> CommentDisplay::dedupAfterFormat(const std::vector<std::string>& items) {
    return dedupAfterFormat(items, [](const std::string& s) { return s; });
}

HumanizedText CommentDisplay::humanizeAITag(std::string_view t) {
    if (!directives::mayHold(t, {"ai"})) return {std::string(t), 0, false};
    static const IcuRegex aiError(R"((?is)\[\%\s*aierror\s*\]\s*(.*))");
    static const IcuRegex narration(R"((?is)\[\%\s*ainarration\s*\]\s*(.*))");
    static const IcuRegex aiSummary("(?is)\\[\\%\\s*ai\\s*\\]\\s*summary\\s*[:\\-\u2013]?\\s*(.*)");
    static const IcuRegex ai(R"((?is)\[\%\s*ai\s*\]\s*(.*))");
    if (auto m = aiError.firstMatch(t)) {
        const std::string body = text::trim(group(*m, t, 1));
        return {body.empty() ? std::string("Mistake:") : body, 1, false};
    }
    if (auto m = narration.firstMatch(t)) {
        const std::string fin = NarrationTextSanitizer::finalize(text::trim(group(*m, t, 1)));
        if (NarrationTextSanitizer::isUsableFinalized(fin)) return {"Narration: " + fin, 1, false};
        return {std::string(), 0, false};
    }
    if (auto m = aiSummary.firstMatch(t)) {
        const std::string body = text::trim(group(*m, t, 1));
        return {body.empty() ? std::string("Ideas Summary:") : "Ideas Summary:\n" + body, 2, false};
    }
    if (auto m = ai.firstMatch(t)) {
        const std::string body = text::trim(group(*m, t, 1));
        return {body.empty() ? std::string("Ideas:") : "Ideas: " + body, 1, false};
    }
    return {std::string(t), 0, false};
}

HumanizedText CommentDisplay::humanizeAnalysisTag(std::string_view t) const {
    if (!directives::mayHold(t, {"summary", "analysis"})) return {std::string(t), 0, false};
    static const IcuRegex summary(R"((?is)\[\%\s*summary\s*\]\s*(.*))");
    static const IcuRegex analysisSummary("(?is)\\[\\%\\s*analysis\\s*\\]\\s*summary\\s*[:\\-\u2013]?\\s*(.*)");
    static const IcuRegex analyzedWith(R"((?is)\[\%\s*analysis\s*\]\s*Analyzed\s+with\s+([^\n}\u00B7]+)(.*))");
    static const IcuRegex analysis(R"((?is)\[\%\s*analysis\s*\]\s*(.*))");
    if (auto m = summary.firstMatch(t)) {
        const std::string body = text::trim(group(*m, t, 1));
        if (body.rfind("Summary:", 0) == 0) return {body, 2, false};
        return {"Summary:\n" + body, 2, false};
    }
    if (auto m = analysisSummary.firstMatch(t)) {
        const std::string body = text::trim(group(*m, t, 1));
        return {body.empty() ? std::string("Summary:") : "Summary:\n" + body, 2, false};
    }
    if (auto m = analyzedWith.firstMatch(t)) {
        std::string engine = text::trim(group(*m, t, 1));
        if (!engine.empty()) {
            engine = withNBHyphens(engine);
            const auto mode = headerModeLabel(m->group(t, 2).value_or(""));
            return {mode ? "Analysis by " + engine + " \u00B7 " + *mode : "Analysis by " + engine, 0, false};
        }
    }
    if (auto m = analysis.firstMatch(t)) {
        const std::string before = text::trim(t.substr(0, m->begin));
        const std::string body = text::trim(group(*m, t, 1));
        const std::string low = lower(body);
        if (low.find("eval:") != std::string::npos || low.find("pv:") != std::string::npos ||
            low.find("wdl:") != std::string::npos) {
            const std::string line = condenseAnalysisIfNeeded("Analysis: " + body);
            return {before.empty() ? line : before + " " + line, 0, true};
        }
        return {before, 0, false};
    }
    return {std::string(t), 0, false};
}

std::string CommentDisplay::stripAllAIDirectivesInline(std::string_view t) {
    if (!directives::mayHold(t, {"ai"})) return std::string(t);
    static const IcuRegex a(R"(\[\%\s*aierror\s*\])", IcuRegex::CaseInsensitive);
    static const IcuRegex b(R"(\[\%\s*ainarration\s*\])", IcuRegex::CaseInsensitive);
    static const IcuRegex c(R"(\[\%\s*ai\s*\])", IcuRegex::CaseInsensitive);
    return removeAll(c, removeAll(b, removeAll(a, t)));
}

std::string CommentDisplay::stripAllAnalysisDirectivesInline(std::string_view t) {
    if (!directives::mayHold(t, {"analysis", "summary"})) return std::string(t);
    static const IcuRegex a(R"((?is)\[\%\s*analysis\s*\])");
    static const IcuRegex b(R"((?is)\[\%\s*summary\s*\])");
    return removeAll(b, removeAll(a, t));
}

std::string CommentDisplay::condenseAnalysisIfNeeded(std::string_view t) const {
    if (t.substr(0, 9) != "Analysis:") return std::string(t);
    const auto eval = extractField(t, "eval");
    const auto wdl = extractField(t, "wdl");
    const auto pv = extractPV(t);
    if (!eval && !wdl && !pv) return std::string(t);
    std::vector<std::string> parts;
    if (multipleEngines_ && engineName_ && !engineName_->empty()) parts.push_back(withNBHyphens(*engineName_));
    if (eval && !eval->empty()) parts.push_back(*eval);
    if (wdl && !wdl->empty()) parts.push_back("WDL " + *wdl);
    if (pv && !pv->empty()) parts.push_back("pv:" + *pv);
    std::string free;
    for (const auto& seg : freeTextSegments(t)) {
        if (!free.empty()) free += ' ';
        free += seg;
    }
    if (!free.empty()) parts.push_back(free);
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += ' ';
        out += p;
    }
    return out.empty() ? std::string(t) : out;
}

std::optional<std::string> CommentDisplay::headerModeLabel(std::string_view t) {
    static const IcuRegex re("mode:\\s*([^\u00B7\\n}]+)");
    const auto m = re.firstMatch(t);
    if (!m) return std::nullopt;
    static const IcuRegex prefix(R"((?i)^mode:\s*)");
    const std::string value = text::trim(removeAll(prefix, m->text(t)));
    if (value.empty()) return std::nullopt;
    const std::string low = lower(value);
    if (low.rfind("movetime ", 0) == 0) {
        const std::string rest = text::trim(std::string_view(value).substr(9));
        if (!rest.empty()) return "analysis time per move " + rest;
    }
    return value;
}

std::optional<std::string> CommentDisplay::detectAnalysisEngineName(std::string_view pgn) {
    static const IcuRegex re(R"((?is)\[\%\s*analysis\s*\][^}]*?Analyzed\s+with\s+([^\n}\u00B7]+))");
    const auto m = re.firstMatch(pgn);
    if (!m) return std::nullopt;
    std::string name = text::trim(group(*m, pgn, 1));
    if (name.empty()) return std::nullopt;
    return name;
}

bool CommentDisplay::detectMultipleEngines(std::string_view pgn) {
    if (!containsCI(pgn, "engine:")) return false;
    static const IcuRegex re(R"(engine:([^|\}]+))", IcuRegex::CaseInsensitive);
    std::set<std::string> names;
    for (const auto& m : re.allMatches(pgn)) {
        std::string n = lower(text::trim(group(m, pgn, 1)));
        if (!n.empty()) names.insert(std::move(n));
    }
    return names.size() > 1;
}

std::optional<std::string> CommentDisplay::playerElapsedTimeLabel(int ply) const {
    if (!commentsByPly_) return std::nullopt;
    const auto it = commentsByPly_->find(ply);
    if (it == commentsByPly_->end()) return std::nullopt;
    for (const auto& comment : it->second) {
        // Only directives holding "%emt" give the label.
        if (!containsCI(comment, "%emt")) continue;
        for (const auto& directive : PGNCommentEditor::extractTimeDirectives(comment)) {
            if (lower(directive).find("%emt") == std::string::npos) continue;
            const std::string label = text::trim(PGNPaneScanners::replaceEMTDirectives(directive));
            if (!label.empty()) return label;
            break;
        }
    }
    return std::nullopt;
}

std::optional<std::string> CommentDisplay::inlineMoveMetadataLabel(int ply) const {
    std::vector<std::string> parts;
    if (const auto it = evals_.find(ply); it != evals_.end()) {
        const std::string e = text::trim(it->second.evalString());
        if (!e.empty()) parts.push_back(e);
    }
    if (commentsByPly_) {
        if (const auto it = commentsByPly_->find(ply); it != commentsByPly_->end()) {
            for (auto c = it->second.rbegin(); c != it->second.rend(); ++c) {
                if (const auto p = GameAnalysisWDL::point(*c, ply)) {
                    char buf[64];
                    std::snprintf(buf, sizeof buf, "WDL W%.0f/D%.0f/B%.0f", p->whiteWin, p->draw, p->blackWin);
                    parts.push_back(buf);
                    break;
                }
            }
        }
    }
    if (const auto t = playerElapsedTimeLabel(ply)) parts.push_back(*t);
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += ' ';
        out += p;
    }
    out = text::trim(out);
    if (out.empty()) return std::nullopt;
    return out;
}

std::string CommentDisplay::cleanUp(std::string_view comment) {
    std::string s(comment);
    if (s.find("[%") != std::string::npos) {
        static const IcuRegex marks(R"(\[%\s*c(?:sl|sq)[^\]]*\])", IcuRegex::CaseInsensitive);
        static const IcuRegex arrows(R"(\[%\s*cal[^\]]*\])", IcuRegex::CaseInsensitive);
        if (directives::mayHold(s, {"csl", "csq"})) s = text::trim(removeAll(marks, s));
        else s = text::trim(s);
        if (directives::mayHold(s, {"cal"})) s = text::trim(removeAll(arrows, s));
        s = PGNPaneScanners::replaceEMTDirectives(s);
    } else {
        s = text::trim(s);
    }
    if (directives::collapseKeeps(s)) return s;
    return RenderableCommentSegmenter::collapseForDisplay(s);
}

}  // namespace velmora::notation
