#include "annotations/GText.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <limits>
#include <memory>

namespace velmora {

namespace {

icu::BreakIterator* characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> it = [] {
        UErrorCode st = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> b(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), st));
        if (U_FAILURE(st)) b.reset();
        return b;
    }();
    return it.get();
}

bool asciiSpace(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

} // namespace

GText::GText(std::string text) : s_(std::move(text)) {
    bool ascii = true;
    bool crlf = false;
    for (std::size_t i = 0; i < s_.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s_[i]);
        if (c >= 0x80) { ascii = false; break; }
        if (c == '\r' && i + 1 < s_.size() && s_[i + 1] == '\n') crlf = true;
    }
    if (ascii && !crlf) {
        count_ = s_.size();
        return;
    }
    bounds_.reserve(s_.size() + 1);
    const std::size_t n = s_.size();
    auto isCRLF = [&](std::size_t i) { return s_[i] == '\r' && i + 1 < n && s_[i + 1] == '\n'; };
    // Two ASCII characters (other than CR LF) always have a boundary between them, so only the
    // stretches around non-ASCII text go through the break iterator, each with the ASCII character
    // before and after it as context.
    std::size_t i = 0;
    while (i < n) {
        if (static_cast<unsigned char>(s_[i]) < 0x80) {
            bounds_.push_back(static_cast<std::uint32_t>(i));
            i += isCRLF(i) ? 2 : 1;
            continue;
        }
        std::size_t ws = i;
        if (!bounds_.empty()) {
            ws = bounds_.back();
            bounds_.pop_back();
        }
        std::size_t j = i;
        for (;;) {
            while (j < n && static_cast<unsigned char>(s_[j]) >= 0x80) ++j;
            if (j >= n) break;
            j += isCRLF(j) ? 2 : 1;
            if (j >= n || static_cast<unsigned char>(s_[j]) < 0x80) break;
        }
        segment(ws, j);
        i = j;
    }
    bounds_.push_back(static_cast<std::uint32_t>(n));
    count_ = bounds_.size() - 1;
}

void GText::segment(std::size_t from, std::size_t to) {
    icu::BreakIterator* bi = characterIterator();
    UErrorCode st = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, s_.data() + from, static_cast<int64_t>(to - from), &st);
    if (bi && U_SUCCESS(st)) bi->setText(ut, st);
    if (!bi || U_FAILURE(st)) {
        // Fall back to code points so that a broken ICU set-up still reads the text.
        for (std::size_t k = from; k < to;) {
            bounds_.push_back(static_cast<std::uint32_t>(k));
            text::decodeAt(s_, k);
        }
    } else {
        for (int32_t p = bi->first(); p != icu::BreakIterator::DONE; p = bi->next()) {
            if (static_cast<std::size_t>(p) >= to - from) break;
            bounds_.push_back(static_cast<std::uint32_t>(from + static_cast<std::size_t>(p)));
        }
        bi->setText(icu::UnicodeString());
    }
    if (ut) utext_close(ut);
}

bool GText::isSpace(std::size_t i) const {
    if (i >= count_) return false;
    unsigned char c = static_cast<unsigned char>(s_[byteAt(i)]);
    if (c < 0x80) return asciiSpace(c);
    return text::isWhiteSpace(firstCodePoint(i));
}

char32_t GText::firstCodePoint(std::size_t i) const {
    std::size_t b = byteAt(i);
    return text::decodeAt(s_, b);
}

std::size_t GText::find(char c, std::size_t i) const {
    if (bounds_.empty()) {
        auto p = s_.find(c, i);
        return p == std::string::npos ? count_ : p;
    }
    while (i < count_ && !is(i, c)) ++i;
    return i;
}

