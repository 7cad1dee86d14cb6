#include "pgn/PGNNormalizer.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <memory>

namespace velmora {

// ---------------------------------------------------------------------------------------------
// Text helpers
// ---------------------------------------------------------------------------------------------
namespace pgntext {

CodePoint decodeAt(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return {b0, 1};
    const std::size_t left = s.size() - i;
    auto cont = [&](std::size_t k) { return k < left && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
    auto at = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F); };
    if (b0 >= 0xC2 && b0 <= 0xDF && cont(1)) return {((b0 & 0x1Fu) << 6) | at(1), 2};
    if (b0 >= 0xE0 && b0 <= 0xEF && cont(1) && cont(2)) {
        const char32_t c = ((b0 & 0x0Fu) << 12) | (at(1) << 6) | at(2);
        if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) return {c, 3};
    } else if (b0 >= 0xF0 && b0 <= 0xF4 && cont(1) && cont(2) && cont(3)) {
        const char32_t c = ((b0 & 0x07u) << 18) | (at(1) << 12) | (at(2) << 6) | at(3);
        if (c >= 0x10000 && c <= 0x10FFFF) return {c, 4};
    }
    return {kInvalid, 1};
}

bool isWhitespace(char32_t c) {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    if (c == kInvalid) return false;
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool isCasedLetter(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (c == kInvalid) return false;
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_UPPERCASE_LETTER || type == U_LOWERCASE_LETTER || type == U_TITLECASE_LETTER;
}

bool isNumeric(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    if (c == kInvalid) return false;
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isDecimalDigit(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    if (c == kInvalid) return false;
    return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

std::string_view trim(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        const auto cp = decodeAt(s, begin);
        if (!isWhitespace(cp.value)) break;
        begin += cp.size;
    }
    std::size_t end = s.size();
    while (end > begin) {
        // Step back to the start of the last character; a byte that starts no valid character
        // ending here counts as a character of its own.
        std::size_t start = end - 1;
        while (start > begin && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        CodePoint cp = decodeAt(s, start);
        if (start + cp.size != end) {
            start = end - 1;
            cp = {kInvalid, 1};
        }
        if (!isWhitespace(cp.value)) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

namespace {

bool isAsciiOnly(std::string_view s) {
    for (char ch : s)
        if (static_cast<unsigned char>(ch) >= 0x80) return false;
    return true;
}

// Byte offsets of the grapheme boundaries after the first one, up to `limit` of them.
template <typename F>
void forEachGraphemeEnd(std::string_view s, F&& onEnd) {
    thread_local std::unique_ptr<icu::BreakIterator> iterator;
    UErrorCode status = U_ZERO_ERROR;
    if (!iterator) {
        iterator.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) iterator.reset();
    }
    if (!iterator) {
        for (std::size_t i = 0; i < s.size();) {
            i += decodeAt(s, i).size;
            if (!onEnd(i)) return;
        }
        return;
    }
    status = U_ZERO_ERROR;
    UText text = UTEXT_INITIALIZER;
    utext_openUTF8(&text, s.data(), static_cast<int64_t>(s.size()), &status);
    iterator->setText(&text, status);
    if (U_SUCCESS(status)) {
        iterator->first();
        for (int32_t pos = iterator->next(); pos != icu::BreakIterator::DONE; pos = iterator->next())
            if (!onEnd(static_cast<std::size_t>(pos))) break;
    }
    // Detach the iterator from the text before the text goes away.
    UText empty = UTEXT_INITIALIZER;
    status = U_ZERO_ERROR;
    utext_openUTF8(&empty, "", 0, &status);
    iterator->setText(&empty, status);
    utext_close(&text);
    utext_close(&empty);
}

}  // namespace

std::size_t graphemeCount(std::string_view s) {
    if (isAsciiOnly(s)) {
        std::size_t count = s.size();
        for (std::size_t i = 0; i + 1 < s.size(); ++i)
            if (s[i] == '\r' && s[i + 1] == '\n') --count;
        return count;
    }
    std::size_t count = 0;
    forEachGraphemeEnd(s, [&](std::size_t) {
        ++count;
        return true;
    });
    return count;
}

std::string graphemePrefix(std::string_view s, std::size_t count) {
    if (count == 0) return {};
    std::size_t end = s.size();
    std::size_t seen = 0;
    forEachGraphemeEnd(s, [&](std::size_t pos) {
        if (++seen == count) {
            end = pos;
            return false;
        }
        return true;
    });
    return std::string(s.substr(0, end));
}

bool isMoveNumberToken(std::string_view token) {
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < token.size()) {
        const auto cp = decodeAt(token, i);
        if (!isDecimalDigit(cp.value)) break;
        i += cp.size;
        ++digits;
    }
    if (digits == 0) return false;
    const std::size_t dots = token.size() - i;
    if (dots < 1 || dots > 3) return false;
    for (; i < token.size(); ++i)
        if (token[i] != '.') return false;
    return true;
}

bool isResultToken(std::string_view token) {
    return token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*";
}

bool isNAGToken(std::string_view token) {
    if (token.size() < 2 || token[0] != '$') return false;
    std::size_t i = 1;
    bool negative = false;
    if (token[i] == '+' || token[i] == '-') {
        negative = token[i] == '-';
        ++i;
    }
    if (i == token.size()) return false;
    // Fits in a signed 64-bit integer.
    unsigned long long value = 0;
    const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
    for (; i < token.size(); ++i) {
        const char ch = token[i];
        if (ch < '0' || ch > '9') return false;
        const unsigned d = static_cast<unsigned>(ch - '0');
        if (value > (limit - d) / 10) return false;
        value = value * 10 + d;
    }
    return true;
}

TagSplit splitTagSection(std::string_view text) {
    std::size_t lineStart = 0;
    std::size_t lastTagEnd = std::string_view::npos;
    while (lineStart < text.size()) {
        const std::size_t nl = text.find('\n', lineStart);
        const std::size_t lineEnd = nl == std::string_view::npos ? text.size() : nl;
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        if (lineStart == 0 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
        const std::string_view t = trim(line);
        if (t.empty() || t.front() == '%') {
            // blank or escape line: allowed inside the tag section
        } else if (t.front() == '[' && t.back() == ']') {
            lastTagEnd = lineEnd;
            if (lastTagEnd > lineStart && text[lastTagEnd - 1] == '\r') --lastTagEnd;
        } else {
            break;
        }
        if (nl == std::string_view::npos) break;
        lineStart = nl + 1;
    }
    if (lastTagEnd == std::string_view::npos) return {{}, {}, text};
    const std::string_view rest = text.substr(lastTagEnd);
    std::size_t sep = 0;
    if (rest.starts_with("\n\n")) sep = 2;
    else if (rest.starts_with("\r\n")) sep = 2;
    else if (rest.starts_with("\n")) sep = 1;
    return {text.substr(0, lastTagEnd), rest.substr(0, sep), rest.substr(sep)};
}

std::optional<TagLine> parseTagLine(std::string_view line) {
    if (line.size() < 6 || line.front() != '[' || !line.ends_with("\"]")) return std::nullopt;
    std::size_t i = 1;
    const std::size_t nameBegin = i;
    while (i < line.size()) {
        const auto cp = decodeAt(line, i);
        if (isWhitespace(cp.value)) break;
        i += cp.size;
    }
    const std::size_t nameEnd = i;
    if (nameEnd == nameBegin) return std::nullopt;
    std::size_t gap = 0;
    while (i < line.size()) {
        const auto cp = decodeAt(line, i);
        if (!isWhitespace(cp.value)) break;
        i += cp.size;
        ++gap;
    }
    if (gap == 0 || i >= line.size() || line[i] != '"') return std::nullopt;
    const std::size_t valueBegin = i + 1;
    const std::size_t valueEnd = line.size() - 2;
    if (valueEnd < valueBegin) return std::nullopt;
    // Every quote inside the value has to be escaped.
    for (std::size_t k = valueBegin; k < valueEnd; ++k)
        if (line[k] == '"' && (k == valueBegin || line[k - 1] != '\\')) return std::nullopt;
    return TagLine{line.substr(nameBegin, nameEnd - nameBegin), line.substr(valueBegin, valueEnd - valueBegin)};
}

FenStart fenStart(std::string_view fen) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < fen.size()) {
        const std::size_t sp = fen.find(' ', i);
        const std::size_t end = sp == std::string_view::npos ? fen.size() : sp;
        if (end > i) fields.push_back(fen.substr(i, end - i));
        i = end + 1;
    }
    FenStart start;
    if (fields.size() >= 2) start.blackToMove = fields[1] == "b";
    if (fields.size() >= 6) {
        std::string_view f = fields[5];
        bool negative = false;
        if (!f.empty() && (f[0] == '+' || f[0] == '-')) {
            negative = f[0] == '-';
            f.remove_prefix(1);
        }
        std::int64_t value = 0;
        bool ok = !f.empty() && f.size() <= 18;
        for (char ch : f) {
            if (ch < '0' || ch > '9') {
                ok = false;
                break;
            }
            value = value * 10 + (ch - '0');
        }
        if (ok && !negative && value >= 1) start.moveNumber = value;
    }
    return start;
}

}  // namespace pgntext

// ---------------------------------------------------------------------------------------------
// Movetext reader
// ---------------------------------------------------------------------------------------------
namespace {

using namespace pgntext;

enum class TokenKind { comment, bracket, open, close, word };

struct Token {
    std::size_t wsBegin;
    std::size_t begin;
    std::size_t end;
    TokenKind kind;
};

// Whitespace runs and tokens of a movetext. With brackets off, "[" starts a word like any other
// character.
class Reader {
public:
    Reader(std::string_view text, bool brackets) : s_(text), brackets_(brackets) {}

    bool next(Token& t) {
        t.wsBegin = i_;
        skipWhitespace();
        if (i_ >= s_.size()) {
            trailing_ = t.wsBegin;
            return false;
        }
        t.begin = i_;
        const char c = s_[i_];
        if (c == '{') {
            t.kind = TokenKind::comment;
            i_ = closeOf('}');
        } else if (c == '[' && brackets_) {
            t.kind = TokenKind::bracket;
            i_ = closeOf(']');
        } else if (c == '(' || c == ')') {
            t.kind = c == '(' ? TokenKind::open : TokenKind::close;
            ++i_;
        } else {
            t.kind = TokenKind::word;
            i_ = wordEnd(i_);
        }
        t.end = i_;
        return true;
    }

    std::size_t position() const { return i_; }
    void seek(std::size_t pos) { i_ = pos; }
    std::size_t trailingWhitespace() const { return trailing_; }

    void skipWhitespace() {
        while (i_ < s_.size()) {
            const auto cp = decodeAt(s_, i_);
            if (!isWhitespace(cp.value)) break;
            i_ += cp.size;
        }
    }

    // End of a word that starts at `pos`: the next whitespace, "(", ")" or "{".
    std::size_t wordEnd(std::size_t pos) const {
        while (pos < s_.size()) {
            const char ch = s_[pos];
            if (ch == '(' || ch == ')' || ch == '{') break;
            const auto cp = decodeAt(s_, pos);
            if (isWhitespace(cp.value)) break;
            pos += cp.size;
        }
        return pos;
    }

    // Position just past the closing character of a group that starts at i_, or the end.
    std::size_t closeOf(char closing) const {
        const std::size_t at = s_.find(closing, i_ + 1);
        return at == std::string_view::npos ? s_.size() : at + 1;
    }

private:
    std::string_view s_;
    bool brackets_;
    std::size_t i_ = 0;
    std::size_t trailing_ = 0;
};

bool isSANLike(std::string_view token) {
    if (token.empty()) return false;
    const auto cp = decodeAt(token, 0);
    return cp.value == '0' || isCasedLetter(cp.value);
}

bool isMoveToken(std::string_view token) {
    return isSANLike(token) && !isMoveNumberToken(token) && !isResultToken(token);
}

bool isDotsToken(std::string_view token) {
    if (token.empty()) return false;
    for (std::size_t i = 0; i < token.size();) {
        const auto cp = decodeAt(token, i);
        if (isNumeric(cp.value)) return false;
        i += cp.size;
    }
    const std::string_view t = trim(token);
    if (t.empty()) return false;
    for (char ch : t)
        if (ch != '.') return false;
    return true;
}

bool hasAnalysisTag(std::string_view comment) {
    return comment.find("[%analysis]") != std::string_view::npos ||
           comment.find("[%Summary]") != std::string_view::npos;
}

// For every "(" outside comments: whether a comment inside its variation carries an analysis tag.
// Comments and parentheses are found the way the word/comment reader finds them.
std::vector<bool> analysisFlagsByOpenParen(std::string_view s, std::vector<std::size_t>& openPositions) {
    std::vector<bool> flags;
    std::vector<std::size_t> stack;
    for (std::size_t i = 0; i < s.size();) {
        const char ch = s[i];
        if (ch == '{') {
            const std::size_t close = s.find('}', i + 1);
            const std::size_t end = close == std::string_view::npos ? s.size() : close + 1;
            if (hasAnalysisTag(s.substr(i, end - i)))
                for (std::size_t idx : stack) flags[idx] = true;
            i = end;
        } else if (ch == '(') {
            stack.push_back(flags.size());
            flags.push_back(false);
            openPositions.push_back(i);
            ++i;
        } else if (ch == ')') {
            if (!stack.empty()) stack.pop_back();
            ++i;
        } else {
            ++i;
        }
    }
    return flags;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Steps
// ---------------------------------------------------------------------------------------------

PGNNormalizer::Counted PGNNormalizer::removeStandaloneDots(std::string_view s) {
    Counted out;
    out.text.reserve(s.size());
    Reader reader(s, true);
    Token t;
    while (reader.next(t)) {
        out.text.append(s.substr(t.wsBegin, t.begin - t.wsBegin));
        const std::string_view token = s.substr(t.begin, t.end - t.begin);
        if (t.kind == TokenKind::word && isDotsToken(token)) {
            ++out.count;
            continue;
        }
        out.text.append(token);
    }
    out.text.append(s.substr(reader.trailingWhitespace()));
    return out;
}

std::string PGNNormalizer::removeOrphanedNAGs(std::string_view s, std::vector<Issue>& issues) {
    std::string out;
    out.reserve(s.size());
    Reader reader(s, true);
    Token t;
    int depth = 0;
    bool afterMove = false;
    bool afterNAG = false;
    while (reader.next(t)) {
        out.append(s.substr(t.wsBegin, t.begin - t.wsBegin));
        const std::string_view token = s.substr(t.begin, t.end - t.begin);
        switch (t.kind) {
        case TokenKind::open:
            ++depth;
            out.append(token);
            continue;
        case TokenKind::close:
            if (depth > 0) --depth;
            out.append(token);
            continue;
        case TokenKind::comment:
        case TokenKind::bracket:
            if (depth == 0) afterMove = false;
            out.append(token);
            continue;
        case TokenKind::word:
            break;
        }
        if (isNAGToken(token)) {
            if (afterMove || afterNAG) {
                out.append(token);
                afterMove = false;
                afterNAG = true;
                continue;
            }
            Issue issue;
            if (depth == 0) {
                issue.severity = Issue::Severity::error;
                issue.type = Issue::OrphanedNAG{std::string(token),
                                                "at mainline position " + std::to_string(graphemeCount(out))};
                issue.suggestion = "NAG " + std::string(token) + " must immediately follow a chess move";
            } else {
                issue.severity = Issue::Severity::warning;
                issue.type = Issue::OrphanedNAG{std::string(token), "in variation"};
                issue.suggestion = "Removed orphaned NAG " + std::string(token) + " in variation";
            }
            issues.push_back(std::move(issue));
            afterMove = false;
            afterNAG = false;
            continue;
        }
        out.append(token);
        afterMove = isMoveToken(token);
        afterNAG = false;
    }
    out.append(s.substr(reader.trailingWhitespace()));
    return out;
}

std::string PGNNormalizer::cleanCommentFormatting(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 8);
    Reader reader(s, true);
    Token t;
    while (reader.next(t)) {
        out.append(s.substr(t.wsBegin, t.begin - t.wsBegin));
        std::string_view token = s.substr(t.begin, t.end - t.begin);
        if (t.kind != TokenKind::comment) {
            out.append(token);
            continue;
        }
        std::string_view inner = token;
        if (inner.size() >= 2 && inner.front() == '{' && inner.back() == '}') inner = inner.substr(1, inner.size() - 2);
        if (inner.size() >= 3 && inner.starts_with("([") && inner.ends_with(")")) inner = inner.substr(1, inner.size() - 2);
        out.push_back('{');
        out.append(inner);
        out.push_back('}');
    }
    out.append(s.substr(reader.trailingWhitespace()));
    return out;
}

std::string PGNNormalizer::removeAnalysisVariations(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const char ch = s[i];
        if (ch == '{') {
            const std::size_t close = s.find('}', i + 1);
            const std::size_t end = close == std::string_view::npos ? s.size() : close + 1;
            out.append(s.substr(i, end - i));
            i = end;
        } else if (ch == '(') {
            const std::size_t begin = i;
            int depth = 0;
            bool tagged = false;
            while (i < s.size()) {
                const char c = s[i];
                if (c == '{') {
                    const std::size_t close = s.find('}', i + 1);
                    const std::size_t end = close == std::string_view::npos ? s.size() : close + 1;
                    if (hasAnalysisTag(s.substr(i, end - i))) tagged = true;
                    i = end;
                    continue;
                }
                ++i;
                if (c == '(') ++depth;
                else if (c == ')' && --depth == 0) break;
            }
            if (!tagged) out.append(s.substr(begin, i - begin));
        } else {
            out.push_back(ch);
            ++i;
        }
    }
    return out;
}

std::string PGNNormalizer::fixVariationCommentPlacement(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    Reader reader(s, false);
    Token t;
    while (reader.next(t)) {
        out.append(s.substr(t.wsBegin, t.begin - t.wsBegin));
        if (t.kind != TokenKind::open) {
            out.append(s.substr(t.begin, t.end - t.begin));
            continue;
        }
        reader.skipWhitespace();
        const std::size_t afterWs = reader.position();
        if (afterWs >= s.size() || s[afterWs] != '{') {
            out.push_back('(');
            reader.seek(t.end);
            continue;
        }
        const std::size_t leadEnd = reader.closeOf('}');
        const std::string_view lead = s.substr(afterWs, leadEnd - afterWs);
        reader.seek(leadEnd);
        std::vector<std::string_view> pieces;
        int level = 0;
        while (true) {
            reader.skipWhitespace();
            const std::size_t p = reader.position();
            if (p >= s.size()) break;
            const char c = s[p];
            if (c == '{') {
                const std::size_t e = reader.closeOf('}');
                pieces.push_back(s.substr(p, e - p));
                reader.seek(e);
            } else if (c == '(') {
                pieces.push_back(s.substr(p, 1));
                ++level;
                reader.seek(p + 1);
            } else if (c == ')') {
                reader.seek(p + 1);
                if (level == 0) break;
                pieces.push_back(s.substr(p, 1));
                --level;
            } else {
                const std::size_t e = reader.wordEnd(p);
                pieces.push_back(s.substr(p, e - p));
                reader.seek(e);
            }
        }
        out.push_back('(');
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            out.append(pieces[k]);
            if (k + 1 < pieces.size() && !pieces[k].ends_with(' ')) out.push_back(' ');
        }
        if (!out.ends_with(' ') && !out.ends_with('(')) out.push_back(' ');
        out.append(lead);
        out.push_back(')');
    }
    out.append(s.substr(reader.trailingWhitespace()));
    return out;
}

