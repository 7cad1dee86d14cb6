#include "platform/ColorHex.h"

#include <QChar>
#include <QList>

namespace velmora {
namespace {

bool isAlphanumeric(char32_t c) {
    const auto cat = QChar::category(c);
    return (cat >= QChar::Mark_NonSpacing && cat <= QChar::Number_Other) ||
           (cat >= QChar::Letter_Uppercase && cat <= QChar::Letter_Other);
}

int hexDigit(char32_t c) {
    if (c >= '0' && c <= '9') return int(c - '0');
    if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
    return -1;
}

} // namespace

Color colorFromHex(const QString& hex) {
    auto chars = hex.toUcs4();
    while (!chars.isEmpty() && !isAlphanumeric(chars.front())) chars.removeFirst();
    while (!chars.isEmpty() && !isAlphanumeric(chars.back())) chars.removeLast();

    std::uint64_t v = 0;
    qsizetype i = 0;
    if (chars.size() >= 2 && chars[0] == '0' && (chars[1] == 'x' || chars[1] == 'X')) i = 2;
    for (; i < chars.size(); ++i) {
        const int d = hexDigit(chars[i]);
        if (d < 0) break;
        v = (v << 4) | std::uint64_t(d);
    }
    auto byte = [](std::uint64_t x) { return static_cast<std::uint8_t>(x & 0xFF); };
    switch (chars.size()) {
    case 3: return Color::rgba(byte((v >> 8) * 17), byte(((v >> 4) & 15) * 17), byte((v & 15) * 17), 255);
    case 6: return Color::rgba(byte(v >> 16), byte(v >> 8), byte(v), 255);
    case 8: return Color::rgba(byte(v >> 16), byte(v >> 8), byte(v), byte(v >> 24));
    default: return Color::rgba(1, 1, 0, 1);
    }
}

} // namespace velmora
