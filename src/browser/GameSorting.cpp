#include "browser/GameSorting.h"

#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <numeric>

#include "browser/Parallel.h"
#include "browser/TextFolding.h"
#include "pgn/PGNPlayback.h"

namespace velmora {

namespace {

struct ColumnName {
    SortColumn column;
    const char* raw;
};
constexpr ColumnName kNames[] = {
    {SortColumn::gameNumber, "Game #"}, {SortColumn::white, "White"},   {SortColumn::whiteElo, "White Elo"},
    {SortColumn::black, "Black"},       {SortColumn::blackElo, "Black Elo"}, {SortColumn::result, "Result"},
    {SortColumn::date, "Date"},         {SortColumn::event, "Event"},   {SortColumn::site, "Site"},
    {SortColumn::round, "Round"},       {SortColumn::opening, "ECO"},   {SortColumn::moves, "Moves"}};

constexpr double kLargestDouble = std::numeric_limits<double>::max();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// A file browser's comparison: case ignored, accents kept, digit runs by their value.
std::unique_ptr<icu::Collator> makeCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    // The POSIX locale's collation is code-point order; without a real locale the root order serves.
    icu::Locale locale = icu::Locale::getDefault();
    const std::string name = locale.getName();
    if (name.empty() || name == "c" || name == "C" || name.rfind("en_US_POSIX", 0) == 0) locale = icu::Locale::getRoot();
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !c) {
        status = U_ZERO_ERROR;
        c.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    if (c) {
        c->setStrength(icu::Collator::SECONDARY);
        c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    }
    return c;
}

const icu::Collator& baseCollator()
{
    static const std::unique_ptr<icu::Collator> c = makeCollator();
    return *c;
}

std::string collationKey(icu::Collator& collator, std::string_view text)
{
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    uint8_t buffer[256];
    int32_t n = collator.getSortKey(u, buffer, int32_t(sizeof buffer));
    if (n <= int32_t(sizeof buffer)) return std::string(reinterpret_cast<const char*>(buffer), size_t(std::max(0, n - 1)));
    std::string big(size_t(n), '\0');
    n = collator.getSortKey(u, reinterpret_cast<uint8_t*>(big.data()), n);
    big.resize(size_t(std::max(0, n - 1)));
    return big;
}

bool isTextColumn(SortColumn c)
{
    return c == SortColumn::white || c == SortColumn::black || c == SortColumn::event || c == SortColumn::site;
}

std::string_view textField(const ChessGame& g, SortColumn c)
{
    switch (c) {
    case SortColumn::white: return g.white;
    case SortColumn::black: return g.black;
    case SortColumn::event: return g.event ? std::string_view(*g.event) : std::string_view();
    case SortColumn::site: return g.site ? std::string_view(*g.site) : std::string_view();
    default: return {};
    }
}

SortPayload payloadWith(const GameListRow& row, SortColumn column, bool ascending, icu::Collator* collator)
{
    SortPayload p;
    p.id = row.id;
    p.sequenceNumber = row.sequenceNumber;
    const ChessGame& g = row.game();
    switch (column) {
    case SortColumn::gameNumber: break;
    case SortColumn::white:
    case SortColumn::black:
    case SortColumn::event:
    case SortColumn::site: p.text = collationKey(*collator, textField(g, column)); break;
    case SortColumn::whiteElo: p.primary = g.whiteElo ? *g.whiteElo : (ascending ? kMax : kMin); break;
    case SortColumn::blackElo: p.primary = g.blackElo ? *g.blackElo : (ascending ? kMax : kMin); break;
    case SortColumn::result: p.primary = GameSorting::resultValue(g.result); break;
    case SortColumn::date: p.primary = g.date.time_since_epoch().count(); break;
    case SortColumn::round: {
        auto [number, text] = GameSorting::roundSortKey(g.round ? std::string_view(*g.round) : std::string_view());
        p.real = number;
        p.text = std::move(text);
        break;
    }
    case SortColumn::opening: {
        auto [a, b] = GameSorting::ecoSortKey(g.eco);
        p.primary = a;
        p.secondary = b;
        break;
    }
    case SortColumn::moves: p.primary = GameSorting::moveCount(*row.data); break;
    }
    return p;
}

// Canonically composed text, so that equal texts written differently compare equal.
std::string composed(std::string_view text)
{
    if (isAscii(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    const icu::UnicodeString n = nfc->normalize(u, status);
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    n.toUTF8String(out);
    return out;
}

}  // namespace

QString rawValue(SortColumn column)
{
    for (const auto& n : kNames)
        if (n.column == column) return QString::fromLatin1(n.raw);
    return {};
}

std::optional<SortColumn> sortColumnFromRawValue(const QString& raw)
{
    for (const auto& n : kNames)
        if (raw == QLatin1String(n.raw)) return n.column;
    return std::nullopt;
}

namespace GameSorting {

int64_t resultValue(GameResult result)
{
    switch (result) {
    case GameResult::whiteWins: return 1;
    case GameResult::draw: return 2;
    case GameResult::blackWins: return 3;
    case GameResult::ongoing: return 4;
    }
    return 4;
}

int64_t moveCount(const GameRowData& data)
{
    const ChessGame& g = data.game;
    if (!g.moves.empty()) return int64_t(g.moves.size());
    if (g.cachedPlyCount && *g.cachedPlyCount > 0) return *g.cachedPlyCount;
    int32_t cached = data.replayedMoveCount.load(std::memory_order_relaxed);
    if (cached < 0) {
        cached = g.pgn.empty() ? 0 : int32_t(PGNPlayback::moves(g.pgn).size());
        data.replayedMoveCount.store(cached, std::memory_order_relaxed);
    }
    return cached;
}

std::pair<double, std::string> roundSortKey(std::string_view round)
{
    if (round.empty()) return {kLargestDouble, std::string()};
    auto parse = [](const std::string& s) -> std::optional<double> {
        if (s.empty()) return std::nullopt;
        errno = 0;
        char* end = nullptr;
        const double v = std::strtod(s.c_str(), &end);
        if (end != s.c_str() + s.size() || errno == ERANGE) return std::nullopt;
        if (!std::isfinite(v)) return std::nullopt;  // "inf" and "nan" sort with the unnumbered rounds
        return v;
    };
    const std::string whole(round);
    std::optional<double> value;
    // Leading blanks or signs spelled oddly are not a number of the whole text.
    if (!whole.empty() && whole.front() != ' ') value = parse(whole);
    if (!value) {
        std::string kept;
        const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(round.data(), int32_t(round.size())));
        for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
            const UChar32 c = u.char32At(i);
            if (c == '.') {
                kept.push_back('.');
            } else if (u_getNumericValue(c) != U_NO_NUMERIC_VALUE) {
                const int digit = u_charDigitValue(c);
                if (digit >= 0 && digit <= 9) kept.push_back(char('0' + digit));
                else kept.push_back('x');  // a numeric character that is no digit makes the text unreadable
            }
        }
        value = parse(kept);
    }
    return {value.value_or(kLargestDouble), composed(round)};
}

std::pair<int64_t, int64_t> ecoSortKey(const std::optional<std::string>& eco)
{
    if (!eco || eco->empty()) return {kMax, kMax};
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(eco->data(), int32_t(eco->size())));
    const UChar32 first = u_toupper(u.char32At(0));
    const int64_t letter = (first >= 'A' && first <= 'E') ? int64_t(first - 'A') : 5;
    int64_t number = 0;
    bool plain = true;
    bool any = false;
    for (int32_t i = u.moveIndex32(0, 1); i < u.length(); i = u.moveIndex32(i, 1)) {
        const UChar32 c = u.char32At(i);
        if (u_getNumericValue(c) == U_NO_NUMERIC_VALUE) break;
        any = true;
        if (c < '0' || c > '9') {
            plain = false;
            continue;
        }
        if (number > (kMax - 9) / 10) plain = false;
        else number = number * 10 + (c - '0');
    }
    return {letter, (any && plain) ? number : 0};
}

