#pragma once

#include "pgn/PGNVisitor.h"
#include "pgn/PartialGame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace velmora {

// True when every character (grapheme cluster) of `text` is numeric; the
// empty text counts as numeric. Move numbers such as "12" are.
bool isAllNumeric(std::string_view text);

class GameBuilder {
public:
    PartialGame partial;
    int64_t variationDepth = 0;

    void reset();
    void addSan(std::string token);
};

// Collects one game per readGame() call into a PartialGame. Copies share the builder.
struct VelmoraGameVisitor {
    using Result = PartialGame;

    explicit VelmoraGameVisitor(bool skipComments = false, bool skipNAGs = false);

    bool skipComments;
    bool skipNAGs;
    std::shared_ptr<GameBuilder> builder;

    void beginGame() { builder->reset(); }
    void beginHeaders() {}
    void header(ByteSlice key, ByteSlice value);
    void endHeaders() {}
    void sanToken(ByteSlice token);
    void nagToken(ByteSlice token);
    void commentToken(ByteSlice text);
    void beginVariation();
    void endVariation();
    void outcomeToken(ByteSlice text);
    Result endGame() { return builder->partial; }
};

static_assert(PGNVisitor<VelmoraGameVisitor>);

} // namespace velmora
