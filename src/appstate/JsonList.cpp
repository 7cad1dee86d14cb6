#include "appstate/JsonList.h"

namespace velmora::json_read {
namespace {
[[noreturn]] void mismatch(const char* key, const char* expected) {
    throw DecodingError(DecodingError::Kind::typeMismatch, std::string("expected ") + expected + " for " + key);
}
}  // namespace

const JSON& member(const JSON& j, const char* key) {
    if (!j.is_object()) throw DecodingError(DecodingError::Kind::typeMismatch, "expected an object");
    auto it = j.find(key);
    if (it == j.end()) throw DecodingError(DecodingError::Kind::keyNotFound, std::string("missing ") + key);
    if (it->is_null()) throw DecodingError(DecodingError::Kind::valueNotFound, std::string("null ") + key);
    return *it;
}

QString string(const JSON& j, const char* key) {
    const JSON& v = member(j, key);
    if (!v.is_string()) mismatch(key, "a string");
    return QString::fromStdString(v.get<std::string>());
}

std::optional<QString> optionalString(const JSON& j, const char* key) {
    if (!j.is_object()) throw DecodingError(DecodingError::Kind::typeMismatch, "expected an object");
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) mismatch(key, "a string");
    return QString::fromStdString(it->get<std::string>());
}

bool boolean(const JSON& j, const char* key) {
    const JSON& v = member(j, key);
    if (!v.is_boolean()) mismatch(key, "a Boolean");
    return v.get<bool>();
}

std::int64_t integer(const JSON& j, const char* key) {
    const JSON& v = member(j, key);
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (d == static_cast<double>(static_cast<std::int64_t>(d))) return static_cast<std::int64_t>(d);
    }
    mismatch(key, "an integer");
}

std::optional<std::int64_t> optionalInteger(const JSON& j, const char* key) {
    if (!j.is_object()) throw DecodingError(DecodingError::Kind::typeMismatch, "expected an object");
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    return integer(j, key);
}

double number(const JSON& j, const char* key) {
    const JSON& v = member(j, key);
    if (!v.is_number()) mismatch(key, "a number");
    return v.get<double>();
}

std::optional<double> optionalNumber(const JSON& j, const char* key) {
    if (!j.is_object()) throw DecodingError(DecodingError::Kind::typeMismatch, "expected an object");
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    return number(j, key);
}

QStringList stringList(const JSON& j, const char* key) {
    const JSON& v = member(j, key);
    if (!v.is_array()) mismatch(key, "an array");
    QStringList out;
    for (const JSON& e : v) {
        if (!e.is_string()) mismatch(key, "an array of strings");
        out.push_back(QString::fromStdString(e.get<std::string>()));
    }
    return out;
}

std::optional<JSON> parse(const QByteArray& data) {
    JSON j = JSON::parse(data.constBegin(), data.constEnd(), nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

QByteArray serialize(const JSON& j) { return QByteArray::fromStdString(j.dump()); }

}  // namespace velmora::json_read
