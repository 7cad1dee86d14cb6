#include "notation/InlineNotationRenderer.h"

#include "annotations/GText.h"
#include "annotations/NAGCatalog.h"
#include "annotations/PGNEvalExtractor.h"
#include "annotations/RenderableCommentSegmenter.h"
#include "notation/CommentDisplay.h"
#include "notation/DirectiveScan.h"
#include "notation/NotationLinks.h"

#include <algorithm>

namespace velmora::notation {

namespace {

const char* kNBSP = "\u00A0";

bool isGlyphNAG(int n) {
    return (n >= 1 && n <= 6) || n == 9 || (n >= 12 && n <= 20) || n == 25;
}

bool isWhiteOrBlack(const Color& c) { return c == Color::whiteColor() || c == Color::blackColor(); }

RGBA toRGBA(const Color& c) { return {c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0}; }

std::string repeatNewlines(int n) { return std::string(static_cast<std::size_t>(std::max(n, 0)), '\n'); }

std::string comparisonForm(std::string_view s) { return text::collapseDoubleSpaces(text::trim(s)); }

struct CommentRecord {
    std::string shown;
    int lineBreaks = 0;
    bool inlineAnalysis = false;
    std::string link;
    double indent = 0;
};

// What the renderer reads of the whole game text, kept for the last text of each kind: the pane
// renders one game again and again (a fold, a step, a new setting) and these reads cost more than
// the rest of a render.
struct GameTextFacts {
    std::string enginePGN;
    std::optional<std::string> engineName;
    bool multipleEngines = false;
    bool engineRead = false;
    std::string evaluationPGN;
    std::map<std::int64_t, PGNEvalData> evals;
    bool evalsRead = false;

    void readEngines(const std::string& pgn) {
        if (engineRead && pgn == enginePGN) return;
        enginePGN = pgn;
        engineName = CommentDisplay::detectAnalysisEngineName(pgn);
        multipleEngines = CommentDisplay::detectMultipleEngines(pgn);
        engineRead = true;
    }
    void readEvals(const std::string& pgn) {
        if (evalsRead && pgn == evaluationPGN) return;
        evaluationPGN = pgn;
        evals = pgn.empty() ? std::map<std::int64_t, PGNEvalData>{} : PGNEvalExtractor::extractEvalsFromPGN(pgn);
        evalsRead = true;
    }
};

class Renderer {
public:
    Renderer(const NotationRenderInput& in, const NotationRenderContext& ctx, const NotationRenderSettings& st)
        : in_(in), ctx_(ctx), st_(st), fontSize_(13 * st.fontScale) {
        thread_local GameTextFacts facts;
        facts.readEngines(ctx.enginePGN);
        facts.readEvals(ctx.evaluationPGN);
        display_ = CommentDisplay(facts.engineName, facts.multipleEngines, facts.evals,
                                  in.commentsByPly ? &*in.commentsByPly : nullptr);
        for (const auto& line : in.variations)
            groups_[groupKey(line.startPly, line.parentId)].push_back(&line);
    }

    NotationText run() {
        renderIntroComments();
        renderSequence(in_.mainline, in_.startsBlack ? 2 : 1, std::nullopt, nullptr, false, std::nullopt, 0);
        if (summary_) append("\n\n" + *summary_, ColorRole::comment, st_.boldComments, {}, false, st_.indentUnit);
        applyHangingIndentAcrossParagraphs(out_, st_.hangingIndentMultiplier, st_.bulletOffset);
        return std::move(out_);
    }

private:
    static std::string groupKey(int startPly, const std::optional<Uuid>& parent) {
        return std::to_string(startPly) + "#" + (parent ? uuidText(*parent) : std::string("root"));
    }

    std::vector<const GameVariationLine*> children(int ply, const std::optional<Uuid>& parent) const {
        std::vector<const GameVariationLine*> out;
        const auto it = groups_.find(groupKey(ply, parent));
        if (it == groups_.end()) return out;
        for (const auto* line : it->second) {
            const bool seen = std::any_of(out.begin(), out.end(), [&](const auto* l) { return l->id == line->id; });
            if (!seen) out.push_back(line);
        }
        return out;
    }

    std::string numberForPly(int p) const {
        const int number = in_.startFullMoveNumber + (p > 0 ? (p - 1) / 2 : 0);
        return std::to_string(number) + (p % 2 != 0 ? "." : "...");
    }

