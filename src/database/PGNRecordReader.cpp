#include "database/PGNRecordReader.h"

#include "database/BackgroundJob.h"
#include "database/PGNImportService.h"
#include "pgn/VelmoraGameVisitor.h"
#include "platform/Log.h"

namespace velmora {

bool dropsMovetext(const PartialGame& game)
{
    return game.skipReason && game.movetextTokens.empty() && game.sanMoves.empty();
}

PGNRecords readPGNRecords(std::shared_ptr<ByteSource> source, const PGNRecordOptions& options,
                          FileLoadActivity* activity, const std::stop_token& stop)
{
    struct Read {
        std::optional<ChessGame> record;
        int64_t fingerprint = 0;
        std::optional<PGNGameSpan> dropped;
        std::string reason;
    };
    PGNScanOptions scan;
    scan.allowNestedComments = options.allowNestedComments;
    scan.bufferCapacity = options.bufferCapacity;
    const bool skipNAGs = options.skipNAGs;
    auto convert = [&options](PartialGame&& game, const PGNGameSpan& span) {
        Read out;
        if (options.headerDefaults) {
            game.headers.try_emplace("White", "?");
            game.headers.try_emplace("Black", "?");
            game.headers.try_emplace("Result", "*");
        }
        const bool dropped = dropsMovetext(game);
        if (dropped && !options.keepDropped) {
            const auto name = [&](const char* tag) {
                const auto it = game.headers.find(tag);
                return it == game.headers.end() ? std::string() : it->second;
            };
            VLOG_INFO(Log::Category::Database, "[DB] Skipped the game " + name("White") + " - " + name("Black") +
                                                   " at byte " + std::to_string(span.offset) + ": " + *game.skipReason);
            return out;
        }
        out.record = PGNImportService::makeChessGame(game, options.cleanArtifacts);
        if (out.record && options.fingerprints) out.fingerprint = Fingerprinter::fingerprint(*out.record, *options.fingerprints);
        if (out.record && dropped) {
            out.dropped = span;
            out.reason = *game.skipReason;
        }
        return out;
    };
    PGNRecords records;
    int64_t read = 0;
    auto keep = [&](std::vector<Read>& run) {
        for (auto& r : run) {
            if (stop.stop_requested()) return false;
            if (options.progressEvery > 0 && ++read % options.progressEvery == 0) markProgress(activity);
            if (!r.record) continue;
            if (r.dropped) records.dropped.push_back({records.games.size(), *r.dropped, std::move(r.reason)});
            if (options.fingerprints) records.fingerprints.push_back(r.fingerprint);
            records.games.push_back(std::move(*r.record));
        }
        return !stop.stop_requested();
    };
    scanPGNGames<VelmoraGameVisitor>(
        std::move(source), scan, [skipNAGs] { return VelmoraGameVisitor(false, skipNAGs); }, convert, keep, stop);
    throwIfCancelled(stop);
    return records;
}

}  // namespace velmora
