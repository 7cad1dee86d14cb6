#include "pgn/VelmoraGameVisitor.h"

#include "chess/ChessBoard.h"
#include "pgn/PositionValidator.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace velmora {

bool isAllNumeric(std::string_view text)
{
    bool ascii = true;
    for (unsigned char c : text) {
        if (c >= 0x80) {
            ascii = false;
            break;
        }
        if (c < '0' || c > '9') return false;
    }
    if (ascii) return true;

    // Per grapheme cluster: numeric when its first code point has a numeric type.
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) {
        for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1))
            if (u_getIntPropertyValue(u.char32At(i), UCHAR_NUMERIC_TYPE) == U_NT_NONE) return false;
        return true;
    }
    it->setText(u);
    for (int32_t start = it->first(); start != icu::BreakIterator::DONE && start < u.length(); start = it->next()) {
        if (u_getIntPropertyValue(u.char32At(start), UCHAR_NUMERIC_TYPE) == U_NT_NONE) return false;
    }
    return true;
}

void GameBuilder::reset()
{
    partial = PartialGame();
    // Room for a game of ordinary length, so the lists do not grow move by move.
    partial.sanMoves.reserve(96);
    partial.mainlineMoves.reserve(96);
    partial.movetextTokens.reserve(96);
    variationDepth = 0;
    overLimit = false;
    keptBytes = 0;
}

namespace {

template <class T>
void release(std::vector<T>& v)
{
    std::vector<T>().swap(v);
}

} // namespace

void GameBuilder::refuse(std::string reason)
{
    overLimit = true;
    release(partial.sanMoves);
    release(partial.mainlineMoves);
    release(partial.movetextTokens);
    partial.skipReason = std::move(reason);
}

bool GameBuilder::roomForToken(size_t bytes)
{
    if (overLimit) return false;
    if (partial.movetextTokens.size() >= PartialGame::kMaxTokens) {
        refuse("More than " + std::to_string(PartialGame::kMaxTokens) + " movetext tokens");
        return false;
    }
    if (keptBytes + bytes > PartialGame::kMaxMovetextBytes) {
        refuse("Movetext larger than " + std::to_string(PartialGame::kMaxMovetextBytes >> 20) + " MiB");
        return false;
    }
    keptBytes += bytes;
    return true;
}

void GameBuilder::checkStartPosition()
{
    const auto fen = partial.headers.find("FEN");
    if (fen == partial.headers.end()) return;
    try {
        partial.skipReason = PositionValidator::startPositionRefusal(ChessBoard(fen->second));
    } catch (const ChessError&) {
        // An unreadable FEN tag is replayed from the standard start position.
    }
}

void GameBuilder::addSan(std::string token)
{
    if (isAllNumeric(token) || !roomForToken(token.size())) return;
    if (variationDepth == 0 && partial.mainlineMoves.size() >= PartialGame::kMaxPlies) {
        // Refused whole: no legal game is this long, and keeping it would let one line eat all memory.
        refuse(PartialGame::tooManyPliesReason());
        return;
    }
    partial.sanMoves.push_back(token);
    if (variationDepth == 0) partial.mainlineMoves.push_back(token);
    partial.movetextTokens.push_back(std::move(token));
}

VelmoraGameVisitor::VelmoraGameVisitor(bool skipComments_, bool skipNAGs_)
    : skipComments(skipComments_), skipNAGs(skipNAGs_), builder(std::make_shared<GameBuilder>())
{
}

void VelmoraGameVisitor::header(ByteSlice key, ByteSlice value)
{
    // The parser has already resolved the escapes; a second pass would eat a real backslash.
    builder->partial.headers[key.toString()] = value.toString();
}

void VelmoraGameVisitor::sanToken(ByteSlice token)
{
    if (token.empty()) return;
    builder->addSan(token.toString());
}

void VelmoraGameVisitor::nagToken(ByteSlice token)
{
    if (skipNAGs || token.empty()) return;
    std::string text = token.toString();
    if (text.empty()) return;
    if (text[0] != '$') text.insert(text.begin(), '$');
    if (!builder->roomForToken(text.size())) return;
    builder->partial.movetextTokens.push_back(std::move(text));
}

void VelmoraGameVisitor::commentToken(ByteSlice text)
{
    if (skipComments || !builder->roomForToken(size_t(text.count) + 2)) return;
    std::string s;
    s.reserve(size_t(text.count) + 2);
    s.push_back('{');
    appendUtf8WithReplacement(s, text.view());
    s.push_back('}');
    builder->partial.movetextTokens.push_back(std::move(s));
}

void VelmoraGameVisitor::beginVariation()
{
    ++builder->variationDepth;
    if (builder->roomForToken(1)) builder->partial.movetextTokens.emplace_back("(");
}

void VelmoraGameVisitor::endVariation()
{
    if (builder->variationDepth > 0) --builder->variationDepth;
    if (builder->roomForToken(1)) builder->partial.movetextTokens.emplace_back(")");
}

void VelmoraGameVisitor::outcomeToken(ByteSlice text)
{
    std::string s = text.toString();
    builder->partial.result = s;
    if (builder->roomForToken(s.size())) builder->partial.movetextTokens.push_back(std::move(s));
}

} // namespace velmora
