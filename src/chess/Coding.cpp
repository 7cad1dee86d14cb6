#include "chess/Coding.h"

#include <cmath>
#include <cstdio>

#include "chess/PGNDate.h"

namespace velmora {

namespace {

// Reads "yyyy-MM-ddTHH:mm:ssZ" (optionally with fractional seconds or a +hh:mm offset).
std::optional<int64_t> parseISO8601(const std::string& s) {
    int y, mo, d, h, mi, sec;
    int n = 0;
    if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &sec, &n) != 6 || n != 19)
        return std::nullopt;
    size_t i = 19;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    }
    int64_t offset = 0;
    if (i < s.size() && s[i] == 'Z') {
        ++i;
    } else if (i + 6 == s.size() && (s[i] == '+' || s[i] == '-') && s[i + 3] == ':') {
        int oh = 0, om = 0;
        if (std::sscanf(s.c_str() + i + 1, "%2d:%2d", &oh, &om) != 2) return std::nullopt;
        offset = (oh * 3600 + om * 60) * (s[i] == '+' ? 1 : -1);
        i += 6;
    } else {
        return std::nullopt;
    }
    if (i != s.size() || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60) return std::nullopt;
    int64_t days = std::chrono::duration_cast<std::chrono::seconds>(makeUTCDate(y, mo, d).time_since_epoch()).count();
    return days + h * 3600 + mi * 60 + sec - offset;
}

}  // namespace

JSON encodeInstant(Instant t, DateCoding coding) {
    using namespace std::chrono;
    if (coding == DateCoding::iso8601) {
        int64_t secs = duration_cast<seconds>(t.time_since_epoch()).count();
        if (t < Instant(seconds(secs))) --secs;  // floor towards the past
        int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
        int64_t rem = secs - days * 86400;
        std::string day = pgnDate(Instant(seconds(days * 86400)));  // yyyy.MM.dd
        for (auto& c : day)
            if (c == '.') c = '-';
        char buf[32];
        std::snprintf(buf, sizeof buf, "T%02d:%02d:%02dZ", int(rem / 3600), int(rem / 60 % 60), int(rem % 60));
        return day + buf;
    }
    double s = duration<double>(t.time_since_epoch()).count() - double(kReferenceDateUnixSeconds);
    return s;
}

Instant decodeInstant(const JSON& j, DateCoding coding) {
    using namespace std::chrono;
    if (coding == DateCoding::iso8601) {
        if (!j.is_string())
            throw DecodingError(DecodingError::Kind::typeMismatch, "Expected to decode String but found another value.");
        auto secs = parseISO8601(j.get<std::string>());
        if (!secs) throw DecodingError(DecodingError::Kind::dataCorrupted, "Expected date string to be ISO8601-formatted.");
        return Instant(duration_cast<Instant::duration>(seconds(*secs)));
    }
    if (!j.is_number())
        throw DecodingError(DecodingError::Kind::typeMismatch, "Expected to decode Double but found another value.");
    double s = j.get<double>() + double(kReferenceDateUnixSeconds);
    if (!std::isfinite(s) || std::fabs(s) > 9.0e9 * 1000)  // beyond what the clock can hold
        throw DecodingError(DecodingError::Kind::dataCorrupted, "Date out of range.");
    return Instant(std::chrono::round<Instant::duration>(duration<double>(s)));
}

}  // namespace velmora
