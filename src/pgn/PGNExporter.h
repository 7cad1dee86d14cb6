#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chess/ChessGame.h"

namespace velmora {

// Writes game records as PGN. The stored PGN text is the durable form of a game: its core tags
// are kept in step with the record, its mainline is only ever extended, and a text is built from
// the record's fields alone only when nothing is stored.
class PGNExporter {
public:
    static std::string exportGame(const ChessGame& game, bool preserveAnalysisTaggedVariations);
    static std::string exportGames(const std::vector<ChessGame>& games, bool preserveAnalysisTaggedVariations);
    static ChessGame withSyncedCoreHeaders(const ChessGame& game);
    static std::string exportGameWithNewMoves(const ChessGame& baseGame, const std::vector<std::string>& newMoveSANs);

    // Exposed for the database writers and for tests.
    static std::string syncCoreHeaders(std::string_view text, const ChessGame& game);
    static std::string escapeTagValue(std::string_view value);

private:
    struct HeaderAndMovetext {
        std::string header;
        std::string movetext;
    };
    static HeaderAndMovetext splitHeaderAndMovetext(std::string_view text);
    static std::string freshText(const ChessGame& game, const std::vector<std::string>& sans);
    static std::string formattedMovetextSegment(const std::vector<std::string>& newSANs,
                                                const std::vector<std::string>& existingMoves, std::string_view pgn);
};

}  // namespace velmora