std::string PGNNormalizer::fixVariationMoveNumbers(std::string_view s, FenStart start) {
    // Plies are counted from White's first move of the game; a set-up start shifts the count.
    const std::int64_t offset = 2 * (start.moveNumber - 1) + (start.blackToMove ? 1 : 0);
    std::vector<std::size_t> openPositions;
    const std::vector<bool> analysis = analysisFlagsByOpenParen(s, openPositions);

    struct Variation {
        std::int64_t startPly;  // ply of the variation's first move
        bool analysis;
        std::int64_t moves;     // moves read in this variation, nested ones excluded
    };
    std::vector<Variation> open;
    std::int64_t mainlineMoves = 0;
    std::int64_t segmentMoves = 0;  // j
    bool numberInSegment = false;   // R
    bool lastWasNumber = false;     // Q
    std::size_t parenIndex = 0;

    std::string out;
    out.reserve(s.size() + s.size() / 8);
    Reader reader(s, false);
    Token t;
    while (reader.next(t)) {
        out.append(s.substr(t.wsBegin, t.begin - t.wsBegin));
        const std::string_view token = s.substr(t.begin, t.end - t.begin);
        if (t.kind == TokenKind::open) {
            while (parenIndex < openPositions.size() && openPositions[parenIndex] < t.begin) ++parenIndex;
            const bool tagged = parenIndex < analysis.size() && openPositions[parenIndex] == t.begin && analysis[parenIndex];
            std::int64_t startPly;
            if (open.empty()) {
                startPly = mainlineMoves > 0 ? offset + mainlineMoves : offset + 1;
            } else {
                const Variation& parent = open.back();
                // A nested line replaces the parent's last move.
                startPly = parent.moves > 0 ? parent.startPly + parent.moves - 1 : parent.startPly;
            }
            open.push_back({startPly, tagged, 0});
            out.append(token);
            segmentMoves = 0;
            numberInSegment = lastWasNumber = false;
            continue;
        }
        if (t.kind == TokenKind::close) {
            if (!open.empty()) open.pop_back();
            out.append(token);
            segmentMoves = 0;
            numberInSegment = lastWasNumber = false;
            continue;
        }
        if (isMoveNumberToken(token)) {
            out.append(token);
            lastWasNumber = true;
            if (!open.empty()) numberInSegment = true;
            continue;
        }
        if (t.kind == TokenKind::comment || isResultToken(token) || isNAGToken(token) || token.empty()) {
            out.append(token);
            continue;
        }
        if (!isSANLike(token)) {
            out.append(token);
            lastWasNumber = false;
            continue;
        }
        if (open.empty()) {
            ++mainlineMoves;
            segmentMoves = 0;
            numberInSegment = false;
            out.append(token);
            lastWasNumber = false;
            continue;
        }
        Variation& v = open.back();
        if (!v.analysis) {
            const std::int64_t ply = std::max<std::int64_t>(1, v.startPly + v.moves);
            if ((segmentMoves == 0 && !numberInSegment) || (segmentMoves > 0 && !lastWasNumber)) {
                out.append(std::to_string((ply + 1) / 2));
                out.append(ply % 2 == 1 ? ". " : "... ");
            }
        }
        ++segmentMoves;
        ++v.moves;
        out.append(token);
        lastWasNumber = false;
    }
    out.append(s.substr(reader.trailingWhitespace()));
    return out;
}