    std::optional<ParagraphIndent> styleFor(std::optional<double> indent) const {
        if (!indent) return std::nullopt;
        return ParagraphIndent{*indent, *indent * st_.hangingIndentMultiplier + st_.bulletOffset};
    }

    NotationRun makeRun(std::string text, ColorRole color, bool bold, const std::string& link, bool highlight,
                        std::optional<double> indent) const {
        NotationRun r;
        r.text = std::move(text);
        r.color = color;
        r.bold = bold;
        r.pointSize = fontSize_;
        r.link = link;
        r.highlight = highlight;
        r.indent = styleFor(indent);
        return r;
    }

    void append(std::string text, ColorRole color, bool bold, const std::string& link, bool highlight,
                std::optional<double> indent, const RGBA* explicitColor = nullptr) {
        if (text.empty()) return;
        NotationRun r = makeRun(std::move(text), color, bold, link, highlight, indent);
        if (explicitColor) r.explicitColor = *explicitColor;
        out_.append(std::move(r));
    }

    // A run that does not wrap inside: spaces become no-break spaces (leading ones stay while the
    // number flag is set, so a line may still break before a move number).
    NotationRun& appendBlock(std::string_view text, ColorRole color, bool bold, const std::string& link, bool highlight,
                             std::optional<double> indent, const RGBA* explicitColor = nullptr) {
        static NotationRun dummy;
        if (text.empty()) return dummy;
        std::string converted;
        bool leading = numberFlag_;
        for (char c : text) {
            if (c == ' ') {
                if (leading) converted += ' ';
                else converted += kNBSP;
            } else {
                leading = false;
                converted += c;
            }
        }
        numberFlag_ = false;
        if (converted.empty()) return dummy;
        const std::size_t before = out_.runs.size();
        append(std::move(converted), color, bold, link, highlight, indent, explicitColor);
        return out_.runs.size() > before ? out_.runs.back() : dummy;
    }

    // ---- comments -------------------------------------------------------------------------------

    struct Shown {
        std::string text;
        int lineBreaks = 0;
        bool inlineAnalysis = false;
        std::string aiText;
        std::string analysisText;
        int analysisBreaks = 0;
    };

    Shown pipeline(const std::string& raw) const {
        if (!directives::mayHold(raw, {"ai", "analysis", "summary"})) {
            // No tag to rewrite or strip: the comment as it stands.
            Shown s;
            s.text = text::trim(raw);
            s.aiText = s.analysisText = raw;
            return s;
        }
        const HumanizedText ai = CommentDisplay::humanizeAITag(raw);
        const HumanizedText an = display_.humanizeAnalysisTag(ai.text);
        Shown s;
        s.text = text::trim(CommentDisplay::stripAllAnalysisDirectivesInline(CommentDisplay::stripAllAIDirectivesInline(an.text)));
        s.lineBreaks = std::max(ai.lineBreaks, an.lineBreaks);
        s.inlineAnalysis = an.inlineAnalysis;
        s.aiText = ai.text;
        s.analysisText = an.text;
        s.analysisBreaks = an.lineBreaks;
        return s;
    }

    std::vector<std::string> cleanedDistinct(const std::vector<std::string>& list) const {
        return CommentDisplay::dedupAfterFormat(list, [](const std::string& c) { return CommentDisplay::cleanUp(c); });
    }

    void renderIntroComments() {
        if (!in_.commentsByPly) return;
        const auto it = in_.commentsByPly->find(0);
        if (it == in_.commentsByPly->end() || it->second.empty()) return;
        auto introForm = [&](const std::string& c) {
            const HumanizedText ai = CommentDisplay::humanizeAITag(c);
            const HumanizedText an = display_.humanizeAnalysisTag(ai.text);
            const std::string stripped =
                CommentDisplay::stripAllAnalysisDirectivesInline(CommentDisplay::stripAllAIDirectivesInline(an.text));
            return std::pair{stripped, comparisonForm(stripped)};
        };
        std::set<std::string> firstMoveTexts;
        auto collect = [&](const std::optional<CommentsByPly>& map) {
            if (!map) return;
            const auto f = map->find(1);
            if (f == map->end()) return;
            for (const auto& c : cleanedDistinct(f->second)) {
                const std::string form = introForm(c).second;
                if (!form.empty()) firstMoveTexts.insert(form);
            }
        };
        collect(in_.mainlinePreCommentsByPly);
        collect(in_.commentsByPly);
        const std::string link = PGNLinkBuilder::commentLink(0, std::nullopt, "pre");
        for (const auto& c : cleanedDistinct(it->second)) {
            auto [shown, form] = introForm(c);
            if (form.empty() || firstMoveTexts.count(form)) continue;
            append(shown, ColorRole::comment, st_.boldComments, link, false, std::nullopt);
            append("\n", ColorRole::none, false, {}, false, std::nullopt);
        }
    }

