#pragma once

#include "pgn/BufferedReader.h"
#include "pgn/PGNVisitor.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora {

enum class PGNError {
    unexpectedEOFInHeader,
    missingQuoteInHeader,
    unterminatedQuoteInHeader,
    missingCloseBracketInHeader,
};

const char* toString(PGNError error);

// Thrown by the strict tag reader.
class PGNParseError : public std::runtime_error {
public:
    explicit PGNParseError(PGNError e) : std::runtime_error(toString(e)), error(e) {}
    PGNError error;
};

// Streams PGN one game at a time and reports tokens to a visitor. It keeps no
// game, decodes no text and knows no chess.
class PGNParser {
public:
    enum class Mode { permissive, strict };

    static constexpr int64_t kDefaultCapacity = 128 * 1024;
    // Longest comment, word or tag kept; the rest of an over-long token is
    // read and dropped so that memory stays flat on hostile input.
    static constexpr int64_t kMaxTokenBytes = 4 * 1024 * 1024;

    // Throws std::system_error when the file cannot be opened.
    PGNParser(const std::filesystem::path& path, int64_t bufferCapacity = kDefaultCapacity,
              Mode mode = Mode::permissive, bool allowNestedComments = false);
    PGNParser(BufferedReader reader, Mode mode = Mode::permissive, bool allowNestedComments = false);
    static PGNParser fromMemory(std::string text, int64_t bufferCapacity = kDefaultCapacity,
                                Mode mode = Mode::permissive, bool allowNestedComments = false);

    // Reads the next game; nothing when only white space is left.
    // Throws PGNParseError (strict mode only) and std::system_error on read failure.
    template <PGNVisitor V>
    std::optional<typename V::Result> readGame(V& visitor);

    int64_t bytesRead() const { return reader_.totalBytesRead(); }
    int64_t currentOffset() const { return reader_.currentOffset(); }
    // A game starts at the start of a line, so a "%" there is an escape line.
    void seek(int64_t offset)
    {
        reader_.seek(offset);
        atLineStart_ = true;
    }

    Mode mode() const { return mode_; }
    bool allowNestedComments() const { return allowNestedComments_; }
    BufferedReader& reader() { return reader_; }

private:
    template <class V> void parseHeaders(V& visitor);
    template <class V> void parseMovetext(V& visitor);
    template <class V> void readNumberOrResult(V& visitor);
    template <class V> void readWord(V& visitor);

    void skipUntilCloseBracket();
    // Skips white space and "%" escape lines (a "%" in the first column hides the rest of its line).
    void skipSpace();
    // The same in the tag section; returns the line breaks seen outside escape lines, CR LF
    // counting once.
    int skipSpaceCountingLines();
    void skipEscapeLine();
    bool tagNameRepeats();
    ByteSlice readBracedComment();
    ByteSlice readSemicolonComment();
    ByteSlice readBracketDirective();
    ByteSlice readDigitsOwned();
    // Tag name and value into nameBuf_/valueBuf_; see the .cpp for the outcomes.
    enum class TagRead { reported, dropped, endSection };
    TagRead readTagPair();

    // Offset of the first buffered byte at or after `from` that is in `stop`,
    // refilling while there is room; -1 at the end of input or with a full ring.
    int64_t findInBuffer(const ByteSet& stop, int64_t from);
    // Bytes from the head up to the first byte of `stop` (that byte included
    // when `includeStop`). In place when possible; the bytes are consumed by release().
    ByteSlice takeUntil(const ByteSet& stop, bool includeStop, bool* foundStop);
    ByteSlice sliceOrCopy(int64_t length);
    void appendCapped(std::string& out, const uint8_t* p, int64_t n);
    void appendBuffered(std::string& out, int64_t n);
    void release();
    void trimBuffers();

    static bool isOutcome(ByteSlice s)
    {
        const auto v = s.view();
        return v == "1-0" || v == "0-1" || v == "1/2-1/2";
    }

    BufferedReader reader_;
    Mode mode_;
    bool allowNestedComments_;
    int64_t pendingConsume_ = 0;
    std::string scratch_;
    std::string numBuf_;
    std::string nameBuf_;
    std::string valueBuf_;
    std::string commentBuf_;
    std::vector<std::string> seenTagNames_;
    bool blankLineBefore_ = false;
    // The next byte begins a line; false once a token or a blank has been read on it.
    bool atLineStart_ = true;
};

namespace pgn_detail {
extern const ByteSet kMovetextDelimiters;
inline bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }
} // namespace pgn_detail

template <PGNVisitor V>
std::optional<typename V::Result> PGNParser::readGame(V& visitor)
{
    RingBuffer& r = reader_.ring();
    pendingConsume_ = 0;
    trimBuffers();
    if (reader_.fillUntil(3) && r.at(0) == 0xEF && r.at(1) == 0xBB && r.at(2) == 0xBF) r.consume(3);
    skipSpace();
    if (r.count() == 0 && !reader_.fillUntil(1)) return std::nullopt;
    visitor.beginGame();
    visitor.beginHeaders();
    parseHeaders(visitor);
    visitor.endHeaders();
    parseMovetext(visitor);
    skipSpace();
    return visitor.endGame();
}

