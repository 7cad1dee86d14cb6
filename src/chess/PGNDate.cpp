#include "chess/PGNDate.h"

#include <cstdio>
#include <limits>
#include <vector>

namespace velmora {

namespace {

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    int64_t y;
    int m, d;
};

Civil civilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    return {y + (m <= 2), m, d};
}

int64_t utcDay(Instant t) {
    using namespace std::chrono;
    return floorDiv(duration_cast<microseconds>(t.time_since_epoch()).count(), int64_t(86400) * 1000000);
}

// Optional sign, then one or more ASCII digits, nothing else.
std::optional<int64_t> readInteger(std::string_view s) {
    size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    if (i == s.size()) return std::nullopt;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        if (v > (std::numeric_limits<int64_t>::max() - 9) / 10) return std::nullopt;
        v = v * 10 + (s[i] - '0');
    }
    return neg ? -v : v;
}

std::vector<std::string_view> split(std::string_view s, char sep, bool keepEmpty) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == sep) {
            if (keepEmpty || i > start) parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

// Length in bytes of a white-space or line-break character at the front of `s`, or 0.
size_t spaceAtFront(std::string_view s) {
    if (s.empty()) return 0;
    unsigned char c = static_cast<unsigned char>(s[0]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    auto is = [&](std::string_view seq) { return s.substr(0, seq.size()) == seq ? seq.size() : size_t(0); };
    for (std::string_view seq : {"\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",
                                 "\xE2\x81\x9F", "\xE3\x80\x80"})
        if (size_t n = is(seq)) return n;
    if (s.size() >= 3 && c == 0xE2 && static_cast<unsigned char>(s[1]) == 0x80 && static_cast<unsigned char>(s[2]) >= 0x80 &&
        static_cast<unsigned char>(s[2]) <= 0x8A)
        return 3;  // U+2000..U+200A
    return 0;
}

size_t spaceAtBack(std::string_view s) {
    for (size_t n = 1; n <= 3 && n <= s.size(); ++n)
        if (spaceAtFront(s.substr(s.size() - n)) == n) return n;
    return 0;
}

std::string_view trim(std::string_view s) {
    while (size_t n = spaceAtFront(s)) s.remove_prefix(n);
    while (size_t n = spaceAtBack(s)) s.remove_suffix(n);
    return s;
}

std::optional<Instant> make(int64_t y, int64_t m, int64_t d) {
    // Beyond any calendar a game date can name.
    // Bounded so that the instant, in microseconds, always fits in 64 bits.
    if (y < -100000 || y > 100000 || m < -120000 || m > 120000 || d < -4000000 || d > 4000000) return std::nullopt;
    if (y >= 0 && y <= 99) y += y < 70 ? 2000 : 1900;
    return makeUTCDate(y, m, d);
}

}  // namespace

Instant makeUTCDate(int64_t year, int64_t month, int64_t day) {
    // Months outside 1...12 and days outside the month carry over, as a calendar does.
    int64_t m0 = month - 1;
    year += floorDiv(m0, 12);
    m0 -= floorDiv(m0, 12) * 12;
    int64_t days = daysFromCivil(year, m0 + 1, 1) + (day - 1);
    int64_t micros = 0;
    if (__builtin_mul_overflow(days, int64_t(86400) * 1000000, &micros))
        micros = days < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return Instant(std::chrono::microseconds(micros));
}

std::optional<Instant> parsePGNDate(std::string_view text) {
    std::string_view s = trim(text);
    if (s.empty()) return std::nullopt;
    if (s == "????.??.??" || s == "?\?\?\?-?\?-?\?" || s == "?\?\?\?/?\?/?\?") return std::nullopt;
    if (s.find('.') != std::string_view::npos) {
        auto parts = split(s, '.', true);
        if (auto year = readInteger(parts[0])) {
            auto piece = [&](size_t i) -> int64_t {
                if (i >= parts.size() || parts[i].find('?') != std::string_view::npos) return 1;
                return readInteger(parts[i]).value_or(1);
            };
            return make(*year, piece(1), piece(2));
        }
    }
    if (s.find('/') != std::string_view::npos) {
        auto parts = split(s, '/', false);
        if (parts.size() == 3) {
            auto m = readInteger(parts[0]), d = readInteger(parts[1]), y = readInteger(parts[2]);
            if (m && d && y) return make(*y, *m, *d);
        }
    }
    if (s.find('-') != std::string_view::npos) {
        auto parts = split(s, '-', false);
        if (parts.size() == 3) {
            auto a = readInteger(parts[0]), b = readInteger(parts[1]), c = readInteger(parts[2]);
            if (a && b && c) {
                if (parts[0].size() == 4) return make(*a, *b, *c);
                return make(*c, *a, *b);
            }
        }
    }
    if (s.size() == 4)
        if (auto y = readInteger(s)) return make(*y, 1, 1);
    return std::nullopt;
}

std::string pgnDate(Instant t) {
    Civil c = civilFromDays(utcDay(t));
    char buf[48];
    if (c.y >= 0)
        std::snprintf(buf, sizeof buf, "%04lld.%02d.%02d", static_cast<long long>(c.y), c.m, c.d);
    else
        std::snprintf(buf, sizeof buf, "-%04lld.%02d.%02d", static_cast<long long>(-c.y), c.m, c.d);
    return buf;
}

std::string pgnDisplayDate(Instant t) {
    Civil c = civilFromDays(utcDay(t));
    long long yy = static_cast<long long>(c.y % 100);
    if (yy < 0) yy += 100;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d/%d/%02lld", c.m, c.d, yy);
    return buf;
}

bool isWithinPGNDateRange(Instant date, std::optional<Instant> startDate, std::optional<Instant> endDate) {
    const int64_t day = utcDay(date);
    if (startDate && day < utcDay(*startDate)) return false;
    if (endDate && day > utcDay(*endDate)) return false;
    return true;
}

}  // namespace velmora