    void renderPreMoveComments(int p) {
        if (!in_.mainlinePreCommentsByPly) return;
        const auto it = in_.mainlinePreCommentsByPly->find(p);
        if (it == in_.mainlinePreCommentsByPly->end() || it->second.empty()) return;
        const bool linked = !std::all_of(it->second.begin(), it->second.end(),
                                         [](const std::string& c) { return PGNPaneScanners::isDirectiveOnlyClockComment(c); });
        const std::string link = linked ? PGNLinkBuilder::commentLink(p, std::nullopt, "pre") : std::string();
        std::optional<bool> lastInline;
        for (const auto& text : cleanedDistinct(it->second)) {
            const Shown s = pipeline(text);
            if (s.text.empty()) continue;
            append(repeatNewlines(s.lineBreaks) + (s.lineBreaks == 0 ? " " : "") + s.text, ColorRole::comment, st_.boldComments,
                   link, false, s.lineBreaks == 0 ? 0.0 : st_.indentUnit);
            if (s.lineBreaks >= 1) append("\n", ColorRole::none, false, {}, false, std::nullopt);
            lastInline = s.lineBreaks == 0;
        }
        if (lastInline.value_or(false)) append(" ", ColorRole::none, false, {}, false, std::nullopt);
    }

    // Files the segments of the comments as records by group: analysis, AI error, plain.
    void fileRecords(const std::vector<std::string>& comments, const std::string& link, std::optional<double> lineIndent,
                     bool allowSummary, std::vector<CommentRecord> (&groups)[3]) {
        std::vector<std::string> segments;
        for (const auto& c : comments) {
            std::string cleaned = CommentDisplay::cleanUp(c);
            // Without an analysis, summary or AI marker the comment is one segment.
            if (!directives::mayHold(cleaned, {"analysis", "summary", "ai"})) {
                if (std::string t = text::trim(cleaned); !t.empty()) segments.push_back(std::move(t));
                continue;
            }
            for (auto& seg : RenderableCommentSegmenter::split(cleaned)) segments.push_back(std::move(seg));
        }
        for (const auto& text : CommentDisplay::dedupAfterFormat(segments)) {
            const Shown s = pipeline(text);
            if (allowSummary && s.analysisBreaks == 2 && s.text.rfind("Summary:", 0) == 0 && !summary_) {
                summary_ = s.text;
                continue;
            }
            if (s.text.empty()) continue;
            CommentRecord r{s.text, s.lineBreaks, s.inlineAnalysis, link,
                            s.lineBreaks == 0 ? lineIndent.value_or(0) : st_.indentUnit};
            int group = 2;
            if (CommentDisplay::isAIErrorComment(s.aiText)) group = 1;
            else if (directives::lowerContains(s.aiText, "[%analysis]") ||
                     s.analysisText.find("eval:") != std::string::npos || s.analysisText.find("pv:") != std::string::npos)
                group = 0;
            groups[group].push_back(std::move(r));
        }
    }

    void showGroups(std::vector<CommentRecord> (&groups)[3], bool onMainline, bool arrowsShown, bool& lineStart) {
        std::set<std::string> seen;
        for (auto& group : groups) {
            for (const auto& r : group) {
                const std::string form = text::toLower(comparisonForm(r.shown));
                if (form.empty() || !seen.insert(form).second) continue;
                if (r.lineBreaks == 0 && r.inlineAnalysis) {
                    const std::string t = ((onMainline && arrowsShown) ? "" : " ") + r.shown + " ";
                    appendBlock(t, ColorRole::comment, st_.boldComments, r.link, false, r.indent);
                } else {
                    append(repeatNewlines(r.lineBreaks) + (r.lineBreaks == 0 ? " " : "") + r.shown, ColorRole::comment,
                           st_.boldComments, r.link, false, r.indent);
                    if (r.lineBreaks >= 1) {
                        append("\n", ColorRole::none, false, {}, false, std::nullopt);
                        lineStart = true;
                    }
                }
            }
        }
    }

