#include "pgn/OpeningLabels.h"

#include "pgn/ECOClassifier.h"
#include "pgn/ECODatabase.h"
#include "pgn/PGNNormalizer.h"
#include "pgn/PGNPlayback.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace velmora {

namespace {

using pgntext::decodeAt;

std::optional<std::string> trimmed(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    return std::string(pgntext::trim(*value));
}

}  // namespace

bool isValidECOCode(std::string_view code) {
    std::size_t i = 0;
    char32_t cps[3];
    int n = 0;
    while (i < code.size()) {
        const auto cp = decodeAt(code, i);
        if (n == 3) return false;
        cps[n++] = cp.value;
        i += cp.size;
    }
    if (n != 3) return false;
    const bool letter = (cps[0] >= 'A' && cps[0] <= 'E') || (cps[0] >= 'a' && cps[0] <= 'e');
    return letter && pgntext::isNumeric(cps[1]) && pgntext::isNumeric(cps[2]);
}

std::string normalizedECOCode(std::string_view code) {
    std::string out(code);
    if (isValidECOCode(code) && out[0] >= 'a' && out[0] <= 'e') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

std::optional<OpeningLabel> resolveOpeningInfo(const std::optional<std::string>& storedECO,
                                               const std::optional<std::string>& storedOpening,
                                               const std::optional<EnhancedOpeningMatch>& enhanced,
                                               std::optional<std::int64_t> observedPlyCount) {
    const std::optional<std::string> eco = trimmed(storedECO);
    const std::optional<std::string> opening = trimmed(storedOpening);
    std::optional<std::string> storedCode;
    if (eco && !eco->empty()) storedCode = normalizedECOCode(*eco);

    if (enhanced) {
        const std::string matchCode = normalizedECOCode(enhanced->ecoCode);
        const bool storedWins = storedCode && isValidECOCode(*storedCode) && opening && !opening->empty() &&
                                *storedCode != matchCode && enhanced->plyCount <= 4 &&
                                (!observedPlyCount || *observedPlyCount <= 8);
        if (storedWins) return OpeningLabel{*storedCode, *opening};
        return OpeningLabel{matchCode, enhanced->name};
    }
    if (storedCode) return OpeningLabel{*storedCode, opening.value_or(std::string())};
    return std::nullopt;
}

std::optional<OpeningLabel> openingInfo(const ChessGame& game, const std::optional<std::vector<std::string>>& sanMoves,
                                        OpeningLookupMode lookupMode) {
    std::vector<std::string> moves;
    if (sanMoves && !sanMoves->empty()) {
        moves = *sanMoves;
    } else if (!game.moves.empty()) {
        moves.reserve(game.moves.size());
        for (const ChessMove& m : game.moves) moves.push_back(m.notation);
    } else {
        moves = PGNPlayback::mainlineSAN(game.pgn);
    }
    const auto count = static_cast<std::int64_t>(moves.size());
    const std::optional<std::string> eco = trimmed(game.eco);
    const std::optional<std::string> opening = trimmed(game.opening);
    const std::optional<OpeningLabel> base = resolveOpeningInfo(eco, opening, std::nullopt, count);

    if (lookupMode == OpeningLookupMode::enhanced && !moves.empty()) {
        if (auto found = ECODatabase::shared().findBestMatchingOpening(moves)) {
            const EnhancedOpeningMatch match{found->ecoCode, found->name,
                                             static_cast<std::int64_t>(found->moveList().size())};
            return resolveOpeningInfo(eco, opening, match, count);
        }
    }
    if (base) return base;
    if (!moves.empty())
        if (auto classical = ECOClassifier::classify(moves))
            return OpeningLabel{normalizedECOCode(classical->code), classical->name};
    return std::nullopt;
}

std::string normalizedOpeningNameForSpecificity(std::string_view name) {
    // Case and accents folded: decompose, drop the combining marks, fold case.
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_SUCCESS(status)) {
        icu::UnicodeString decomposed = nfd->normalize(text, status);
        if (U_SUCCESS(status)) text = decomposed;
    }
    icu::UnicodeString folded;
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        const UChar32 c = text.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) folded.append(c);
    }
    folded.foldCase();

    // Anything but ASCII letters, digits, apostrophes and white space becomes a blank; runs of
    // white space become one blank.
    std::string out;
    bool pendingBlank = false;
    for (int32_t i = 0; i < folded.length(); i = folded.moveIndex32(i, 1)) {
        const UChar32 c = folded.char32At(i);
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '\'';
        if (!keep) {
            pendingBlank = true;
            continue;
        }
        if (pendingBlank && !out.empty()) out.push_back(' ');
        pendingBlank = false;
        out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    }
    return out;
}

bool isMoreSpecificOpeningInfo(const OpeningLabel& a, const OpeningLabel& b) {
    if (normalizedECOCode(a.eco) != normalizedECOCode(b.eco)) return false;
    const std::string fa = normalizedOpeningNameForSpecificity(a.opening);
    const std::string fb = normalizedOpeningNameForSpecificity(b.opening);
    if (fa.empty() || fb.empty() || fa == fb) return false;
    return fa.size() > fb.size() + 1 && fa.compare(0, fb.size(), fb) == 0 && fa[fb.size()] == ' ';
}

std::optional<OpeningLabel> preferDisplayOpeningInfo(const std::optional<OpeningLabel>& derived,
                                                     const std::optional<OpeningLabel>& repertoire) {
    if (!derived) return repertoire;
    if (!repertoire) return derived;
    return isMoreSpecificOpeningInfo(*repertoire, *derived) ? repertoire : derived;
}

}  // namespace velmora