template <class V>
void PGNParser::parseHeaders(V& visitor)
{
    RingBuffer& r = reader_.ring();
    skipSpace();
    seenTagNames_.clear();
    blankLineBefore_ = false;
    for (;;) {
        if (r.count() == 0 && !reader_.fillUntil(1)) return;
        if (r.at(0) != '[') return;
        // Games that have tags but no movetext follow each other directly; a
        // tag name seen again after a blank line starts the next game.
        if (blankLineBefore_ && tagNameRepeats()) return;
        const TagRead outcome = readTagPair();
        if (outcome == TagRead::endSection) return;
        if (outcome == TagRead::reported) {
            visitor.header(ByteSlice(reinterpret_cast<const uint8_t*>(nameBuf_.data()), int64_t(nameBuf_.size())),
                           ByteSlice(reinterpret_cast<const uint8_t*>(valueBuf_.data()), int64_t(valueBuf_.size())));
            seenTagNames_.push_back(nameBuf_);
        }
        blankLineBefore_ = skipSpaceCountingLines() >= 2;
    }
}

template <class V>
void PGNParser::parseMovetext(V& visitor)
{
    static const uint8_t kStar = '*';
    RingBuffer& r = reader_.ring();
    skipSpace();
    int64_t depth = 0;
    for (;;) {
        if (r.count() == 0 && !reader_.fillUntil(1)) return;
        const uint8_t c = r.at(0);
        // A byte-order mark is transparent; every other token leaves the line start behind.
        if (c != 0xEF) atLineStart_ = false;
        switch (c) {
        case '$': {
            r.consume(1);
            const ByteSlice digits = readDigitsOwned();
            visitor.nagToken(digits);
            release();
            break;
        }
        case '(':
            r.consume(1);
            ++depth;
            visitor.beginVariation();
            break;
        case ')':
            r.consume(1);
            if (depth > 0) --depth;
            visitor.endVariation();
            break;
        case '*':
            r.consume(1);
            visitor.outcomeToken(ByteSlice(&kStar, 1));
            break;
        case ';': {
            r.consume(1);
            const ByteSlice text = readSemicolonComment();
            visitor.commentToken(text);
            release();
            atLineStart_ = true; // the comment took its line end
            break;
        }
        case '{': {
            r.consume(1);
            const ByteSlice text = readBracedComment();
            visitor.commentToken(text);
            release();
            break;
        }
        case '[': {
            const bool directive = reader_.fillUntil(2) && r.at(1) == '%';
            if (!directive && depth == 0) return; // the next game's tag section
            const ByteSlice text = readBracketDirective();
            visitor.commentToken(text);
            release();
            break;
        }
        case '}':
        case ']':
            // A stray closer (for example after a comment closed early) is skipped.
            r.consume(1);
            break;
        case 0xEF:
            // A byte-order mark between concatenated games is not a move.
            if (reader_.fillUntil(3) && r.at(1) == 0xBB && r.at(2) == 0xBF) {
                r.consume(3);
                break;
            }
            readWord(visitor);
            break;
        default:
            if (pgn_detail::isDigit(c))
                readNumberOrResult(visitor);
            else
                readWord(visitor);
            break;
        }
        if (r.count() == 0 && !reader_.fillUntil(1)) return;
        skipSpace();
    }
}

template <class V>
void PGNParser::readWord(V& visitor)
{
    const ByteSlice word = takeUntil(pgn_detail::kMovetextDelimiters, false, nullptr);
    if (isOutcome(word))
        visitor.outcomeToken(word);
    else
        visitor.sanToken(word);
    release();
}

template <class V>
void PGNParser::readNumberOrResult(V& visitor)
{
    RingBuffer& r = reader_.ring();
    // Fast path: "12." or "12..." wholly in the buffer.
    {
        const int64_t n = r.count();
        int64_t i = 1;
        while (i < n && pgn_detail::isDigit(r.at(i))) ++i;
        if (i < n && r.at(i) == '.') {
            int64_t j = i + 1;
            while (j < n && r.at(j) == '.') ++j;
            if (j < n) {
                r.consume(j);
                return;
            }
        }
    }
    numBuf_.clear();
    {
        const ByteSlice digits = readDigitsOwned();
        appendCapped(numBuf_, digits.base, digits.count);
        release();
    }
    for (;;) {
        if (r.count() == 0 && !reader_.fillUntil(1)) break;
        const uint8_t c = r.at(0);
        if (c != ' ' && c != '\t') break;
        r.consume(1);
    }
    if (r.count() > 0 || reader_.fillUntil(1)) {
        const uint8_t c = r.at(0);
        if (c == '.') {
            do {
                r.consume(1);
            } while ((r.count() > 0 || reader_.fillUntil(1)) && r.at(0) == '.');
            return;
        }
        if (!pgn_detail::kMovetextDelimiters.contains(c)) {
            const ByteSlice rest = takeUntil(pgn_detail::kMovetextDelimiters, false, nullptr);
            appendCapped(numBuf_, rest.base, rest.count);
            release();
        }
    }
    const ByteSlice token(reinterpret_cast<const uint8_t*>(numBuf_.data()), int64_t(numBuf_.size()));
    if (isOutcome(token))
        visitor.outcomeToken(token);
    else
        visitor.sanToken(token);
}

} // namespace velmora
