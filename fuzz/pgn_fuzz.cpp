// Feeds arbitrary bytes to the streaming PGN reader (both modes, small and
// normal rings, nested comments on and off) and to mainline replay.
#include "pgn/PGNParser.h"
#include "pgn/PGNPlayback.h"
#include "pgn/StatsVisitor.h"
#include "pgn/VelmoraGameVisitor.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const int64_t capacity = (flags & 1) ? 3 + (flags >> 4) : 4096;
    const auto mode = (flags & 2) ? PGNParser::Mode::strict : PGNParser::Mode::permissive;
    const bool nested = flags & 4;
    try {
        PGNParser parser = PGNParser::fromMemory(text, capacity, mode, nested);
        VelmoraGameVisitor visitor;
        int64_t last = -1;
        for (int games = 0; games < 10000; ++games) {
            auto g = parser.readGame(visitor);
            if (!g) break;
            // Every game must move the reader forward.
            if (parser.currentOffset() <= last) __builtin_trap();
            // A game is bounded whatever the input.
            if (g->mainlineMoves.size() > PartialGame::kMaxPlies || g->movetextTokens.size() > PartialGame::kMaxTokens)
                __builtin_trap();
            last = parser.currentOffset();
        }
    } catch (const PGNParseError&) {
    }
    if (flags & 8) {
        const auto moves = PGNPlayback::moves(text);
        // Replay never takes a king, and a refused game gives no moves.
        for (const auto& m : moves)
            if (m.capturedPiece == PieceType::king) __builtin_trap();
        if (PGNPlayback::refusalReason(text) && !moves.empty()) __builtin_trap();
    }
    return 0;
}