std::string PGNNormalizer::separateAdjacentComments(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 8);
    bool inComment = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char ch = s[i];
        out.push_back(ch);
        if (!inComment && ch == '{') {
            inComment = true;
        } else if (inComment && ch == '}') {
            inComment = false;
            if (i + 1 < s.size() && s[i + 1] == '{') out.push_back(' ');
        }
    }
    return out;
}

std::string PGNNormalizer::separateMoveNumbersFromSAN(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 16);
    bool inComment = false;
    char32_t previous = 0;
    bool atStart = true;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto cp = decodeAt(s, i);
        if (inComment) {
            out.append(s.substr(i, cp.size));
            if (cp.value == '}') inComment = false;
            previous = cp.value;
            i += cp.size;
            continue;
        }
        if (cp.value == '{') {
            inComment = true;
        } else if (isNumeric(cp.value) &&
                   (atStart || isWhitespace(previous) || previous == '(' || previous == ')')) {
            std::size_t j = i;
            char32_t last = 0;
            while (j < s.size()) {
                const auto d = decodeAt(s, j);
                if (!isNumeric(d.value)) break;
                last = d.value;
                j += d.size;
            }
            std::size_t dots = 0;
            while (j + dots < s.size() && s[j + dots] == '.') ++dots;
            if (dots >= 1 && dots <= 3 && j + dots < s.size()) {
                const auto next = decodeAt(s, j + dots);
                if (next.value == '0' || isCasedLetter(next.value)) {
                    out.append(s.substr(i, j + dots - i));
                    out.push_back(' ');
                    previous = dots > 0 ? U'.' : last;
                    atStart = false;
                    i = j + dots;
                    continue;
                }
            }
        }
        out.append(s.substr(i, cp.size));
        previous = cp.value;
        atStart = false;
        i += cp.size;
    }
    return out;
}

