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
    // Over a size limit: the movetext is dropped and nothing more is kept, so memory stays flat.
    bool overLimit = false;
    size_t keptBytes = 0;

    void reset();
    void addSan(std::string token);
    // False (and the game refused) once another token of `bytes` would pass a size limit.
    bool roomForToken(size_t bytes);
    void refuse(std::string reason);
    // Sets skipReason when the "FEN" tag reads as a position that cannot be played from.
    void checkStartPosition();
};

// Collects one game per readGame() call into a PartialGame. Copies share the builder. Tag
// values arrive unescaped from the parser and are kept as they are. A game over the size limits
// of PartialGame, or whose FEN tag is a position without exactly one king a side or with the side
// not to move in check, comes back with a skipReason.
struct VelmoraGameVisitor {
    using Result = PartialGame;

    explicit VelmoraGameVisitor(bool skipComments = false, bool skipNAGs = false);

    bool skipComments;
    bool skipNAGs;
    std::shared_ptr<GameBuilder> builder;

    void beginGame() { builder->reset(); }
    void beginHeaders() {}
    void header(ByteSlice key, ByteSlice value);
    void endHeaders() { builder->checkStartPosition(); }
    void sanToken(ByteSlice token);
    void nagToken(ByteSlice token);
    void commentToken(ByteSlice text);
    void beginVariation();
    void endVariation();
    void outcomeToken(ByteSlice text);
    // The game is handed over, not copied: the builder starts afresh at the next game.
    Result endGame() { return std::move(builder->partial); }
};

static_assert(PGNVisitor<VelmoraGameVisitor>);

} // namespace velmora
