#include "books/IsoDate.h"

#include "chess/PGNDate.h"

namespace velmora::isodate {

std::string format(Instant t) { return encodeInstant(t, DateCoding::iso8601).get<std::string>(); }

namespace {

bool digits(std::string_view s, size_t at, size_t n, int& out) {
    if (at + n > s.size()) return false;
    out = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<Instant> parse(std::string_view s) {
    int y, mo, d, h, mi, sec;
    if (s.size() < 20 || !digits(s, 0, 4, y) || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
        !digits(s, 8, 2, d) || s[10] != 'T' || !digits(s, 11, 2, h) || s[13] != ':' || !digits(s, 14, 2, mi) ||
        s[16] != ':' || !digits(s, 17, 2, sec))
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) || h > 23 || mi > 59 || sec > 59) return std::nullopt;
    int64_t offset = 0;
    if (s.size() == 20 && s[19] == 'Z') {
        offset = 0;
    } else if (s.size() == 25 && (s[19] == '+' || s[19] == '-') && s[22] == ':') {
        int oh, om;
        if (!digits(s, 20, 2, oh) || !digits(s, 23, 2, om) || oh > 23 || om > 59) return std::nullopt;
        offset = (int64_t(oh) * 3600 + om * 60) * (s[19] == '+' ? 1 : -1);
    } else {
        return std::nullopt;
    }
    const Instant day = makeUTCDate(y, mo, d);
    return day + std::chrono::seconds(int64_t(h) * 3600 + mi * 60 + sec - offset);
}

}  // namespace velmora::isodate
