#include "platform/JSONFileWriter.h"

#include <QFileInfo>
#include "platform/AtomicFile.h"

#include <charconv>
#include <ctime>

namespace velmora {

std::string formatISO8601(std::chrono::system_clock::time_point date) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(date).time_since_epoch().count();
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

namespace {
bool readDigits(std::string_view text, size_t pos, size_t count, int& out) {
    if (pos + count > text.size()) return false;
    for (size_t i = pos; i < pos + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    std::from_chars(text.data() + pos, text.data() + pos + count, out);
    return true;
}
} // namespace

std::optional<std::chrono::system_clock::time_point> parseISO8601(std::string_view text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (text.size() < 20 || !readDigits(text, 0, 4, year) || text[4] != '-' || !readDigits(text, 5, 2, month) ||
        text[7] != '-' || !readDigits(text, 8, 2, day) || text[10] != 'T' || !readDigits(text, 11, 2, hour) ||
        text[13] != ':' || !readDigits(text, 14, 2, minute) || text[16] != ':' || !readDigits(text, 17, 2, second))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    long offsetSeconds = 0;
    std::string_view zone = text.substr(19);
    if (zone == "Z") {
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        int oh = 0, om = 0;
        if (!readDigits(zone, 1, 2, oh) || !readDigits(zone, 4, 2, om) || oh > 23 || om > 59) return std::nullopt;
        offsetSeconds = (oh * 3600L + om * 60L) * (zone[0] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    const std::time_t t = timegm(&tm);
    return std::chrono::system_clock::time_point(std::chrono::seconds(static_cast<long long>(t) - offsetSeconds));
}

std::string encodeJSONText(const nlohmann::json& value) {
    // nlohmann::json keeps object members in key order; only the "/" escape is ours. A "/" can only
    // occur inside strings, so escaping every one in the output is exact.
    const std::string plain = value.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
    std::string out;
    out.reserve(plain.size() + plain.size() / 16);
    for (char c : plain) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}

void writeJSON(const nlohmann::json& value, const QString& targetPath) {
    std::string text;
    try {
        text = encodeJSONText(value);
    } catch (const nlohmann::json::exception& e) {
        throw FileWriteError(std::string("The data could not be encoded as JSON: ") + e.what());
    }
    QString error;
    if (!writeFileAtomically(targetPath, QByteArray(text.data(), static_cast<qsizetype>(text.size())), &error))
        throw FileWriteError("Could not write \"" + QFileInfo(targetPath).fileName().toStdString() + "\": " +
                             error.toStdString());
}

} // namespace velmora
