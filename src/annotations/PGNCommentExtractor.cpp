#include "annotations/PGNCommentExtractor.h"

#include "annotations/GText.h"
#include "annotations/IcuRegex.h"
#include "pgn/PGNParser.h"
#include "pgn/PGNPlayback.h"

namespace velmora {

namespace {

struct Options {
    bool comments = false;
    bool nags = false;
    bool tagged = false;
    std::string tag;
    std::int64_t maxMoves = 0;
    std::optional<PGNCommentExtractor::Ply> onlyPly; // tagged variations of this ply only
};

// One visitor for all the collections, so a caller that needs several of them parses once.
struct CollectingVisitor : PGNVisitorDefaults {
    using Result = PGNCommentExtractor::Collected;
    using Ply = PGNCommentExtractor::Ply;

    const Options& opt;
    Ply ply;
    int depth = 0;
    Result result;
    // The root variation being read.
    bool inRoot = false;
    Ply rootPly = 0;
    bool tagFound = false;
    std::vector<std::string> moves;

    CollectingVisitor(const Options& o, bool startsWithBlack) : opt(o), ply(startsWithBlack ? 1 : 0) {}

    void sanToken(ByteSlice s) {
        if (depth == 0) {
            if (!text::trim(s.toString()).empty()) ++ply;
            return;
        }
        if (depth == 1 && inRoot && opt.tagged && static_cast<std::int64_t>(moves.size()) < opt.maxMoves) {
            std::string m = text::trim(s.toString());
            if (!m.empty()) moves.push_back(std::move(m));
        }
    }
    void nagToken(ByteSlice s) {
        if (depth != 0 || !opt.nags) return;
        long long v = 0;
        if (text::parseInteger(text::trim(s.toString()), v)) result.nags[ply].insert(v);
    }
    void commentToken(ByteSlice s) {
        if (depth == 0) {
            if (!opt.comments) return;
            std::string c = PGNCommentExtractor::cleanMainlineComment(s.toString());
            if (!c.empty()) result.comments[ply].push_back(std::move(c));
            return;
        }
        if (depth == 1 && inRoot && opt.tagged && !tagFound && !opt.tag.empty() &&
            s.view().find(opt.tag) != std::string_view::npos)
            tagFound = true;
    }
    void beginVariation() {
        if (depth == 0) {
            inRoot = opt.tagged && (!opt.onlyPly || *opt.onlyPly == ply) && !result.taggedMoves.count(ply);
            rootPly = ply;
            tagFound = false;
            moves.clear();
        }
        ++depth;
    }
    void endVariation() {
        if (depth == 1) {
            if (inRoot && tagFound && !moves.empty() && !result.taggedMoves.count(rootPly))
                result.taggedMoves[rootPly] = moves;
            inRoot = false;
            tagFound = false;
            moves.clear();
        }
        if (depth > 0) --depth;
    }
    Result endGame() {
        result.parsed = true;
        return std::move(result);
    }
};

PGNCommentExtractor::Collected run(std::string_view pgn, const Options& opt) {
    try {
        PGNParser parser = PGNParser::fromMemory(std::string(pgn), 131072, PGNParser::Mode::permissive, false);
        CollectingVisitor v(opt, PGNPlayback::startsWithBlack(pgn));
        if (auto r = parser.readGame(v)) return std::move(*r);
    } catch (...) {
        // A game the parser cannot read yields nothing; whatever was collected is dropped.
    }
    return {};
}

} // namespace

std::string PGNCommentExtractor::cleanMainlineComment(std::string_view comment) {
    static const IcuRegex cal("\\[%\\s*cal[^\\]]*\\]", IcuRegex::CaseInsensitive);
    static const IcuRegex cslCsq("\\[%\\s*c(?:sl|sq)[^\\]]*\\]", IcuRegex::CaseInsensitive);
    // Each pattern needs its directive name somewhere in the text; most comments have none.
    std::string s = text::trim(comment);
    if (!text::contains(s, "[%")) return s;
    if (text::containsCaseInsensitive(s, "cal")) s = text::trim(cal.replaceAll(s, ""));
    if (text::containsCaseInsensitive(s, "csl") || text::containsCaseInsensitive(s, "csq")) s = text::trim(cslCsq.replaceAll(s, ""));
    return text::trim(s);
}

PGNCommentExtractor::Collected PGNCommentExtractor::collect(std::string_view pgn, std::string_view tag, std::int64_t maxTaggedMoves) {
    Options o;
    o.comments = true;
    o.nags = true;
    o.tagged = maxTaggedMoves > 0;
    o.tag = std::string(tag);
    o.maxMoves = maxTaggedMoves;
    return run(pgn, o);
}

std::map<PGNCommentExtractor::Ply, std::vector<std::string>> PGNCommentExtractor::mainlineCommentsByPly(std::string_view pgn) {
    Options o;
    o.comments = true;
    return run(pgn, o).comments;
}

std::map<PGNCommentExtractor::Ply, std::set<long long>> PGNCommentExtractor::mainlineNAGsByPly(std::string_view pgn) {
    Options o;
    o.nags = true;
    return run(pgn, o).nags;
}

std::optional<std::string> PGNCommentExtractor::firstTaggedVariationFirstSAN(std::string_view pgn, Ply atPly, std::string_view tag) {
    auto moves = taggedVariationMoves(pgn, atPly, tag, 1);
    if (moves.empty()) return std::nullopt;
    return moves.front();
}

std::vector<std::string> PGNCommentExtractor::taggedVariationMoves(std::string_view pgn, Ply atPly, std::string_view tag,
                                                                   std::int64_t maxMoves) {
    if (maxMoves <= 0) return {};
    Options o;
    o.tagged = true;
    o.tag = std::string(tag);
    o.maxMoves = maxMoves;
    o.onlyPly = atPly;
    auto r = run(pgn, o);
    auto it = r.taggedMoves.find(atPly);
    return it == r.taggedMoves.end() ? std::vector<std::string>{} : it->second;
}

} // namespace velmora