namespace {

// "^([KQRBN]?[a-h]?[1-8]?x)[KQRBNP]([a-h][1-8](?:=[QRBN])?[+#]?[!?]*)$": the character classes
// are disjoint, so a single left-to-right pass decides it. Returns the length of group 1.
std::size_t verboseCaptureSplit(std::string_view t) {
    auto in = [](char c, std::string_view set) { return set.find(c) != std::string_view::npos; };
    std::size_t i = 0;
    if (i < t.size() && in(t[i], "KQRBN")) ++i;
    if (i < t.size() && t[i] >= 'a' && t[i] <= 'h') ++i;
    if (i < t.size() && t[i] >= '1' && t[i] <= '8') ++i;
    if (i >= t.size() || t[i] != 'x') return 0;
    const std::size_t group1 = ++i;
    if (i >= t.size() || !in(t[i], "KQRBNP")) return 0;
    ++i;
    if (i + 1 >= t.size() || t[i] < 'a' || t[i] > 'h' || t[i + 1] < '1' || t[i + 1] > '8') return 0;
    i += 2;
    if (i + 1 < t.size() && t[i] == '=' && in(t[i + 1], "QRBN")) i += 2;
    if (i < t.size() && (t[i] == '+' || t[i] == '#')) ++i;
    while (i < t.size() && (t[i] == '!' || t[i] == '?')) ++i;
    return i == t.size() ? group1 : 0;
}

}  // namespace

