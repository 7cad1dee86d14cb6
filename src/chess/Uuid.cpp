#include "chess/Uuid.h"

#include <random>

namespace velmora {

namespace {
uint64_t splitmix(uint64_t& s) {
    uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

Uuid Uuid::random() {
    // Moves are created by the thousand; a per-thread generator seeded once keeps that cheap.
    thread_local uint64_t state = [] {
        std::random_device rd;
        return (uint64_t(rd()) << 32) ^ rd();
    }();
    Uuid u;
    uint64_t a = splitmix(state), b = splitmix(state);
    for (int i = 0; i < 8; ++i) {
        u.bytes[i] = uint8_t(a >> (8 * i));
        u.bytes[8 + i] = uint8_t(b >> (8 * i));
    }
    u.bytes[6] = uint8_t((u.bytes[6] & 0x0F) | 0x40);
    u.bytes[8] = uint8_t((u.bytes[8] & 0x3F) | 0x80);
    return u;
}

std::optional<Uuid> Uuid::fromString(std::string_view t) {
    if (t.size() != 36) return std::nullopt;
    Uuid u;
    int bi = 0;
    for (size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (t[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        int h = hexValue(t[i]), l = hexValue(t[i + 1]);
        if (h < 0 || l < 0) return std::nullopt;
        u.bytes[size_t(bi++)] = uint8_t(h * 16 + l);
        i += 2;
    }
    return u;
}

std::string Uuid::uuidString() const {
    static const char* hex = "0123456789ABCDEF";
    std::string s;
    s.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
        s.push_back(hex[bytes[size_t(i)] >> 4]);
        s.push_back(hex[bytes[size_t(i)] & 15]);
    }
    return s;
}

}  // namespace velmora

size_t std::hash<velmora::Uuid>::operator()(const velmora::Uuid& u) const noexcept {
    uint64_t a = 0, b = 0;
    for (int i = 0; i < 8; ++i) {
        a |= uint64_t(u.bytes[size_t(i)]) << (8 * i);
        b |= uint64_t(u.bytes[size_t(8 + i)]) << (8 * i);
    }
    return size_t(a ^ (b * 0x9E3779B97F4A7C15ULL));
}
