#pragma once
// Reading stored JSON records: typed member access that fails with DecodingError, and lists read
// element by element so that one bad element does not cost the others.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

#include "chess/Coding.h"

namespace velmora::json_read {

const JSON& member(const JSON& j, const char* key);  // throws keyNotFound / typeMismatch (not an object)
QString string(const JSON& j, const char* key);
std::optional<QString> optionalString(const JSON& j, const char* key);  // absent or null: none
bool boolean(const JSON& j, const char* key);
std::int64_t integer(const JSON& j, const char* key);
std::optional<std::int64_t> optionalInteger(const JSON& j, const char* key);
double number(const JSON& j, const char* key);
std::optional<double> optionalNumber(const JSON& j, const char* key);
QStringList stringList(const JSON& j, const char* key);
// Case names of an enumeration, in order; anything else is dataCorrupted.
template <typename E, std::size_t N>
E enumeration(const JSON& j, const char* key, const char* const (&names)[N]) {
    const QString raw = string(j, key);
    for (std::size_t i = 0; i < N; ++i)
        if (raw == QLatin1String(names[i])) return static_cast<E>(i);
    throw DecodingError(DecodingError::Kind::dataCorrupted, std::string("unknown value for ") + key);
}

// Parses data as JSON; none when it is not JSON.
std::optional<JSON> parse(const QByteArray& data);
QByteArray serialize(const JSON& j);

template <typename T>
struct DecodedList {
    std::vector<T> items;
    int dropped = 0;          // elements that did not decode
    QStringList errors;       // their errors, in element order
};

// Each element of a JSON array through `decodeOne` (which throws DecodingError on a bad one).
// None when the value is not an array at all.
template <typename T, typename Decode>
std::optional<DecodedList<T>> decodeList(const JSON& array, Decode&& decodeOne) {
    if (!array.is_array()) return std::nullopt;
    DecodedList<T> out;
    out.items.reserve(array.size());
    for (const JSON& element : array) {
        try {
            out.items.push_back(decodeOne(element));
        } catch (const DecodingError& e) {
            ++out.dropped;
            out.errors.push_back(QString::fromStdString(e.debugDescription));
        } catch (const std::exception& e) {
            ++out.dropped;
            out.errors.push_back(QString::fromUtf8(e.what()));
        }
    }
    return out;
}

}  // namespace velmora::json_read