namespace text {

char32_t decodeAt(std::string_view s, std::size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) { ++i; return c; }
    int len = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else { ++i; return 0xFFFD; }
    if (i + len > s.size()) { ++i; return 0xFFFD; }
    for (int k = 1; k < len; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) { ++i; return 0xFFFD; }
        cp = (cp << 6) | (d & 0x3F);
    }
    i += len;
    return cp;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) out.push_back(static_cast<char>(c));
    else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool isWhiteSpace(char32_t c) {
    if (c < 0x80) return asciiSpace(static_cast<unsigned char>(c));
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool isNumeric(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isDecimalDigit(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    return u_isdigit(static_cast<UChar32>(c));
}

bool isLetter(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return u_isalpha(static_cast<UChar32>(c));
}

bool isAlphanumeric(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    int8_t t = u_charType(static_cast<UChar32>(c));
    switch (t) {
    case U_UPPERCASE_LETTER: case U_LOWERCASE_LETTER: case U_TITLECASE_LETTER: case U_MODIFIER_LETTER:
    case U_OTHER_LETTER: case U_NON_SPACING_MARK: case U_ENCLOSING_MARK: case U_COMBINING_SPACING_MARK:
    case U_DECIMAL_DIGIT_NUMBER: case U_LETTER_NUMBER: case U_OTHER_NUMBER:
        return true;
    default:
        return false;
    }
}

bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

std::vector<char32_t> characterHeads(std::string_view s) {
    std::vector<char32_t> out;
    if (isAscii(s) && s.find('\r') == std::string_view::npos) {
        out.assign(s.begin(), s.end());
        return out;
    }
    GText g(s);
    out.reserve(g.size());
    for (std::size_t i = 0; i < g.size(); ++i) out.push_back(g.firstCodePoint(i));
    return out;
}

std::size_t characterCount(std::string_view s) {
    if (isAscii(s) && s.find('\r') == std::string_view::npos) return s.size();
    return GText(s).size();
}

std::string firstCharacters(std::string_view s, std::size_t n) {
    GText g(s);
    if (g.size() <= n) return std::string(s);
    return std::string(g.slice(0, n));
}

namespace {
// Length in bytes of the code point ending just before byte e.
std::size_t lastCodePointStart(std::string_view s, std::size_t e) {
    std::size_t b = e - 1;
    while (b > 0 && (static_cast<unsigned char>(s[b]) & 0xC0) == 0x80 && e - b < 4) --b;
    return b;
}
} // namespace

std::string trim(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size()) {
        std::size_t n = b;
        char32_t c = decodeAt(s, n);
        if (!isWhiteSpace(c)) break;
        b = n;
    }
    std::size_t e = s.size();
    while (e > b) {
        std::size_t p = lastCodePointStart(s, e);
        std::size_t q = p;
        char32_t c = decodeAt(s, q);
        if (q != e || !isWhiteSpace(c)) break;
        e = p;
    }
    return std::string(s.substr(b, e - b));
}

std::string trimSpacesTabs(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

std::string toLower(std::string_view s) {
    if (isAscii(s)) {
        std::string r(s);
        for (char& c : r)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return r;
    }
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    u.toLower(icu::Locale::getRoot());
    std::string r;
    u.toUTF8String(r);
    return r;
}

std::string toUpper(std::string_view s) {
    if (isAscii(s)) {
        std::string r(s);
        for (char& c : r)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return r;
    }
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    u.toUpper(icu::Locale::getRoot());
    std::string r;
    u.toUTF8String(r);
    return r;
}

std::string collapseDoubleSpaces(std::string s) {
    while (s.find("  ") != std::string::npos) s = replaceAll(s, "  ", " ");
    return s;
}

std::string replaceAll(std::string_view s, std::string_view what, std::string_view with) {
    if (what.empty()) return std::string(s);
    std::string out;
    out.reserve(s.size());
    std::size_t last = 0;
    for (std::size_t p = s.find(what); p != std::string_view::npos; p = s.find(what, last)) {
        out.append(s.substr(last, p - last));
        out.append(with);
        last = p + what.size();
    }
    out.append(s.substr(last));
    return out;
}

bool contains(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

bool containsCaseInsensitive(std::string_view s, std::string_view needle) {
    if (needle.empty()) return true;
    if (s.size() < needle.size()) return false;
    for (std::size_t i = 0; i + needle.size() <= s.size(); ++i) {
        std::size_t k = 0;
        for (; k < needle.size(); ++k) {
            char c = s[i + k];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != needle[k]) break;
        }
        if (k == needle.size()) return true;
    }
    return false;
}

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

bool parseInteger(std::string_view s, long long& out) {
    std::size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) { neg = s[i] == '-'; ++i; }
    if (i == s.size()) return false;
    unsigned long long v = 0;
    const unsigned long long limit = neg ? static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + 1
                                         : static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c < '0' || c > '9') return false;
        unsigned d = static_cast<unsigned>(c - '0');
        if (v > (limit - d) / 10) return false;
        v = v * 10 + d;
    }
    out = neg ? static_cast<long long>(0 - v) : static_cast<long long>(v);
    return true;
}

bool parseHundredths(std::string_view s, long long& out) {
    std::size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) { neg = s[i] == '-'; ++i; }
    std::size_t intStart = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    std::string_view ip = s.substr(intStart, i - intStart);
    std::string_view fp;
    if (i < s.size() && s[i] == '.') {
        ++i;
        std::size_t fs = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        fp = s.substr(fs, i - fs);
    }
    if (i != s.size() || (ip.empty() && fp.empty())) return false;
    const long long maxv = std::numeric_limits<long long>::max();
    long long v = 0;
    for (char c : ip) {
        int d = c - '0';
        if (v > (maxv - d) / 10) return false;
        v = v * 10 + d;
    }
    for (int k = 0; k < 2; ++k) {
        int d = k < static_cast<int>(fp.size()) ? fp[k] - '0' : 0;
        if (v > (maxv - d) / 10) return false;
        v = v * 10 + d;
    }
    // Round half away from zero on the remaining digits.
    if (fp.size() > 2 && fp[2] >= '5') {
        if (v == maxv) return false;
        ++v;
    }
    out = neg ? -v : v;
    return true;
}

} // namespace text
} // namespace velmora
