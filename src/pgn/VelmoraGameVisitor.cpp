#include "pgn/VelmoraGameVisitor.h"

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
    variationDepth = 0;
}

void GameBuilder::addSan(std::string token)
{
    if (isAllNumeric(token)) return;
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
    builder->partial.headers[key.toString()] = value.toUnescapedString();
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
    builder->partial.movetextTokens.push_back(std::move(text));
}

void VelmoraGameVisitor::commentToken(ByteSlice text)
{
    if (skipComments) return;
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
    builder->partial.movetextTokens.emplace_back("(");
}

void VelmoraGameVisitor::endVariation()
{
    if (builder->variationDepth > 0) --builder->variationDepth;
    builder->partial.movetextTokens.emplace_back(")");
}

void VelmoraGameVisitor::outcomeToken(ByteSlice text)
{
    std::string s = text.toString();
    builder->partial.result = s;
    builder->partial.movetextTokens.push_back(std::move(s));
}

} // namespace velmora
