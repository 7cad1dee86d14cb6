#include "gamelist/EcoRules.h"

#include <QChar>

#include <limits>

namespace velmora {

namespace {

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

bool isHorizontalSpace(char32_t c) { return c == U'\t' || QChar::category(c) == QChar::Separator_Space; }

// The text without blanks and tabs at either end (line breaks stay).
QString trimHorizontal(const QString& text)
{
    const QList<uint> cps = text.toUcs4();
    qsizetype b = 0, e = cps.size();
    while (b < e && isHorizontalSpace(cps[b])) ++b;
    while (e > b && isHorizontalSpace(cps[e - 1])) --e;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData() + b), e - b);
}

}  // namespace

namespace ECORules {

const std::vector<ECOCategory>& categories()
{
    static const std::vector<ECOCategory> list = [] {
        const std::pair<const char*, const char*> names[] = {{"Flank Openings (A)", "A"},
                                                            {"Semi-Open Games (B)", "B"},
                                                            {"Open Games and French (C)", "C"},
                                                            {"Closed and Queen's Pawn Games (D)", "D"},
                                                            {"Indian Defenses (E)", "E"}};
        std::vector<ECOCategory> out;
        for (const auto& [name, letter] : names)
            out.push_back({QString::fromLatin1(name), QString::fromLatin1(letter), allCodes(QString::fromLatin1(letter))});
        return out;
    }();
    return list;
}

QStringList allCodes(const QString& letter)
{
    QStringList out;
    out.reserve(100);
    for (int n = 0; n < 100; ++n) out << letter + twoDigits(n);
    return out;
}

QStringList semiSlavCodes()
{
    QStringList out;
    for (int n = 43; n <= 49; ++n) out << QStringLiteral("D") + twoDigits(n);
    return out;
}

QStringList manualEntryCodes(const QString& manualText)
{
    QStringList out;
    for (const QString& piece : manualText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString code = trimHorizontal(piece).toUpper();
        if (!code.isEmpty()) out << code;
    }
    return out;
}

bool isInManualEntry(const QString& code, const QString& manualText)
{
    if (manualText.isEmpty()) return false;
    return manualEntryCodes(manualText).contains(code.toUpper());
}

std::optional<int64_t> readInteger(const QString& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    // Accumulated as a negative number, so that the most negative value fits.
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        const int digit = c - u'0';
        if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == std::numeric_limits<int64_t>::min()) return std::nullopt;
        value = -value;
    }
    return value;
}

QString validateRangeInput(const QString& text)
{
    QList<uint> kept;
    for (uint c : text.toUcs4())
        if (QChar::isNumber(char32_t(c))) kept << c;
    bool asciiDigits = !kept.isEmpty();
    for (uint c : kept) asciiDigits = asciiDigits && c >= '0' && c <= '9';
    if (asciiDigits) {
        const QString digits = QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
        if (const auto value = readInteger(digits); value && *value > 99) return QString::number(*value % 100);
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), std::min<qsizetype>(kept.size(), 2));
}

bool isValidRange(const QString& from, const QString& to)
{
    const auto lo = readInteger(from);
    const auto hi = readInteger(to);
    if (!lo || !hi) return false;
    return *lo >= 0 && *lo < 100 && *hi >= 0 && *hi < 100 && *hi >= *lo;
}

QStringList rangeCodes(const QString& letter, const QString& from, const QString& to)
{
    const auto lo = readInteger(from);
    const auto hi = readInteger(to);
    QStringList out;
    if (!lo || !hi || *hi < *lo) return out;
    for (int n = 0; n < 100; ++n)
        if (n >= *lo && n <= *hi) out << letter + twoDigits(n);
    return out;
}

QString summaryText(int64_t selectedCount)
{
    return QString::number(selectedCount) + QStringLiteral(" ECO code") +
           (selectedCount == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" selected");
}

}  // namespace ECORules

void ECOSelection::insert(const QStringList& codes)
{
    for (const QString& c : codes)
        if (!set_.contains(c)) {
            set_.insert(c);
            order_ << c;
        }
}

void ECOSelection::remove(const QStringList& codes)
{
    bool any = false;
    for (const QString& c : codes) any = set_.remove(c) || any;
    if (any) order_.removeIf([this](const QString& c) { return !set_.contains(c); });
}

void ECOSelection::toggle(const QString& code)
{
    if (contains(code))
        remove({code});
    else
        insert({code});
}

void ECOSelection::clear()
{
    set_.clear();
    order_.clear();
}

int64_t ECOSelection::countOf(const QStringList& codes) const
{
    int64_t n = 0;
    for (const QString& c : codes) n += set_.contains(c) ? 1 : 0;
    return n;
}

bool ECOSelection::hasCodesInRange(const QString& letter, const QString& from, const QString& to) const
{
    return countOf(ECORules::rangeCodes(letter, from, to)) > 0;
}

QStringList ECOSelection::applyList(const QString& manualText) const
{
    QStringList out = order_;
    out << ECORules::manualEntryCodes(manualText);
    return out;
}

}  // namespace velmora