    void renderMainlineAfterMove(int p, bool arrowsShown, std::optional<double> lineIndent, bool& lineStart) {
        if (!in_.commentsByPly) return;
        if (const auto label = display_.inlineMoveMetadataLabel(p))
            appendBlock((arrowsShown ? "(" : " (") + *label + ") ", ColorRole::comment, st_.boldComments, {}, false, lineIndent);
        const auto it = in_.commentsByPly->find(p);
        if (it == in_.commentsByPly->end() || it->second.empty()) return;
        std::vector<std::string> comments;
        for (const auto& c : CommentDisplay::filterAnalysisComments(it->second))
            if (!PGNPaneScanners::isDirectiveOnlyClockComment(c) && !CommentDisplay::isPureInlineEvalComment(c)) comments.push_back(c);
        std::vector<CommentRecord> groups[3];
        fileRecords(comments, PGNLinkBuilder::commentLink(p, std::nullopt, "post"), lineIndent, true, groups);
        showGroups(groups, true, arrowsShown, lineStart);
    }

    void renderVariationAfterMove(int p, const GameVariationLine& line, bool arrowsShown, std::optional<double> lineIndent,
                                  bool& lineStart) {
        if (!in_.variationTrailingCommentsByPlyAndSAN || line.moves.empty()) return;
        const auto& map = *in_.variationTrailingCommentsByPlyAndSAN;
        const auto a = map.find(line.startPly);
        if (a == map.end()) return;
        const auto k = a->second.find(PGNPaneScanners::firstMoveKey(line.moves.front().notation));
        if (k == a->second.end()) return;
        const auto m = k->second.find(std::max(p - line.startPly, 0));
        if (m == k->second.end() || m->second.empty()) return;
        const bool linked = !std::all_of(m->second.begin(), m->second.end(),
                                         [](const std::string& c) { return PGNPaneScanners::isDirectiveOnlyClockComment(c); });
        std::vector<CommentRecord> groups[3];
        fileRecords(m->second, linked ? PGNLinkBuilder::commentLink(p, line.id, "post") : std::string(), lineIndent, false,
                    groups);
        showGroups(groups, false, arrowsShown, lineStart);
    }

    void renderVariationOpeningComments(int p, const GameVariationLine& v, double indent) {
        if (!in_.variationPreCommentsByPlyAndSAN || v.moves.empty()) return;
        const auto a = in_.variationPreCommentsByPlyAndSAN->find(p);
        if (a == in_.variationPreCommentsByPlyAndSAN->end()) return;
        const auto k = a->second.find(PGNPaneScanners::firstMoveKey(v.moves.front().notation));
        if (k == a->second.end()) return;
        const std::string link = PGNLinkBuilder::commentLink(p, v.id, "pre");
        std::optional<bool> lastInline;
        for (const auto& text : cleanedDistinct(k->second)) {
            const HumanizedText an = display_.humanizeAnalysisTag(text);
            const std::string r = text::trim(CommentDisplay::stripAllAnalysisDirectivesInline(an.text));
            if (r.empty()) continue;
            append(repeatNewlines(an.lineBreaks) + (an.lineBreaks == 0 ? " " : "") + r, ColorRole::comment, st_.boldComments,
                   link, false, indent);
            if (an.lineBreaks >= 1) append("\n", ColorRole::none, false, {}, false, std::nullopt);
            lastInline = an.lineBreaks == 0;
        }
        if (lastInline.value_or(false)) append(" ", ColorRole::none, false, {}, false, indent);
    }

    // ---- lines ----------------------------------------------------------------------------------

    std::optional<std::string> signatureOf(const Uuid& id) const {
        const auto it = ctx_.variationSignatures.find(id);
        if (it == ctx_.variationSignatures.end()) return std::nullopt;
        return it->second;
    }