PGNNormalizer::Counted PGNNormalizer::verboseCaptures(std::string_view s) {
    Counted out;
    out.text.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const char ch = s[i];
        if (ch == '{') {
            const std::size_t close = s.find('}', i + 1);
            const std::size_t end = close == std::string_view::npos ? s.size() : close + 1;
            out.text.append(s.substr(i, end - i));
            i = end;
            continue;
        }
        if (ch == '(' || ch == ')') {
            out.text.push_back(ch);
            ++i;
            continue;
        }
        const auto cp = decodeAt(s, i);
        if (isWhitespace(cp.value)) {
            out.text.append(s.substr(i, cp.size));
            i += cp.size;
            continue;
        }
        std::size_t end = i;
        while (end < s.size()) {
            const char c = s[end];
            if (c == '(' || c == ')' || c == '{') break;
            const auto d = decodeAt(s, end);
            if (isWhitespace(d.value)) break;
            end += d.size;
        }
        const std::string_view token = s.substr(i, end - i);
        if (const std::size_t g1 = verboseCaptureSplit(token)) {
            out.text.append(token.substr(0, g1));
            out.text.append(token.substr(g1 + 1));
            ++out.count;
        } else {
            out.text.append(token);
        }
        i = end;
    }
    return out;
}

void PGNNormalizer::validateCommentPlacement(std::string_view s, std::vector<Issue>& issues) {
    Reader reader(s, true);
    Token t;
    int depth = 0;
    bool attached = false;
    std::int64_t line = 1;
    while (reader.next(t)) {
        for (std::size_t k = t.wsBegin; k < t.begin; ++k)
            if (s[k] == '\n') ++line;
        const std::string_view token = s.substr(t.begin, t.end - t.begin);
        switch (t.kind) {
        case TokenKind::open:
            ++depth;
            break;
        case TokenKind::close:
            if (depth > 0) --depth;
            break;
        case TokenKind::bracket:
            break;
        case TokenKind::comment:
            if (depth == 0 && !attached) {
                std::string_view inner = token.size() >= 2 ? token.substr(1, token.size() - 2) : std::string_view{};
                Issue issue;
                issue.severity = Issue::Severity::warning;
                issue.type = Issue::FloatingComment{graphemePrefix(inner, 50), line};
                issue.line = line;
                issue.suggestion = "Comment may be floating (not attached to a move)";
                issues.push_back(std::move(issue));
            }
            break;
        case TokenKind::word:
            if (depth == 0) attached = isMoveToken(token) || isNAGToken(token);
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Public operations
// ---------------------------------------------------------------------------------------------

namespace {

FenStart fenStartOfHeader(std::string_view header) {
    std::size_t lineStart = 0;
    while (lineStart < header.size()) {
        const std::size_t nl = header.find('\n', lineStart);
        const std::size_t end = nl == std::string_view::npos ? header.size() : nl;
        if (auto tag = parseTagLine(trim(header.substr(lineStart, end - lineStart))); tag && tag->name == "FEN")
            return fenStart(tag->value);
        if (nl == std::string_view::npos) break;
        lineStart = nl + 1;
    }
    return {};
}

}  // namespace

PGNNormalizer::Result PGNNormalizer::normalize(std::string_view pgn, bool removeAnalysisTaggedVariations) {
    return normalize(pgn, removeAnalysisTaggedVariations, true);
}

PGNNormalizer::Result PGNNormalizer::normalize(std::string_view pgn, bool removeAnalysisTaggedVariations,
                                               bool skipIdleSteps) {
    const TagSplit split = splitTagSection(pgn);
    Result result;

    Counted dots = removeStandaloneDots(split.movetext);
    if (dots.count > 0) {
        Issue issue;
        issue.severity = Issue::Severity::warning;
        issue.type = Issue::StandaloneDotsRemoved{dots.count};
        issue.suggestion = "Removed " + std::to_string(dots.count) + " standalone dot tokens";
        result.issues.push_back(std::move(issue));
    }
    auto has = [skipIdleSteps](const std::string& t, std::string_view what) {
        return !skipIdleSteps || t.find(what) != std::string::npos;
    };
    std::string text = std::move(dots.text);
    if (has(text, "$")) text = removeOrphanedNAGs(text, result.issues);
    if (has(text, "{")) text = cleanCommentFormatting(text);
    if (removeAnalysisTaggedVariations && (has(text, "[%analysis]") || has(text, "[%Summary]")))
        text = removeAnalysisVariations(text);
    if (has(text, "(")) {
        text = fixVariationCommentPlacement(text);
        text = fixVariationMoveNumbers(text, fenStartOfHeader(split.header));
    }
    if (has(text, "}{")) text = separateAdjacentComments(text);
    text = separateMoveNumbersFromSAN(text);
    Counted captures = verboseCaptures(text);
    if (captures.count > 0) {
        Issue issue;
        issue.severity = Issue::Severity::warning;
        issue.type = Issue::VerboseCaptureSANFixed{captures.count};
        issue.suggestion =
            "Removed " + std::to_string(captures.count) + " captured-piece designator tokens from SAN captures";
        result.issues.push_back(std::move(issue));
    }
    if (has(captures.text, "{")) validateCommentPlacement(captures.text, result.issues);

    result.pgn.reserve(split.header.size() + split.separator.size() + captures.text.size());
    result.pgn.append(split.header);
    result.pgn.append(split.separator);
    result.pgn.append(captures.text);
    return result;
}

PGNNormalizer::VerboseCaptureResult PGNNormalizer::normalizeVerboseCaptureSAN(std::string_view pgn) {
    const TagSplit split = splitTagSection(pgn);
    Counted captures = verboseCaptures(split.movetext);
    VerboseCaptureResult result;
    result.count = captures.count;
    result.pgn.reserve(pgn.size());
    result.pgn.append(split.header);
    result.pgn.append(split.separator);
    result.pgn.append(captures.text);
    return result;
}

}  // namespace velmora
