#include "pgn/PGNParser.h"

#include <cstring>

namespace velmora {

namespace pgn_detail {
const ByteSet kMovetextDelimiters{' ', '\t', '\n', '\r', '{', '}', '(', ')', ';', '[', ']'};
} // namespace pgn_detail

namespace {

ByteSet complementOf(std::initializer_list<std::pair<uint8_t, uint8_t>> ranges, std::initializer_list<uint8_t> singles)
{
    ByteSet s;
    s.in.fill(true);
    for (auto [lo, hi] : ranges)
        for (int c = lo; c <= hi; ++c) s.in[size_t(c)] = false;
    for (uint8_t c : singles) s.in[c] = false;
    return s;
}

const ByteSet kNotNameChar = complementOf({{'A', 'Z'}, {'a', 'z'}, {'0', '9'}}, {'_'});
const ByteSet kNotDigit = complementOf({{'0', '9'}}, {});
const ByteSet kCloseBracket{']'};
const ByteSet kCloseBrace{'}'};
const ByteSet kBraces{'{', '}'};
const ByteSet kLineEnd{'\n', '\r'};
const ByteSet kQuoteOrBackslash{'"', '\\'};

} // namespace

const char* toString(PGNError error)
{
    switch (error) {
    case PGNError::unexpectedEOFInHeader: return "unexpectedEOFInHeader";
    case PGNError::missingQuoteInHeader: return "missingQuoteInHeader";
    case PGNError::unterminatedQuoteInHeader: return "unterminatedQuoteInHeader";
    case PGNError::missingCloseBracketInHeader: return "missingCloseBracketInHeader";
    }
    return "PGNError";
}

PGNParser::PGNParser(const std::filesystem::path& path, int64_t bufferCapacity, Mode mode, bool allowNestedComments)
    : PGNParser(BufferedReader(path, bufferCapacity), mode, allowNestedComments)
{
}

PGNParser::PGNParser(BufferedReader reader, Mode mode, bool allowNestedComments)
    : reader_(std::move(reader)), mode_(mode), allowNestedComments_(allowNestedComments)
{
}

PGNParser PGNParser::fromMemory(std::string text, int64_t bufferCapacity, Mode mode, bool allowNestedComments)
{
    return PGNParser(BufferedReader::fromMemory(std::move(text), bufferCapacity), mode, allowNestedComments);
}

int64_t PGNParser::findInBuffer(const ByteSet& stop, int64_t from)
{
    RingBuffer& r = reader_.ring();
    for (;;) {
        const int64_t n = r.count();
        if (from < n) {
            const uint8_t* base = r.storage();
            const int64_t cap = r.capacity();
            int64_t start = r.head() + from;
            if (start >= cap) start -= cap;
            // First the run up to the end of storage, then the wrapped part.
            const int64_t firstLen = std::min(n - from, cap - start);
            const uint8_t* p = base + start;
            for (int64_t i = 0; i < firstLen; ++i)
                if (stop.in[p[i]]) return from + i;
            const int64_t rest = (n - from) - firstLen;
            for (int64_t i = 0; i < rest; ++i)
                if (stop.in[base[i]]) return from + firstLen + i;
            from = n;
        }
        if (n == r.capacity() || !reader_.fillUntil(n + 1)) return -1;
    }
}

ByteSlice PGNParser::sliceOrCopy(int64_t length)
{
    RingBuffer& r = reader_.ring();
    auto [p, contiguous] = r.contiguousReadRegion();
    if (length <= contiguous) return ByteSlice(p, length);
    scratch_.resize(size_t(length));
    auto* dst = reinterpret_cast<uint8_t*>(scratch_.data());
    std::memcpy(dst, p, size_t(contiguous));
    std::memcpy(dst + contiguous, r.storage(), size_t(length - contiguous));
    return ByteSlice(dst, length);
}

void PGNParser::appendCapped(std::string& out, const uint8_t* p, int64_t n)
{
    const int64_t room = kMaxTokenBytes - int64_t(out.size());
    if (room <= 0 || n <= 0) return;
    out.append(reinterpret_cast<const char*>(p), size_t(std::min(room, n)));
}

void PGNParser::appendBuffered(std::string& out, int64_t n)
{
    RingBuffer& r = reader_.ring();
    auto [p, contiguous] = r.contiguousReadRegion();
    const int64_t first = std::min(n, contiguous);
    appendCapped(out, p, first);
    if (n > first) appendCapped(out, r.storage(), n - first);
    r.consume(n);
}

ByteSlice PGNParser::takeUntil(const ByteSet& stop, bool includeStop, bool* foundStop)
{
    RingBuffer& r = reader_.ring();
    pendingConsume_ = 0;
    int64_t idx = findInBuffer(stop, 0);
    if (idx >= 0 || r.count() < r.capacity()) {
        const bool found = idx >= 0;
        if (foundStop) *foundStop = found;
        const int64_t len = found ? idx + (includeStop ? 1 : 0) : r.count();
        pendingConsume_ = len;
        return sliceOrCopy(len);
    }
    // The token is longer than the ring: gather it across refills.
    scratch_.clear();
    bool found = false;
    for (;;) {
        if (idx >= 0) {
            appendBuffered(scratch_, idx + (includeStop ? 1 : 0));
            found = true;
            break;
        }
        appendBuffered(scratch_, r.count());
        if (!reader_.fillUntil(1)) break;
        idx = findInBuffer(stop, 0);
        if (idx < 0 && r.count() < r.capacity()) {
            appendBuffered(scratch_, r.count());
            break;
        }
    }
    if (foundStop) *foundStop = found;
    return ByteSlice(reinterpret_cast<const uint8_t*>(scratch_.data()), int64_t(scratch_.size()));
}

void PGNParser::release()
{
    if (pendingConsume_ > 0) reader_.consume(pendingConsume_);
    pendingConsume_ = 0;
    // Keep memory flat after an unusually long token.
    if (scratch_.capacity() > (1 << 20)) std::string().swap(scratch_);
}

void PGNParser::trimBuffers()
{
    constexpr size_t kKeep = 1 << 20;
    for (std::string* b : {&numBuf_, &nameBuf_, &valueBuf_, &commentBuf_, &scratch_})
        if (b->capacity() > kKeep) std::string().swap(*b);
}

void PGNParser::skipSpace()
{
    RingBuffer& r = reader_.ring();
    for (;;) {
        if (r.count() == 0 && !reader_.fillUntil(1)) return;
        auto [p, len] = r.contiguousReadRegion();
        int64_t i = 0;
        while (i < len && (p[i] == ' ' || p[i] == '\n' || p[i] == '\r' || p[i] == '\t')) ++i;
        if (i > 0) atLineStart_ = p[i - 1] == '\n' || p[i - 1] == '\r';
        const bool escape = i < len && p[i] == '%' && atLineStart_;
        r.consume(i);
        if (i == len) continue;
        if (!escape) return;
        skipEscapeLine();
    }
}

int PGNParser::skipSpaceCountingLines()
{
    RingBuffer& r = reader_.ring();
    int lineBreaks = 0;
    bool afterCR = false;
    for (;;) {
        if (r.count() == 0 && !reader_.fillUntil(1)) return lineBreaks;
        const uint8_t c = r.at(0);
        if (c == '\n') {
            if (!afterCR) ++lineBreaks;
        } else if (c == '\r') {
            ++lineBreaks;
        } else if (c != ' ' && c != '\t') {
            if (c != '%' || !atLineStart_) return lineBreaks;
            skipEscapeLine();
            afterCR = false;
            continue;
        }
        afterCR = c == '\r';
        atLineStart_ = c == '\n' || c == '\r';
        r.consume(1);
    }
}

void PGNParser::skipEscapeLine()
{
    RingBuffer& r = reader_.ring();
    for (;;) {
        const int64_t idx = findInBuffer(kLineEnd, 0);
        if (idx < 0) {
            r.consume(r.count());
            if (!reader_.fillUntil(1)) return;
            continue;
        }
        // The line end goes with the escape line, so it does not make a blank line; CR LF counts as one.
        const bool cr = r.at(idx) == '\r';
        r.consume(idx + 1);
        if (cr && (r.count() > 0 || reader_.fillUntil(1)) && r.at(0) == '\n') r.consume(1);
        atLineStart_ = true;
        return;
    }
}

bool PGNParser::tagNameRepeats()
{
    RingBuffer& r = reader_.ring();
    const int64_t end = findInBuffer(kNotNameChar, 1);
    if (end < 0) return false;
    const int64_t len = end - 1;
    for (const std::string& name : seenTagNames_) {
        if (int64_t(name.size()) != len) continue;
        bool same = true;
        for (int64_t i = 0; i < len && same; ++i) same = r.at(1 + i) == uint8_t(name[size_t(i)]);
        if (same) return true;
    }
    return false;
}

void PGNParser::skipUntilCloseBracket()
{
    RingBuffer& r = reader_.ring();
    for (;;) {
        const int64_t idx = findInBuffer(kCloseBracket, 0);
        if (idx >= 0) {
            r.consume(idx + 1);
            return;
        }
        r.consume(r.count());
        if (!reader_.fillUntil(1)) return;
    }
}

ByteSlice PGNParser::readDigitsOwned()
{
    return takeUntil(kNotDigit, false, nullptr);
}

ByteSlice PGNParser::readSemicolonComment()
{
    bool found = false;
    const ByteSlice text = takeUntil(kLineEnd, false, &found);
    if (found) {
        // The line end goes with the comment; CR LF counts as one. The stop
        // byte sits at offset pendingConsume_ whether the text is in place or gathered.
        RingBuffer& r = reader_.ring();
        const int64_t at = pendingConsume_;
        int64_t extra = 1;
        if (r.at(at) == '\r' && reader_.fillUntil(at + 2) && r.at(at + 1) == '\n') extra = 2;
        pendingConsume_ += extra;
    }
    return text;
}

ByteSlice PGNParser::readBracedComment()
{
    RingBuffer& r = reader_.ring();
    if (!allowNestedComments_) {
        bool found = false;
        const ByteSlice text = takeUntil(kCloseBrace, false, &found);
        if (found) ++pendingConsume_; // the closing brace
        return text;
    }
    // Nested: fast path when the comment holds no inner brace.
    const int64_t idx = findInBuffer(kBraces, 0);
    if (idx >= 0 && r.at(idx) == '}') {
        pendingConsume_ = idx + 1;
        return sliceOrCopy(idx);
    }
    commentBuf_.clear();
    int64_t level = 1;
    for (;;) {
        bool found = false;
        const ByteSlice chunk = takeUntil(kBraces, false, &found);
        appendCapped(commentBuf_, chunk.base, chunk.count);
        release();
        if (!found) break;
        const uint8_t b = r.at(0);
        r.consume(1);
        if (b == '{') {
            ++level;
        } else if (--level == 0) {
            break;
        }
    }
    pendingConsume_ = 0;
    return ByteSlice(reinterpret_cast<const uint8_t*>(commentBuf_.data()), int64_t(commentBuf_.size()));
}

ByteSlice PGNParser::readBracketDirective()
{
    // The head byte is the "["; read through the first "]", both kept.
    return takeUntil(kCloseBracket, true, nullptr);
}

PGNParser::TagRead PGNParser::readTagPair()
{
    RingBuffer& r = reader_.ring();
    const bool strict = mode_ == Mode::strict;
    r.consume(1); // "["
    atLineStart_ = false;
    nameBuf_.clear();
    valueBuf_.clear();
    {
        const ByteSlice name = takeUntil(kNotNameChar, false, nullptr);
        appendCapped(nameBuf_, name.base, name.count);
        release();
    }
    reader_.skipASCIIWhitespace();
    if (r.count() == 0 && !reader_.fillUntil(1)) {
        if (strict) throw PGNParseError(PGNError::unexpectedEOFInHeader);
        return TagRead::endSection;
    }
    if (r.at(0) != '"') {
        if (strict) throw PGNParseError(PGNError::missingQuoteInHeader);
        skipUntilCloseBracket();
        return TagRead::dropped;
    }
    r.consume(1);
    for (;;) {
        bool found = false;
        const ByteSlice chunk = takeUntil(kQuoteOrBackslash, false, &found);
        appendCapped(valueBuf_, chunk.base, chunk.count);
        release();
        if (!found) {
            if (strict) throw PGNParseError(PGNError::unterminatedQuoteInHeader);
            return TagRead::dropped;
        }
        const uint8_t b = r.at(0);
        r.consume(1);
        if (b == '"') break;
        // A backslash keeps the byte after it, whatever it is.
        if (r.count() == 0 && !reader_.fillUntil(1)) {
            if (strict) throw PGNParseError(PGNError::unterminatedQuoteInHeader);
            return TagRead::dropped;
        }
        const uint8_t escaped = r.at(0);
        appendCapped(valueBuf_, &escaped, 1);
        r.consume(1);
    }
    reader_.skipASCIIWhitespace();
    if (r.count() == 0 && !reader_.fillUntil(1)) {
        if (strict) throw PGNParseError(PGNError::unexpectedEOFInHeader);
        return TagRead::reported;
    }
    if (r.at(0) == ']') {
        r.consume(1);
    } else {
        if (strict) throw PGNParseError(PGNError::missingCloseBracketInHeader);
        skipUntilCloseBracket();
    }
    return TagRead::reported;
}

} // namespace velmora