    void renderSequence(const std::vector<ChessMove>& moves, int startPly, const std::optional<Uuid>& parentId,
                        const GameVariationLine* line, bool inVariation, std::optional<double> paragraphIndent, int depth) {
        const std::optional<Uuid> lineId = line ? std::optional<Uuid>(line->id) : std::nullopt;
        const ColorRole lineColor = inVariation ? ColorRole::variation : ColorRole::mainline;
        const bool bold = inVariation ? st_.boldVariations : st_.boldMainline;
        const std::optional<std::string> signature = lineId ? signatureOf(*lineId) : std::nullopt;
        std::map<std::int64_t, std::vector<ArrowAnnotation>> movedArrows;
        for (const auto& [q, arrows] : in_.arrowsByPly)
            for (const auto& a : arrows)
                if (isWhiteOrBlack(a.color)) movedArrows[std::max<std::int64_t>(q - 1, 1)].push_back(a);

        bool lineStart = true;
        int p = startPly;
        const int firstMainlinePly = in_.startsBlack ? 2 : 1;
        for (const auto& move : moves) {
            if (!lineStart) append(" ", ColorRole::none, false, {}, false, paragraphIndent);
            numberFlag_ = true;
            if (p % 2 != 0) {
                appendBlock(numberForPly(p) + " ", lineColor, false, {}, false, paragraphIndent);
            } else if (lineStart && inVariation) {
                if (st_.variationBlackEllipsisInsteadOfNumber)
                    appendBlock(" ... ", ColorRole::secondary, false, {}, false, paragraphIndent);
                else
                    appendBlock(" " + numberForPly(p) + " ", ColorRole::variation, false, {}, false, paragraphIndent);
            } else if (lineStart) {
                if (!st_.mainlinePrefixBlackWithEllipsis || p == firstMainlinePly)
                    appendBlock(numberForPly(p) + " ", ColorRole::mainline, false, {}, false, paragraphIndent);
                else
                    appendBlock("... ", ColorRole::secondary, false, {}, false, paragraphIndent);
            }
            if (!inVariation) renderPreMoveComments(p);

            std::string moveText = move.uiNotation();
            if (moveText == "O-O" || moveText == "O-O-O" || moveText == "0-0" || moveText == "0-0-0")
                moveText = text::replaceAll(moveText, "-", "\u2011");
            const bool highlight =
                boardPly(p, !lineId.has_value(), in_.startsBlack) == ctx_.currentPly && ctx_.activeVariationId == lineId;
            NotationRun& moveRun = appendBlock(moveText, lineColor, bold, PGNLinkBuilder::jumpLink(p, lineId, signature),
                                               highlight, paragraphIndent);
            moveRun.movePly = p;
            moveRun.moveLine = lineId;
            lineStart = false;

            // NAGs
            std::set<int> nags;
            if (!inVariation && in_.nagsByPly)
                if (const auto it = in_.nagsByPly->find(p); it != in_.nagsByPly->end()) nags.insert(it->second.begin(), it->second.end());
            if (const auto it = ctx_.userNAGsByPly.find(p); it != ctx_.userNAGsByPly.end()) nags.insert(it->second.begin(), it->second.end());
            for (int n : nags) {
                const auto info = nagInfo(n);
                if (!info) continue;
                std::string t;
                if (isGlyphNAG(n)) t = info->first;
                else t = info->second.empty() ? " $" + std::to_string(n) : " " + info->second;
                appendBlock(t, ColorRole::nag, bold, PGNLinkBuilder::nagLink(n, p), false, paragraphIndent);
            }

            // square marks, one per colour
            std::vector<Color> marked;
            auto markSquare = [&](const SquareHighlight& s) {
                if (std::find(marked.begin(), marked.end(), s.color) != marked.end()) return;
                marked.push_back(s.color);
                const RGBA c = toRGBA(s.color);
                appendBlock(" \u25A0", ColorRole::explicitColor, true, {}, false, std::nullopt, &c);
            };
            if (const auto it = in_.squaresByPly.find(p); it != in_.squaresByPly.end())
                for (const auto& s : it->second) markSquare(s);
            if (const auto it = ctx_.userSquaresByPly.find(p); it != ctx_.userSquaresByPly.end())
                for (const auto& s : it->second) markSquare(s);

            // arrow marks, one per colour
            std::vector<const ArrowAnnotation*> arrows;
            if (const auto it = in_.arrowsByPly.find(p); it != in_.arrowsByPly.end())
                for (const auto& a : it->second)
                    if (!isWhiteOrBlack(a.color)) arrows.push_back(&a);
            if (const auto it = movedArrows.find(p); it != movedArrows.end())
                for (const auto& a : it->second) arrows.push_back(&a);
            if (const auto it = ctx_.userArrowsByPly.find(p); it != ctx_.userArrowsByPly.end())
                for (const auto& a : it->second) arrows.push_back(&a);
            std::vector<Color> arrowColors;
            for (const auto* a : arrows) {
                if (std::find(arrowColors.begin(), arrowColors.end(), a->color) != arrowColors.end()) continue;
                arrowColors.push_back(a->color);
                const RGBA c = toRGBA(a->color);
                append(" ", ColorRole::none, false, {}, false, std::nullopt);
                appendBlock("\u2794", ColorRole::explicitColor, true, {}, false, std::nullopt, &c);
                append(" ", ColorRole::none, false, {}, false, std::nullopt);
            }
            const bool arrowsShown = !arrows.empty();

            if (!inVariation) renderMainlineAfterMove(p, arrowsShown, paragraphIndent, lineStart);
            else if (line) renderVariationAfterMove(p, *line, arrowsShown, paragraphIndent, lineStart);

            if (const auto it = ctx_.userShortCommentsByPly.find(p); it != ctx_.userShortCommentsByPly.end())
                for (const auto& t : it->second)
                    appendBlock(" " + t, ColorRole::comment, st_.boldComments, {}, false, paragraphIndent);

            const auto kids = children(p, parentId);
            for (const auto* v : kids) {
                append("\n", ColorRole::none, false, {}, false, std::nullopt);
                const std::string key = VariationKeyUtil::key(ctx_.displayedGameId, v->parentId, v->startPly, v->id);
                const bool unfolded = in_.expandAllVariations || ctx_.expandedVarKeys.count(key) > 0;
                const std::string toggle = in_.expandAllVariations ? std::string() : PGNLinkBuilder::toggleLink(key);
                const double indent = st_.indentUnit * (depth + 1);
                append(unfolded ? " \u25BE " : " \u25B8 ", ColorRole::variation, false, toggle, false, indent);
                if (!v->moves.empty()) renderVariationOpeningComments(p, *v, indent);
                if (!unfolded) {
                    numberFlag_ = true;
                    appendBlock(" " + numberForPly(p) + " ", ColorRole::secondary, false, {}, false, indent);
                    appendBlock(v->moves.empty() ? std::string("?") : v->moves.front().uiNotation(), ColorRole::variation,
                                st_.boldVariations, PGNLinkBuilder::jumpLink(p, v->id, signatureOf(v->id)), false, indent);
                } else {
                    renderSequence(v->moves, p, v->id, v, true, indent, depth + 1);
                }
            }
            if (!kids.empty()) {
                append("\n", ColorRole::none, false, {}, false, std::nullopt);
                lineStart = true;
            }
            ++p;
        }
    }

