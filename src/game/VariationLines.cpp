#include "game/VariationLines.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "annotations/GText.h"
#include "chess/ChessBoard.h"
#include "chess/ChessError.h"
#include "pgn/PGNParser.h"
#include "pgn/PGNPlayback.h"
#include "platform/Log.h"

namespace velmora::variations {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmedView(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A board from a FEN; the standard start position when the text does not read.
ChessBoard boardFromFEN(std::string_view fen) {
    try {
        return ChessBoard(trimmedView(fen));
    } catch (const ChessError&) {
        return ChessBoard();
    } catch (const std::exception&) {
        return ChessBoard();
    }
}

std::string startFENOf(std::string_view pgn) {
    if (auto fen = PGNPlayback::initialFEN(pgn)) return *fen;
    return std::string(ChessBoard::kStartFEN);
}

// A variation move resolved on `board`, played on it; the move carries a fresh id and the FEN
// after it.
std::optional<ChessMove> playVariationMove(std::string_view token, ChessBoard& board) {
    std::optional<ChessMove> move = PGNPlayback::parseMove(token, board);
    if (!move) return std::nullopt;
    PGNPlayback::applyMove(*move, board);
    move->fen = board.toFEN();
    // Annotation glyphs are NAGs, not part of the move's SAN.
    while (!move->notation.empty() && (move->notation.back() == '!' || move->notation.back() == '?'))
        move->notation.pop_back();
    return move;
}

// ----- whole-game parse -----

struct VarCtx {
    int startPly = 0;
    ChessBoard board;
    std::vector<ChessMove> moves;
    std::vector<std::string> positionFENs;
    std::optional<Uuid> parentId;
    // A "(" met before the enclosing line had a move: it has nothing to branch from, so its words
    // are skipped and its ")" closes it alone.
    bool placeholder = false;
};

struct VarVisitor : PGNVisitorDefaults {
    using Result = bool;

    ChessBoard mainBoard;
    int counter = 0;
    int blackOffset = 0;
    int mainlineCount = 0;
    std::vector<std::string> mainlineFENs;
    std::vector<VarCtx> stack;
    std::vector<GameVariationLine> result;

    void sanToken(ByteSlice s) {
        const std::string_view token = s.view();
        if (stack.empty()) {
            if (PGNPlayback::playToken(token, mainBoard)) ++counter;
            return;
        }
        VarCtx& ctx = stack.back();
        if (ctx.placeholder) return;
        if (auto move = playVariationMove(token, ctx.board)) {
            ctx.positionFENs.push_back(move->fen);
            ctx.moves.push_back(std::move(*move));
        }
    }

    void beginVariation() {
        VarCtx ctx;
        if (stack.empty()) {
            const int g = std::max(counter, 1);
            const int h = std::max(g - blackOffset - 1, 0);
            ctx.startPly = g;
            ctx.board = size_t(h) < mainlineFENs.size() ? boardFromFEN(mainlineFENs[size_t(h)]) : ChessBoard();
        } else {
            const VarCtx& parent = stack.back();
            const int k = int(parent.moves.size());
            if (parent.placeholder || k == 0) {
                ctx.placeholder = true;
                stack.push_back(std::move(ctx));
                return;
            }
            ctx.startPly = parent.startPly + k - 1;
            const size_t at = std::min(size_t(k), parent.positionFENs.size()) - 1;
            ctx.board = boardFromFEN(parent.positionFENs[at]);
            ctx.parentId = parent.moves.front().id;
        }
        ctx.positionFENs.push_back(ctx.board.toFEN());
        stack.push_back(std::move(ctx));
    }

    void endVariation() {
        if (stack.empty()) return;
        VarCtx ctx = std::move(stack.back());
        stack.pop_back();
        if (ctx.placeholder || ctx.moves.empty()) return;
        GameVariationLine line;
        line.id = ctx.moves.front().id;
        line.parentId = ctx.parentId;
        line.startPly = ctx.startPly;
        if (!ctx.parentId)
            line.startPly = std::clamp(ctx.startPly, 1 + blackOffset, mainlineCount + 1 + blackOffset);
        line.moves = std::move(ctx.moves);
        result.push_back(std::move(line));
    }

    bool endGame() { return true; }
};

std::optional<Uuid> resolveRedirect(const std::optional<Uuid>& id, const std::unordered_map<Uuid, Uuid>& redirects) {
    if (!id) return std::nullopt;
    Uuid current = *id;
    std::set<Uuid> visited{current};
    for (;;) {
        auto it = redirects.find(current);
        if (it == redirects.end()) return current;
        if (!visited.insert(it->second).second) return it->second;
        current = it->second;
    }
}

// ----- comment scanners -----

bool isResultWord(std::string_view token) { return PGNPlayback::isResultToken(token); }

bool isMoveNumberWord(std::string_view token) {
    if (token.find('.') == std::string_view::npos) return false;
    return std::all_of(token.begin(), token.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

bool isFile(char c) { return c >= 'a' && c <= 'h'; }
bool isRank(char c) { return c >= '1' && c <= '8'; }
bool isPieceLetter(char c) { return c == 'N' || c == 'B' || c == 'R' || c == 'Q' || c == 'K'; }

// "^(?:O-O(?:-O)?|0-0(?:-0)?|[NBRQK]?[a-h]?[1-8]?x?[a-h][1-8](?:=[NBRQK])?[+#]?)$"; castling may
// carry a check mark too.
bool matchesSANPattern(std::string_view t) {
    if (!t.empty() && (t.back() == '+' || t.back() == '#')) t.remove_suffix(1);
    if (t == "O-O" || t == "O-O-O" || t == "0-0" || t == "0-0-0") return true;
    if (t.size() >= 2 && t[t.size() - 2] == '=' && isPieceLetter(t.back())) t.remove_suffix(2);
    if (t.size() < 2 || !isFile(t[t.size() - 2]) || !isRank(t.back())) return false;
    std::string_view prefix = t.substr(0, t.size() - 2);
    size_t i = 0;
    if (i < prefix.size() && isPieceLetter(prefix[i])) ++i;
    if (i < prefix.size() && isFile(prefix[i])) ++i;
    if (i < prefix.size() && isRank(prefix[i])) ++i;
    if (i < prefix.size() && prefix[i] == 'x') ++i;
    return i == prefix.size();
}

// The move inside a word: a glued move number and trailing "!"/"?" taken off.
std::string_view moveCore(std::string_view token) {
    size_t digits = 0;
    while (digits < token.size() && token[digits] >= '0' && token[digits] <= '9') ++digits;
    if (digits > 0 && digits < token.size() && token[digits] == '.') {
        size_t dots = digits;
        while (dots < token.size() && token[dots] == '.') ++dots;
        token.remove_prefix(dots);
    }
    while (!token.empty() && (token.back() == '!' || token.back() == '?')) token.remove_suffix(1);
    return token;
}

size_t skipBraceComment(std::string_view t, size_t openAt) {
    const size_t close = t.find('}', openAt + 1);
    return close == std::string_view::npos ? t.size() : close + 1;
}

size_t skipBlanks(std::string_view t, size_t i) {
    while (i < t.size() && isBlank(t[i])) ++i;
    return i;
}

struct RootVariationComments {
    int anchor = 0;
    std::string firstSAN;
    std::string preComment;
    std::map<int, std::vector<std::string>> trailing;
};

// Reads one root variation from just after its "(" to just after the ")" that closes it (or the
// end of the text).
RootVariationComments scanRootVariation(std::string_view t, size_t& i) {
    RootVariationComments out;
    {
        const size_t j = skipBlanks(t, i);
        if (j < t.size() && t[j] == '{') {
            const size_t end = skipBraceComment(t, j);
            const size_t stop = end > j + 1 && t[end - 1] == '}' ? end - 1 : end;
            out.preComment = std::string(trimmedView(t.substr(j + 1, stop - j - 1)));
        }
    }
    int depth = 1;
    int offset = -1;
    size_t tokenStart = std::string_view::npos;
    auto collectAfter = [&](size_t j) {
        std::vector<std::string> comments;
        j = skipBlanks(t, j);
        while (j < t.size() && t[j] == '$') {
            size_t k = j + 1;
            while (k < t.size() && t[k] >= '0' && t[k] <= '9') ++k;
            if (k == j + 1) break;
            j = skipBlanks(t, k);
        }
        while (j < t.size() && t[j] == '{') {
            const size_t end = skipBraceComment(t, j);
            const size_t stop = end > j + 1 && t[end - 1] == '}' ? end - 1 : end;
            std::string text(trimmedView(t.substr(j + 1, stop - j - 1)));
            if (!text.empty()) comments.push_back(std::move(text));
            j = skipBlanks(t, end);
        }
        return comments;
    };
    auto flush = [&](size_t end) {
        if (tokenStart == std::string_view::npos) return;
        const std::string_view token = t.substr(tokenStart, end - tokenStart);
        tokenStart = std::string_view::npos;
        if (depth != 1 || !isScannedMoveToken(token)) return;
        ++offset;
        if (offset == 0) out.firstSAN = normalizeVariationSAN(moveCore(token));
        std::vector<std::string> comments = collectAfter(end);
        if (!comments.empty()) {
            auto& list = out.trailing[offset];
            for (auto& c : comments) list.push_back(std::move(c));
        }
    };
    while (i < t.size()) {
        const char c = t[i];
        if (c == '{') {
            flush(i);
            i = skipBraceComment(t, i);
            continue;
        }
        if (c == '(') {
            flush(i);
            ++depth;
        } else if (c == ')') {
            flush(i);
            --depth;
            if (depth == 0) {
                ++i;
                return out;
            }
        } else if (isBlank(c)) {
            flush(i);
        } else if (tokenStart == std::string_view::npos) {
            tokenStart = i;
        }
        ++i;
    }
    flush(t.size());
    return out;
}

// Every root variation of the movetext with its anchor ply, in text order.
std::vector<RootVariationComments> scanRootVariations(std::string_view pgn) {
    std::vector<RootVariationComments> out;
    const std::string_view t = extractMovetext(pgn);
    int m = PGNPlayback::startsWithBlack(pgn) ? 1 : 0;
    size_t tokenStart = std::string_view::npos;
    auto flush = [&](size_t end) {
        if (tokenStart == std::string_view::npos) return;
        if (isScannedMoveToken(t.substr(tokenStart, end - tokenStart))) ++m;
        tokenStart = std::string_view::npos;
    };
    size_t i = 0;
    while (i < t.size()) {
        const char c = t[i];
        if (c == '{') {
            flush(i);
            i = skipBraceComment(t, i);
            continue;
        }
        if (c == '(') {
            flush(i);
            const int anchor = std::max(m, 1);
            ++i;
            RootVariationComments v = scanRootVariation(t, i);
            v.anchor = anchor;
            out.push_back(std::move(v));
            continue;
        }
        if (isBlank(c) || c == ')') {
            flush(i);
        } else if (tokenStart == std::string_view::npos) {
            tokenStart = i;
        }
        ++i;
    }
    flush(t.size());
    return out;
}

// ----- root-variation index -----

struct IndexVisitor : PGNVisitorDefaults {
    using Result = bool;
    ChessBoard mainBoard;
    int counter = 0;
    int depth = 0;
    int anchor = 0;
    std::vector<std::string> words;
    std::map<int, std::vector<std::vector<std::string>>>* byAnchor = nullptr;

    void sanToken(ByteSlice s) {
        if (depth == 0) {
            if (PGNPlayback::playToken(s.view(), mainBoard)) ++counter;
        } else if (depth == 1) {
            words.emplace_back(s.view());
        }
    }
    void beginVariation() {
        if (depth == 0) {
            anchor = counter;
            words.clear();
        }
        ++depth;
    }
    void endVariation() {
        if (depth == 1) {
            (*byAnchor)[anchor].push_back(std::move(words));
            words.clear();
        }
        if (depth > 0) --depth;
    }
    bool endGame() { return true; }
};

}  // namespace

std::string normalizeVariationSAN(std::string_view san) {
    std::string out;
    out.reserve(san.size());
    for (char c : san)
        if (c != '+' && c != '#' && c != '!' && c != '?') out.push_back(c);
    return std::string(trimmedView(out));
}

std::string stableVariationKey(const GameVariationLine& line) {
    std::string key = line.parentId ? line.parentId->uuidString() : std::string("root");
    key += '#';
    key += std::to_string(line.startPly);
    key += '#';
    if (!line.moves.empty()) key += normalizeVariationSAN(line.moves.front().notation);
    return key;
}

std::string_view extractMovetext(std::string_view pgn) {
    const size_t lf = pgn.find("\n\n");
    const size_t crlf = pgn.find("\n\r\n");
    if (lf == std::string_view::npos && crlf == std::string_view::npos) return pgn;
    if (crlf < lf) return pgn.substr(crlf + 3);
    return pgn.substr(lf + 2);
}

bool isScannedMoveToken(std::string_view token) {
    if (token.empty() || isMoveNumberWord(token) || isResultWord(token) || token.front() == '$') return false;
    return matchesSANPattern(moveCore(token));
}

std::vector<GameVariationLine> parseVariations(std::string_view pgn, const std::vector<ChessMove>* cachedMainline) {
    if (pgn.size() > kMaxParseBytes) {
        VLOG_DEBUGF(Log::Category::UI, "[VAR] Skipping variation parse: PGN too large ({} bytes)", pgn.size());
        return {};
    }
    size_t opens = 0;
    for (char c : pgn)
        if (c == '(' && ++opens > kMaxOpenParentheses) {
            VLOG_DEBUGF(Log::Category::UI, "[VAR] Skipping variation parse: too many variations ({}+)", opens);
            return {};
        }

    std::vector<ChessMove> replayed;
    const std::vector<ChessMove>* mainline = cachedMainline;
    if (!mainline) {
        replayed = PGNPlayback::moves(pgn);
        mainline = &replayed;
    }
    VarVisitor visitor;
    visitor.blackOffset = PGNPlayback::startsWithBlack(pgn) ? 1 : 0;
    visitor.counter = visitor.blackOffset;
    visitor.mainlineCount = int(mainline->size());
    const std::string startFEN = startFENOf(pgn);
    visitor.mainlineFENs.reserve(mainline->size() + 1);
    visitor.mainlineFENs.push_back(startFEN);
    for (const ChessMove& m : *mainline) visitor.mainlineFENs.push_back(m.fen);
    visitor.mainBoard = boardFromFEN(startFEN);
    try {
        PGNParser parser = PGNParser::fromMemory(std::string(pgn));
        parser.readGame(visitor);
    } catch (const std::exception& e) {
        // The lines closed before the failure stand.
        VLOG_DEBUGF(Log::Category::UI, "[VAR] Variation parse stopped early: {}", e.what());
    }
    return collapseSiblingVariationsByFirstSAN(std::move(visitor.result));
}

std::vector<GameVariationLine> collapseSiblingVariationsByFirstSAN(std::vector<GameVariationLine> lines) {
    if (lines.empty()) return lines;
    for (int pass = 0; pass < 4; ++pass) {
        std::unordered_map<std::string, size_t> slotOfKey;
        std::vector<GameVariationLine> survivors;
        std::unordered_map<Uuid, Uuid> redirects;
        for (auto& line : lines) {
            std::string key = stableVariationKey(line);
            auto [it, fresh] = slotOfKey.emplace(std::move(key), survivors.size());
            if (fresh) {
                survivors.push_back(std::move(line));
                continue;
            }
            GameVariationLine& kept = survivors[it->second];
            if (kept.moves.size() < line.moves.size()) {
                redirects[kept.id] = line.id;
                kept = std::move(line);
            } else {
                redirects[line.id] = kept.id;
            }
        }
        if (redirects.empty()) return survivors;
        for (auto& line : survivors) {
            if (!line.parentId) continue;
            line.parentId = resolveRedirect(line.parentId, redirects);
            if (line.parentId == line.id) line.parentId.reset();
        }
        lines = std::move(survivors);
    }
    return lines;
}

PreCommentMap parseRootVariationPreCommentsByPlyAndSAN(std::string_view pgn) {
    PreCommentMap out;
    for (const auto& v : scanRootVariations(pgn)) {
        if (v.preComment.empty() || v.firstSAN.empty()) continue;
        auto& list = out[v.anchor][v.firstSAN];
        if (std::find(list.begin(), list.end(), v.preComment) == list.end()) list.push_back(v.preComment);
    }
    return out;
}

TrailingCommentMap parseRootVariationTrailingCommentsByPlyAndSAN(std::string_view pgn) {
    TrailingCommentMap out;
    for (const auto& v : scanRootVariations(pgn)) {
        if (v.firstSAN.empty()) continue;
        for (const auto& [offset, comments] : v.trailing) {
            auto& list = out[v.anchor][v.firstSAN][offset];
            list.insert(list.end(), comments.begin(), comments.end());
        }
    }
    return out;
}

std::shared_ptr<const RootVariationIndex> RootVariationIndex::build(std::string_view pgn) {
    auto index = std::make_shared<RootVariationIndex>();
    IndexVisitor visitor;
    visitor.byAnchor = &index->byAnchor_;
    visitor.counter = PGNPlayback::startsWithBlack(pgn) ? 1 : 0;
    visitor.mainBoard = boardFromFEN(startFENOf(pgn));
    try {
        PGNParser parser = PGNParser::fromMemory(std::string(pgn));
        parser.readGame(visitor);
    } catch (const std::exception& e) {
        VLOG_DEBUGF(Log::Category::UI, "[VAR] Root variation scan failed: {}", e.what());
        index->byAnchor_.clear();
    }
    return index;
}

std::vector<GameVariationLine> RootVariationIndex::linesAt(int anchorPly, int siblingCap,
                                                           const std::string& fenAtAnchorMinus1) const {
    std::vector<GameVariationLine> out;
    if (siblingCap < 1) return out;
    auto it = byAnchor_.find(anchorPly);
    if (it == byAnchor_.end()) return out;
    for (const auto& words : it->second) {
        ChessBoard board = boardFromFEN(fenAtAnchorMinus1);
        std::vector<ChessMove> moves;
        for (const auto& word : words)
            if (auto move = playVariationMove(word, board)) moves.push_back(std::move(*move));
        if (moves.empty()) continue;
        GameVariationLine line;
        line.id = moves.front().id;
        line.startPly = anchorPly;
        line.moves = std::move(moves);
        out.push_back(std::move(line));
        if (int(out.size()) == siblingCap) break;
    }
    return out;
}

std::size_t RootVariationIndex::variationCount() const {
    std::size_t n = 0;
    for (const auto& [anchor, list] : byAnchor_) n += list.size();
    return n;
}

RootVariationIndexCache& RootVariationIndexCache::shared() {
    // Never destroyed: background reads on the global thread pool can still be running while the
    // process exits, and the pool (made before this cache) waits for them only after the statics
    // made later are gone.
    static RootVariationIndexCache* cache = new RootVariationIndexCache;
    return *cache;
}

std::shared_ptr<const RootVariationIndex> RootVariationIndexCache::indexFor(const std::string& pgn) {
    const std::uint64_t hash = std::hash<std::string_view>{}(pgn);
    {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->hash == hash && it->text == pgn) {
                Entry entry = std::move(*it);
                entries_.erase(it);
                entries_.push_back(std::move(entry));
                return entries_.back().index;
            }
    }
    // Built outside the lock; two threads asking for one new text at once both build it.
    auto index = RootVariationIndex::build(pgn);
    std::lock_guard lock(mutex_);
    constexpr size_t kKept = 4;
    if (entries_.size() >= kKept) entries_.erase(entries_.begin());
    entries_.push_back(Entry{hash, pgn, index});
    return index;
}

std::vector<GameVariationLine> scanRootSiblingVariations(std::string_view pgn, int anchorPly, int siblingCap,
                                                         const std::string& fenAtAnchorMinus1) {
    if (siblingCap < 1) return {};
    return RootVariationIndex::build(pgn)->linesAt(anchorPly, siblingCap, fenAtAnchorMinus1);
}

std::optional<std::string> variationPathSignature(const std::optional<Uuid>& lineId,
                                                  const std::vector<GameVariationLine>& lines) {
    if (!lineId) return std::nullopt;
    auto find = [&](const Uuid& id) -> const GameVariationLine* {
        for (const auto& l : lines)
            if (l.id == id) return &l;
        return nullptr;
    };
    std::vector<const GameVariationLine*> chain;
    const GameVariationLine* line = find(*lineId);
    for (size_t guard = 0; line && guard <= lines.size(); ++guard) {
        if (line->moves.empty()) return std::nullopt;
        chain.push_back(line);
        if (!line->parentId) break;
        line = find(*line->parentId);
        if (!line) return std::nullopt;
    }
    if (chain.empty() || chain.back()->parentId) return std::nullopt;
    std::string s = "root:" + std::to_string(chain.back()->startPly) + ":" +
                    normalizeVariationSAN(chain.back()->moves.front().notation);
    for (size_t i = chain.size() - 1; i-- > 0;) {
        const int offset = std::max(0, chain[i]->startPly - chain[i + 1]->startPly);
        s += "|child:" + std::to_string(offset) + ":" + normalizeVariationSAN(chain[i]->moves.front().notation);
    }
    return s;
}

std::set<Uuid> variationFamilyIds(const Uuid& lineId, const std::vector<GameVariationLine>& lines) {
    std::set<Uuid> family{lineId};
    std::unordered_map<Uuid, const GameVariationLine*> byId;
    for (const auto& l : lines) byId.emplace(l.id, &l);
    auto it = byId.find(lineId);
    for (size_t guard = 0; it != byId.end() && it->second->parentId && guard <= lines.size(); ++guard) {
        auto parent = byId.find(*it->second->parentId);
        if (parent == byId.end()) break;
        family.insert(parent->first);
        it = parent;
    }
    for (bool added = true; added;) {
        added = false;
        for (const auto& l : lines)
            if (l.parentId && family.count(*l.parentId) && family.insert(l.id).second) added = true;
    }
    return family;
}

bool pgnContainsVariationFirstSAN(std::string_view pgn, std::string_view firstSAN) {
    const std::string wanted = normalizeVariationSAN(firstSAN);
    if (wanted.empty()) return false;
    int depth = 0;
    size_t tokenStart = std::string_view::npos;
    auto flush = [&](size_t end) {
        if (tokenStart == std::string_view::npos) return false;
        const std::string_view token = pgn.substr(tokenStart, end - tokenStart);
        tokenStart = std::string_view::npos;
        if (depth == 0 || token.front() == '$' || isMoveNumberWord(token)) return false;
        return normalizeVariationSAN(moveCore(token)) == wanted;
    };
    for (size_t i = 0; i < pgn.size();) {
        const char c = pgn[i];
        if (c == '{' || c == '[') {
            if (flush(i)) return true;
            const size_t close = pgn.find(c == '{' ? '}' : ']', i + 1);
            i = close == std::string_view::npos ? pgn.size() : close + 1;
            continue;
        }
        if (c == '(' || c == ')' || isBlank(c)) {
            if (flush(i)) return true;
            if (c == '(') ++depth;
            if (c == ')' && depth > 0) --depth;
        } else if (tokenStart == std::string_view::npos) {
            tokenStart = i;
        }
        ++i;
    }
    return flush(pgn.size());
}

bool arrowExists(const ArrowAnnotation& arrow, int ply, const std::map<int, std::vector<ArrowAnnotation>>& byPly) {
    auto it = byPly.find(ply);
    if (it == byPly.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(), [&](const ArrowAnnotation& a) {
        return a.from == arrow.from && a.to == arrow.to && a.color == arrow.color && a.thin == arrow.thin;
    });
}

}  // namespace velmora::variations
