#include "dbformat/Fingerprinter.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>
#include <xxhash.h>

#include <chrono>
#include <cstdio>

#include "chess/PGNDate.h"
#include "pgn/PGNPlayback.h"

namespace velmora {

std::string_view rawValue(DedupStrategy s) { return s == DedupStrategy::strict ? "strict" : "default"; }

std::optional<DedupStrategy> parseDedupStrategy(std::string_view raw) {
    if (raw == "default") return DedupStrategy::default_;
    if (raw == "strict") return DedupStrategy::strict;
    return std::nullopt;
}

namespace {

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

std::string toUtf8(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::string nfc(std::string_view s) {
    if (isAscii(s)) return std::string(s);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(s);
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), int32_t(s.size())));
    const icu::UnicodeString out = n->normalize(u, status);
    return U_FAILURE(status) ? std::string(s) : toUtf8(out);
}

// Collects the fed texts; XXH3 over the concatenation equals a streamed computation.
bool appendMoveText(std::string_view san, std::string& out);

class Feed {
public:
    Feed() { buffer_.clear(); }
    void text(std::string_view s) {
        if (isAscii(s))
            buffer_.append(s);
        else
            buffer_.append(nfc(s));
        buffer_.push_back(char(0xFF));
    }
    // A move token in its canonical form; tokens that are not moves feed nothing.
    void move(std::string_view san) {
        const size_t at = buffer_.size();
        if (!appendMoveText(san, buffer_)) {
            buffer_.resize(at);
            return;
        }
        if (const std::string_view added(buffer_.data() + at, buffer_.size() - at); !isAscii(added)) {
            const std::string canonical = nfc(added);
            buffer_.resize(at);
            buffer_.append(canonical);
        }
        buffer_.push_back(char(0xFF));
    }
    int64_t value() const { return int64_t(XXH3_64bits(buffer_.data(), buffer_.size())); }

private:
    static thread_local std::string buffer_;
};
thread_local std::string Feed::buffer_;

std::string_view trimAscii(std::string_view s) {
    auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && ws(s.front())) s.remove_prefix(1);
    while (!s.empty() && ws(s.back())) s.remove_suffix(1);
    return s;
}

icu::UnicodeString trimUnicode(const icu::UnicodeString& u) {
    int32_t b = 0, e = u.length();
    while (b < e && u_isUWhiteSpace(u.char32At(b))) b = u.moveIndex32(b, 1);
    while (e > b) {
        const int32_t prev = u.moveIndex32(e, -1);
        if (!u_isUWhiteSpace(u.char32At(prev))) break;
        e = prev;
    }
    return icu::UnicodeString(u, b, e - b);
}

std::string trimmed(std::string_view s) {
    if (isAscii(s)) return std::string(trimAscii(s));
    return toUtf8(trimUnicode(icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), int32_t(s.size())))));
}

std::string upperCased(std::string_view s) {
    if (isAscii(s)) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = char(c - 32);
        return out;
    }
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), int32_t(s.size())));
    u.toUpper(icu::Locale::getRoot());
    return toUtf8(u);
}

bool isNumeral(UChar32 c) {
    const int8_t t = u_charType(c);
    return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

std::string_view resultText(GameResult r) { return rawValue(r); }

// The result of a result header as a record can hold it.
std::string_view canonicalResult(const std::map<std::string, std::string>& headers) {
    const auto it = headers.find("Result");
    if (it == headers.end()) return "*";
    const std::string t = trimmed(it->second);
    if (const auto r = parseGameResult(t)) return rawValue(*r);
    return "*";
}

std::string header(const std::map<std::string, std::string>& headers, const char* key) {
    const auto it = headers.find(key);
    return it == headers.end() ? std::string() : it->second;
}

// The date a record made from this header would carry, as its UTC day.
std::string canonicalHeaderDate(const std::map<std::string, std::string>& headers) {
    const auto it = headers.find("Date");
    if (it == headers.end()) return Fingerprinter::normalizeDateString(std::nullopt);
    if (const auto d = parsePGNDate(it->second)) return Fingerprinter::normalizeDate(*d);
    return Fingerprinter::normalizeDateString(it->second);
}

}  // namespace

std::string Fingerprinter::nameText(std::string_view text) {
    if (isAscii(text)) {
        std::string out(trimAscii(text));
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = char(c + 32);
        return out;
    }
    icu::UnicodeString u = trimUnicode(icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size()))));
    u.toLower(icu::Locale::getRoot());
    return toUtf8(u);
}

std::string Fingerprinter::normalizeDate(Instant date) {
    using namespace std::chrono;
    const auto day = floor<days>(date);
    const year_month_day ymd{sys_days(day.time_since_epoch())};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
    return buf;
}

std::string Fingerprinter::normalizeDateString(std::optional<std::string_view> date) {
    if (!date || date->empty()) return "00000000";
    std::vector<std::string> kept;  // one entry per numeral character
    const std::string_view s = *date;
    for (int32_t i = 0; i < int32_t(s.size());) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, int32_t(s.size()), c);
        if (c >= 0 && isNumeral(c)) kept.emplace_back(s.substr(size_t(start), size_t(i - start)));
    }
    std::string out;
    if (kept.size() >= 8) {
        for (size_t k = 0; k < 8; ++k) out += kept[k];
    } else if (kept.size() >= 4) {
        for (size_t k = 0; k < 4; ++k) out += kept[k];
        out += "0000";
    } else {
        out = "00000000";
    }
    return out;
}