    const NotationRenderInput& in_;
    const NotationRenderContext& ctx_;
    const NotationRenderSettings& st_;
    double fontSize_;
    CommentDisplay display_;
    NotationText out_;
    bool numberFlag_ = false;
    std::optional<std::string> summary_;
    std::map<std::string, std::vector<const GameVariationLine*>> groups_;
};

}  // namespace

int boardPly(int renderedPly, bool onMainline, bool startsBlack) {
    if (onMainline && startsBlack) return std::max(renderedPly - 1, 0);
    return renderedPly;
}

std::optional<std::pair<std::string, std::string>> nagInfo(int nag) {
    auto info = NAGCatalog::shared().lookup(nag);
    if (!info) return std::nullopt;
    if (info->first.empty()) info->first = "$" + std::to_string(nag);
    return info;
}

void applyHangingIndentAcrossParagraphs(NotationText& text, double multiplier, double bulletOffset) {
    for (const auto& [first, last] : text.paragraphs()) {
        double m = 0;
        for (std::size_t i = first; i < last; ++i)
            if (text.runs[i].indent && text.runs[i].indent->firstLine > m) m = text.runs[i].indent->firstLine;
        if (m <= 0) continue;
        const ParagraphIndent style{m, m * multiplier + bulletOffset};
        for (std::size_t i = first; i < last; ++i) text.runs[i].indent = style;
    }
}

NotationText buildInlinePGNAttributed(const NotationRenderInput& input, const NotationRenderContext& context,
                                      const NotationRenderSettings& settings) {
    return Renderer(input, context, settings).run();
}

void moveHighlight(NotationText& text, const NotationRenderInput& input, int currentPly,
                   const std::optional<Uuid>& activeVariationId) {
    for (auto& r : text.runs) {
        if (r.movePly < 0) continue;
        r.highlight = boardPly(r.movePly, !r.moveLine.has_value(), input.startsBlack) == currentPly &&
                      activeVariationId == r.moveLine;
    }
}

}  // namespace velmora::notation
