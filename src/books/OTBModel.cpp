#include "books/OTBModel.h"

#include <algorithm>
#include <thread>

#include "books/JsonFields.h"
#include "books/JsonTextWriter.h"

namespace velmora {

std::optional<OTBWDLModel> OTBWDLModel::make(int64_t whiteWins, int64_t draws, int64_t blackWins) {
    if (whiteWins < 0 || draws < 0 || blackWins < 0) return std::nullopt;
    if (whiteWins + draws + blackWins <= 0) return std::nullopt;
    return OTBWDLModel{whiteWins, draws, blackWins};
}

std::array<double, 3> OTBWDLModel::percentages() const {
    const double t = double(total());
    return {double(whiteWins) * 100 / t, double(draws) * 100 / t, double(blackWins) * 100 / t};
}

void OTBFileModel::removeBookmark(const Uuid& id) {
    if (bookmarks) std::erase_if(*bookmarks, [&](const OTBBookmark& b) { return b.id == id; });
    if (defaultOpeningBookmark && *defaultOpeningBookmark == id.uuidString()) defaultOpeningBookmark = "start";
}

namespace otbjson {

void writeMove(JsonTextWriter& w, const OTBMoveModel& m) {
    w.beginObject();
    w.member("uci", m.uci);
    w.member("san", m.san);
    w.member("wins", m.wins);
    w.member("draws", m.draws);
    w.member("losses", m.losses);
    w.optionalMember("plays", m.plays);
    w.optionalMember("averageElo", m.averageElo);
    w.optionalMember("firstYear", m.firstYear);
    w.optionalMember("lastYear", m.lastYear);
    w.optionalMember("evalCp", m.evalCp);
    w.optionalMember("evalNodes", m.evalNodes);
    if (m.analysisWDL) {
        w.key("analysisWDL");
        w.beginObject();
        w.member("whiteWins", m.analysisWDL->whiteWins);
        w.member("draws", m.analysisWDL->draws);
        w.member("blackWins", m.analysisWDL->blackWins);
        w.endObject();
    }
    w.optionalMember("bookGames", m.bookGames);
    w.optionalMember("bookWins", m.bookWins);
    w.optionalMember("bookDraws", m.bookDraws);
    w.optionalMember("bookLosses", m.bookLosses);
    w.optionalMember("bookAvgRating", m.bookAvgRating);
    w.optionalMember("bookYear", m.bookYear);
    w.endObject();
}

void writeNode(JsonTextWriter& w, const OTBNodeModel& n) {
    w.beginObject();
    w.member("fen", n.fen);
    w.key("moves");
    w.beginArray();
    for (const OTBMoveModel& m : n.moves) writeMove(w, m);
    w.endArray();
    w.optionalMember("comment", n.comment);
    w.optionalMember("analysisCp", n.analysisCp);
    w.optionalMember("analysisEngine", n.analysisEngine);
    w.optionalMember("analysisNodes", n.analysisNodes);
    w.optionalMember("backsolvedCp", n.backsolvedCp);
    w.optionalMember("backsolvedFromFen", n.backsolvedFromFen);
    w.endObject();
}

void writeNodes(JsonTextWriter& w, const std::vector<OTBNodeModel>& nodes) {
    constexpr size_t kChunk = 4096;
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 16);
    if (nodes.size() < 2 * kChunk || threads == 1) {
        for (const OTBNodeModel& n : nodes) writeNode(w, n);
        return;
    }
    // Chunks of nodes are encoded side by side, a window at a time, and appended in order; a
    // window is written while the next one is encoded.
    const size_t chunks = (nodes.size() + kChunk - 1) / kChunk;
    std::vector<std::string> encoded[2] = {std::vector<std::string>(threads), std::vector<std::string>(threads)};
    auto launch = [&](size_t first, std::vector<std::string>* into) {
        std::vector<std::thread> pool;
        for (size_t k = 0; k < threads && first + k < chunks; ++k)
            pool.emplace_back([&, into, first, k] {
                std::string& text = (*into)[k];
                text.clear();
                JsonTextWriter part = JsonTextWriter::insideArray([&](std::string_view bytes) { text.append(bytes); },
                                                                  w.isIndented(), w.depth());
                const size_t begin = (first + k) * kChunk, end = std::min(nodes.size(), begin + kChunk);
                for (size_t i = begin; i < end; ++i) writeNode(part, nodes[i]);
                part.flushPending();
            });
        return pool;
    };
    std::vector<std::thread> running = launch(0, &encoded[0]);
    for (size_t first = 0, slot = 0; first < chunks; first += threads, slot ^= 1) {
        for (auto& t : running) t.join();
        const size_t window = std::min(threads, chunks - first);
        running = first + threads < chunks ? launch(first + threads, &encoded[slot ^ 1]) : std::vector<std::thread>{};
        try {
            for (size_t k = 0; k < window; ++k) w.appendElements(encoded[slot][k]);
        } catch (...) {
            // A failed write ends the file; the window being encoded is waited for first.
            for (auto& t : running) t.join();
            throw;
        }
    }
}

void writeBookmark(JsonTextWriter& w, const OTBBookmark& b) {
    w.beginObject();
    w.member("id", b.id.uuidString());
    w.member("name", b.name);
    w.member("fen", b.fen);
    w.optionalMember("startFEN", b.startFEN);
    if (b.moves) {
        w.key("moves");
        w.beginArray();
        for (const ChessMove& m : *b.moves) w.value(m.toJSON(DateCoding::iso8601));
        w.endArray();
    }
    w.endObject();
}

OTBBookmark readBookmark(const JSON& j) {
    using namespace jsonfields;
    requireObject(j, "a bookmark");
    OTBBookmark b;
    const auto id = Uuid::fromString(requireString(j, "id"));
    if (!id) throw DecodingError(DecodingError::Kind::dataCorrupted, "Attempted to decode UUID from invalid UUID string.");
    b.id = *id;
    b.name = requireString(j, "name");
    b.fen = requireString(j, "fen");
    b.startFEN = optionalString(j, "startFEN");
    if (const JSON* moves = optional(j, "moves")) {
        if (!moves->is_array()) typeMismatch("moves", "Array");
        std::vector<ChessMove> list;
        for (const JSON& m : *moves) list.push_back(ChessMove::fromJSON(m, DateCoding::iso8601));
        b.moves = std::move(list);
    }
    return b;
}

}  // namespace otbjson

}  // namespace velmora