namespace {

// Appends the canonical form of a move token; false for tokens that are not moves.
bool appendMoveText(std::string_view san, std::string& out) {
    san = trimAscii(san);
    if (san.empty() || san == "*" || san == "1-0" || san == "0-1" || san == "1/2-1/2") return false;
    // Move numbers ("12.", "12...") and bare numerals are not moves.
    const size_t digits = san.find_first_not_of("0123456789");
    if (digits == std::string_view::npos || san.find_first_not_of('.', digits) == std::string_view::npos) return false;
    const size_t start = out.size();
    for (char c : san)
        if (c != '+' && c != '#' && c != '!' && c != '?') out.push_back(c);
    const std::string_view written(out.data() + start, out.size() - start);
    if (written.starts_with("0-0-0"))
        out.replace(start, 5, "O-O-O");
    else if (written.starts_with("0-0"))
        out.replace(start, 3, "O-O");
    return out.size() > start;
}

}  // namespace

std::string Fingerprinter::moveText(std::string_view san) {
    std::string out;
    if (!appendMoveText(san, out)) out.clear();
    return out;
}

namespace {

struct HeaderTag {
    bool hasHeaderBlock = false;
    std::optional<std::string> value;
};

// Only the header block counts: the leading run of lines that begin with "[".
HeaderTag findHeaderTag(std::string_view pgn, std::string_view name) {
    HeaderTag out;
    size_t pos = 0;
    if (pgn.starts_with("\xEF\xBB\xBF")) pos = 3;
    while (pos < pgn.size()) {
        size_t end = pgn.find('\n', pos);
        if (end == std::string_view::npos) end = pgn.size();
        std::string_view line = pgn.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string_view content = trimAscii(line);
        if (!content.empty()) {
            if (content.front() != '[') break;
            out.hasHeaderBlock = true;
            if (content.substr(1).starts_with(name) && content.size() > name.size() + 1 && content[name.size() + 1] == ' ') {
                const size_t q1 = content.find('"');
                const size_t q2 = q1 == std::string_view::npos ? q1 : content.find('"', q1 + 1);
                if (q2 != std::string_view::npos) {
                    out.value = std::string(content.substr(q1 + 1, q2 - q1 - 1));
                    return out;
                }
            }
        }
        pos = end + 1;
    }
    return out;
}

}  // namespace

std::string Fingerprinter::startFEN(std::string_view pgn) {
    return findHeaderTag(pgn, "FEN").value.value_or(std::string(kStandardStartFEN));
}

namespace {

// A record made from a game without a readable Date tag carries the day it was imported;
// such a game is dated from its tag like a parsed game, so a re-import on another day still
// recognises it.
std::string recordDay(const ChessGame& g) {
    const HeaderTag tag = findHeaderTag(g.pgn, "Date");
    if (tag.hasHeaderBlock) {
        if (!tag.value) return Fingerprinter::normalizeDateString(std::nullopt);
        if (!parsePGNDate(*tag.value)) return Fingerprinter::normalizeDateString(*tag.value);
    }
    return Fingerprinter::normalizeDate(g.date);
}

void feedRecordHead(Feed& f, const ChessGame& g) {
    f.text(Fingerprinter::nameText(g.white));
    f.text(Fingerprinter::nameText(g.black));
    f.text(resultText(g.result));
    f.text(recordDay(g));
}

void feedRecordTail(Feed& f, const ChessGame& g) {
    f.text(Fingerprinter::startFEN(g.pgn));
    if (!g.moves.empty()) {
        for (const auto& m : g.moves) f.move(m.notation);
        return;
    }
    // The text scan is the reader mainlineSAN tries first; only when it finds nothing do the
    // fallbacks run.
    if (PGNPlayback::forEachTextScanToken(g.pgn, [&](std::string_view token) { f.move(token); }) > 0) return;
    for (const auto& token : PGNPlayback::mainlineSAN(g.pgn)) f.move(token);
}

}  // namespace

int64_t Fingerprinter::fingerprint(const ChessGame& game) { return fingerprint(game, DedupStrategy::default_); }

int64_t Fingerprinter::fingerprint(const ChessGame& game, DedupStrategy strategy) {
    Feed f;
    feedRecordHead(f, game);
    if (strategy == DedupStrategy::strict) {
        f.text(nameText(game.event.value_or("")));
        f.text(nameText(game.site.value_or("")));
        f.text(upperCased(trimmed(game.eco.value_or(""))));
    }
    feedRecordTail(f, game);
    return f.value();
}

int64_t Fingerprinter::fingerprint(const PartialGame& game, DedupStrategy strategy) {
    Feed f;
    f.text(nameText(header(game.headers, "White")));
    f.text(nameText(header(game.headers, "Black")));
    f.text(canonicalResult(game.headers));
    f.text(canonicalHeaderDate(game.headers));
    if (strategy == DedupStrategy::strict) {
        f.text(nameText(header(game.headers, "Event")));
        f.text(nameText(header(game.headers, "Site")));
        f.text(upperCased(trimmed(header(game.headers, "ECO"))));
    }
    const auto fen = game.headers.find("FEN");
    f.text(fen == game.headers.end() ? std::string(kStandardStartFEN) : fen->second);
    for (const auto& token : game.mainlineMoves) f.move(token);
    return f.value();
}

int64_t Fingerprinter::playerDateFingerprint(const ChessGame& game) {
    return playerDateFingerprint(game.white, game.black, game.date);
}

int64_t Fingerprinter::playerDateFingerprint(std::string_view white, std::string_view black, Instant date) {
    Feed f;
    f.text(nameText(white));
    f.text(nameText(black));
    f.text(normalizeDate(date));
    return f.value();
}

}  // namespace velmora