SortPayload sortPayload(const GameListRow& row, SortColumn column, bool ascending)
{
    if (!isTextColumn(column)) return payloadWith(row, column, ascending, nullptr);
    std::unique_ptr<icu::Collator> collator(baseCollator().clone());
    return payloadWith(row, column, ascending, collator.get());
}

std::optional<std::vector<SortPayload>> payloads(const GameListRows& rows, SortColumn column, bool ascending,
                                                 const std::atomic<bool>* cancelled)
{
    std::vector<SortPayload> out(rows.size());
    std::atomic<bool> stopped{false};
    parallelChunks(rows.size(), 4096, [&](size_t b, size_t e) {
        std::unique_ptr<icu::Collator> collator(isTextColumn(column) ? baseCollator().clone() : nullptr);
        for (size_t i = b; i < e; ++i) {
            if ((i & 1023) == 0 && cancelled && cancelled->load(std::memory_order_relaxed)) {
                stopped = true;
                return;
            }
            out[i] = payloadWith(rows[i], column, ascending, collator.get());
        }
    });
    if (stopped || (cancelled && cancelled->load())) return std::nullopt;
    return out;
}

std::vector<uint32_t> sortedPositions(const std::vector<SortPayload>& p, SortColumn column, bool ascending)
{
    auto tie = [](const SortPayload& a, const SortPayload& b) {
        if (a.sequenceNumber != b.sequenceNumber) return a.sequenceNumber < b.sequenceNumber;
        return a.id < b.id;
    };
    auto directed = [ascending](auto x, auto y) { return ascending ? x < y : y < x; };
    auto less = [&](const SortPayload& a, const SortPayload& b) -> bool {
        switch (column) {
        case SortColumn::gameNumber:
            if (a.sequenceNumber != b.sequenceNumber) return directed(a.sequenceNumber, b.sequenceNumber);
            return a.id < b.id;
        case SortColumn::white:
        case SortColumn::black:
        case SortColumn::event:
        case SortColumn::site:
            if (int c = a.text.compare(b.text); c != 0) return ascending ? c < 0 : c > 0;
            return tie(a, b);
        case SortColumn::round:
            if (a.real != b.real) return directed(a.real, b.real);
            if (int c = a.text.compare(b.text); c != 0) return ascending ? c < 0 : c > 0;
            return tie(a, b);
        case SortColumn::opening:
            if (a.primary != b.primary) return directed(a.primary, b.primary);
            if (a.secondary != b.secondary) return directed(a.secondary, b.secondary);
            return tie(a, b);
        default:
            if (a.primary != b.primary) return directed(a.primary, b.primary);
            return tie(a, b);
        }
    };
    std::vector<uint32_t> order(p.size());
    std::iota(order.begin(), order.end(), uint32_t(0));
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return less(p[a], p[b]); });
    return order;
}

std::vector<int64_t> sortedIds(std::vector<SortPayload> p, SortColumn column, bool ascending)
{
    std::vector<int64_t> ids;
    ids.reserve(p.size());
    for (uint32_t i : sortedPositions(p, column, ascending)) ids.push_back(p[i].id);
    return ids;
}

std::vector<int64_t> sortedRowIds(const GameListRows& rows, SortColumn column, bool ascending)
{
    auto p = payloads(rows, column, ascending);
    return sortedIds(std::move(*p), column, ascending);
}

}  // namespace GameSorting

}  // namespace velmora
