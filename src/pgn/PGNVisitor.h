#pragma once

#include "pgn/ByteSlice.h"

#include <concepts>

namespace velmora {

// What PGNParser::readGame reports to. Each visitor names its Result type and
// endGame() returns it. Slices are valid only during the call; callbacks must not throw.
template <class V>
concept PGNVisitor = requires(V v, ByteSlice s) {
    typename V::Result;
    v.beginGame();
    v.beginHeaders();
    v.header(s, s);
    v.endHeaders();
    v.sanToken(s);
    v.nagToken(s);
    v.commentToken(s);
    v.beginVariation();
    v.endVariation();
    v.outcomeToken(s);
    { v.endGame() } -> std::convertible_to<typename V::Result>;
};

// Empty callbacks for visitors that only care about a few of them. The parser
// calls through the concrete type, so there is no virtual dispatch.
struct PGNVisitorDefaults {
    void beginGame() {}
    void beginHeaders() {}
    void header(ByteSlice, ByteSlice) {}
    void endHeaders() {}
    void sanToken(ByteSlice) {}
    void nagToken(ByteSlice) {}
    void commentToken(ByteSlice) {}
    void beginVariation() {}
    void endVariation() {}
    void outcomeToken(ByteSlice) {}
};

} // namespace velmora
