#include "chess/AnyCodable.h"

#include <limits>

namespace velmora {

namespace {

std::any plainFromJSON(const JSON& j) {
    switch (j.type()) {
        case JSON::value_t::boolean: return j.get<bool>();
        case JSON::value_t::number_integer: return j.get<int64_t>();
        case JSON::value_t::number_unsigned: {
            uint64_t u = j.get<uint64_t>();
            if (u <= uint64_t(std::numeric_limits<int64_t>::max())) return int64_t(u);
            return double(u);  // beyond Int64: read as floating point
        }
        case JSON::value_t::number_float: return j.get<double>();
        case JSON::value_t::string: return j.get<std::string>();
        case JSON::value_t::array: {
            AnyCodable::List list;
            list.reserve(j.size());
            for (const auto& e : j) list.push_back(plainFromJSON(e));
            return list;
        }
        case JSON::value_t::object: {
            AnyCodable::Dictionary dict;
            for (auto it = j.begin(); it != j.end(); ++it) dict[it.key()] = plainFromJSON(it.value());
            return dict;
        }
        default: return NullMarker{};
    }
}

JSON plainToJSON(const std::any& v) {
    if (auto* b = std::any_cast<bool>(&v)) return *b;
    if (auto* i = std::any_cast<int64_t>(&v)) return *i;
    if (auto* d = std::any_cast<double>(&v)) return *d;
    if (auto* s = std::any_cast<std::string>(&v)) return *s;
    if (auto* l = std::any_cast<AnyCodable::List>(&v)) {
        JSON a = JSON::array();
        for (const auto& e : *l) a.push_back(plainToJSON(e));
        return a;
    }
    if (auto* m = std::any_cast<AnyCodable::Dictionary>(&v)) {
        JSON o = JSON::object();
        for (const auto& [k, e] : *m) o[k] = plainToJSON(e);
        return o;
    }
    return nullptr;
}

}  // namespace

JSON AnyCodable::toJSON() const { return plainToJSON(value_); }

AnyCodable AnyCodable::fromJSON(const JSON& j) {
    AnyCodable a;
    a.value_ = plainFromJSON(j);
    return a;
}

bool operator==(const AnyCodable& a, const AnyCodable& b) {
    const std::any &x = a.value_, &y = b.value_;
    if (auto* p = std::any_cast<bool>(&x)) {
        auto* q = std::any_cast<bool>(&y);
        return q && *p == *q;
    }
    if (auto* p = std::any_cast<int64_t>(&x)) {
        auto* q = std::any_cast<int64_t>(&y);
        return q && *p == *q;
    }
    if (auto* p = std::any_cast<double>(&x)) {
        auto* q = std::any_cast<double>(&y);
        return q && *p == *q;
    }
    if (auto* p = std::any_cast<std::string>(&x)) {
        auto* q = std::any_cast<std::string>(&y);
        return q && *p == *q;
    }
    return false;
}

void to_json(JSON& j, const AnyCodable& v) { j = v.toJSON(); }
void from_json(const JSON& j, AnyCodable& v) { v = AnyCodable::fromJSON(j); }

}  // namespace velmora
