#include "books/TreeDocumentReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <iterator>
#include <memory>
#include <system_error>

#include <nlohmann/json.hpp>

#include "books/CancellationError.h"

namespace velmora {

namespace {

using SaxJson = nlohmann::json;

constexpr size_t kChunkSize = 1 << 20;
constexpr int64_t kProgressEvery = 256;

void noteProgress(FileLoadActivity* activity) {
    if (activity) activity->markProgress();
}

// ---- input: the file in 1 MiB chunks, with a cancel check before each ----------------------------

struct ChunkSource {
    int fd = -1;
    std::string_view text;  // in-memory input instead of a file
    std::vector<char> buffer;
    size_t pos = 0;
    size_t len = 0;
    bool textGiven = false;
    const TreeReadHooks* hooks = nullptr;

    void refill() {
        pos = len = 0;
        if (hooks->shouldCancel && hooks->shouldCancel()) throw CancellationError();
        if (textGiven) {
            if (text.empty()) return;
            const size_t n = std::min(kChunkSize, text.size());
            buffer.assign(text.begin(), text.begin() + long(n));
            text.remove_prefix(n);
            len = n;
            noteProgress(hooks->activity);
            return;
        }
        buffer.resize(kChunkSize);
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                throw std::system_error(errno, std::generic_category(), "Cannot read the tree file");
            }
            len = size_t(n);
            break;
        }
        if (len > 0) noteProgress(hooks->activity);
    }
};

// Walks the chunks byte by byte; reaching a chunk's end reads the next one. The end iterator has
// no byte, so telling the two apart is one comparison.
class ChunkIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    ChunkIterator() = default;
    explicit ChunkIterator(ChunkSource* s) : s_(s) { point(); }

    reference operator*() const { return *p_; }
    ChunkIterator& operator++() {
        if (++p_ == end_) {
            s_->refill();
            point();
        }
        return *this;
    }
    friend bool operator==(const ChunkIterator& a, const ChunkIterator& b) { return a.p_ == b.p_; }
    friend bool operator!=(const ChunkIterator& a, const ChunkIterator& b) { return a.p_ != b.p_; }

private:
    void point() {
        if (s_->len == 0) {
            p_ = end_ = nullptr;
            return;
        }
        p_ = s_->buffer.data();
        end_ = p_ + s_->len;
    }

    ChunkSource* s_ = nullptr;
    const char* p_ = nullptr;
    const char* end_ = nullptr;
};

// ---- the handler -----------------------------------------------------------------------------------

enum class Field : uint8_t {
    unknown,
    // node
    fen,
    moves,
    comment,
    analysisCp,
    analysisEngine,
    analysisNodes,
    backsolvedCp,
    backsolvedFromFen,
    // move
    uci,
    san,
    wins,
    draws,
    losses,
    plays,
    averageElo,
    firstYear,
    lastYear,
    evalCp,
    evalNodes,
    analysisWDL,
    bookGames,
    bookWins,
    bookDraws,
    bookLosses,
    bookAvgRating,
    bookYear,
    // analysisWDL
    whiteWins,
    wdlDraws,
    blackWins,
};

Field nodeField(const std::string& k) {
    if (k == "fen") return Field::fen;
    if (k == "moves") return Field::moves;
    if (k == "comment") return Field::comment;
    if (k == "analysisCp") return Field::analysisCp;
    if (k == "analysisEngine") return Field::analysisEngine;
    if (k == "analysisNodes") return Field::analysisNodes;
    if (k == "backsolvedCp") return Field::backsolvedCp;
    if (k == "backsolvedFromFen") return Field::backsolvedFromFen;
    return Field::unknown;
}

Field moveField(const std::string& k) {
    switch (k.size()) {
        case 3:
            if (k == "uci") return Field::uci;
            if (k == "san") return Field::san;
            break;
        case 4:
            if (k == "wins") return Field::wins;
            break;
        case 5:
            if (k == "draws") return Field::draws;
            if (k == "plays") return Field::plays;
            break;
        case 6:
            if (k == "losses") return Field::losses;
            if (k == "evalCp") return Field::evalCp;
            break;
        case 8:
            if (k == "lastYear") return Field::lastYear;
            if (k == "bookWins") return Field::bookWins;
            if (k == "bookYear") return Field::bookYear;
            break;
        case 9:
            if (k == "firstYear") return Field::firstYear;
            if (k == "evalNodes") return Field::evalNodes;
            if (k == "bookGames") return Field::bookGames;
            if (k == "bookDraws") return Field::bookDraws;
            break;
        case 10:
            if (k == "averageElo") return Field::averageElo;
            if (k == "bookLosses") return Field::bookLosses;
            break;
        case 11:
            if (k == "analysisWDL") return Field::analysisWDL;
            break;
        case 13:
            if (k == "bookAvgRating") return Field::bookAvgRating;
            break;
        default: break;
    }
    return Field::unknown;
}

Field wdlField(const std::string& k) {
    if (k == "whiteWins") return Field::whiteWins;
    if (k == "draws") return Field::wdlDraws;
    if (k == "blackWins") return Field::blackWins;
    return Field::unknown;
}

enum class Ctx : uint8_t { start, top, nodesArray, node, movesArray, move, wdl, done };

class Handler {
public:
    Handler(TreeDocument& doc, const TreeReadHooks& hooks) : doc_(doc), hooks_(hooks) {}

    // -- scalar events --
    bool null() {
        if (forward([&](auto& p) { return p.null(); })) return true;
        if (expectNodes()) throw DecodingError(DecodingError::Kind::valueNotFound, "Expected value for key \"nodes\" but found null.");
        if (!fieldPending()) return unexpected();
        const Field f = pending_;
        pending_ = Field::unknown;
        havePending_ = false;
        if (isRequired(f))
            throw DecodingError(DecodingError::Kind::valueNotFound,
                                "Expected value for key \"" + path(f) + "\" but found null.");
        clearOptional(f);
        return true;
    }
    bool boolean(bool v) {
        if (forward([&](auto& p) { return p.boolean(v); })) return true;
        return mismatch();
    }
    bool number_integer(SaxJson::number_integer_t v) {
        if (forward([&](auto& p) { return p.number_integer(v); })) return true;
        return integer(v);
    }
    bool number_unsigned(SaxJson::number_unsigned_t v) {
        if (forward([&](auto& p) { return p.number_unsigned(v); })) return true;
        if (!fieldPending()) return mismatch();
        if (v > uint64_t(INT64_MAX)) tooLarge();
        return integer(int64_t(v));
    }
    bool number_float(SaxJson::number_float_t v, const SaxJson::string_t& s) {
        if (forward([&](auto& p) { return p.number_float(v, s); })) return true;
        if (!fieldPending()) return mismatch();
        // A whole number written with a fraction part still reads as an integer.
        if (std::isfinite(v) && v == std::trunc(v) && v >= -9.2e18 && v <= 9.2e18) return integer(int64_t(v));
        tooLarge();
    }
    bool string(SaxJson::string_t& v) {
        if (forward([&](auto& p) { return p.string(v); })) return true;
        if (!fieldPending()) return mismatch();
        const Field f = pending_;
        havePending_ = false;
        switch (f) {
            case Field::fen: node_.fen = std::move(v); seen_ |= bit(f); return true;
            case Field::comment: node_.comment = std::move(v); return true;
            case Field::analysisEngine: node_.analysisEngine = std::move(v); return true;
            case Field::backsolvedFromFen: node_.backsolvedFromFen = std::move(v); return true;
            case Field::uci: move_.uci = std::move(v); moveSeen_ |= bit(f); return true;
            case Field::san: move_.san = std::move(v); moveSeen_ |= bit(f); return true;
            default: pending_ = f; havePending_ = true; return mismatch();
        }
    }
    bool binary(SaxJson::binary_t&) { return mismatch(); }

    // -- structure --
    bool start_object(std::size_t n) {
        if (capture_) {
            ++captureDepth_;
            return capture_->start_object(n);
        }
        if (skipDepth_ > 0) return skipOpen();
        switch (ctx_) {
            case Ctx::start:
                ctx_ = Ctx::top;
                if (hooks_.shouldCancel && hooks_.shouldCancel()) throw CancellationError();
                return true;
            case Ctx::top:
                if (expectNodes()) typeMismatch("nodes", "Array");
                return beginCapture([&](auto& p) { return p.start_object(n); }, true);
            case Ctx::nodesArray:
                if (hooks_.shouldCancel && hooks_.shouldCancel()) throw CancellationError();
                node_ = OTBNodeModel{};
                seen_ = 0;
                ctx_ = Ctx::node;
                return true;
            case Ctx::movesArray:
                move_ = OTBMoveModel{};
                moveSeen_ = 0;
                ctx_ = Ctx::move;
                return true;
            case Ctx::node:
            case Ctx::move:
            case Ctx::wdl:
                if (skipping()) return skipOpen();
                if (pending_ == Field::analysisWDL && havePending_) {
                    havePending_ = false;
                    wdl_ = OTBWDLModel{};
                    wdlSeen_ = 0;
                    ctx_ = Ctx::wdl;
                    return true;
                }
                return mismatch();
            default: return unexpected();
        }
    }

    bool end_object() {
        if (capture_) return captureClose([&](auto& p) { return p.end_object(); });
        if (skipDepth_ > 0) return skipClose();
        switch (ctx_) {
            case Ctx::top: ctx_ = Ctx::done; return true;
            case Ctx::node:
                requireSeen(seen_, {Field::fen, Field::moves});
                doc_.nodes->push_back(std::move(node_));
                moveIndex_ = 0;
                ++nodeIndex_;
                if (nodeIndex_ % kProgressEvery == 0) noteProgress(hooks_.activity);
                ctx_ = Ctx::nodesArray;
                return true;
            case Ctx::move:
                requireSeen(moveSeen_, {Field::uci, Field::san, Field::wins, Field::draws, Field::losses});
                node_.moves.push_back(std::move(move_));
                ++moveIndex_;
                ctx_ = Ctx::movesArray;
                return true;
            case Ctx::wdl:
                requireSeen(wdlSeen_, {Field::whiteWins, Field::wdlDraws, Field::blackWins});
                move_.analysisWDL = wdl_;
                ctx_ = Ctx::move;
                return true;
            default: return unexpected();
        }
    }

    bool start_array(std::size_t n) {
        if (capture_) {
            ++captureDepth_;
            return capture_->start_array(n);
        }
        if (skipDepth_ > 0) return skipOpen();
        switch (ctx_) {
            case Ctx::top:
                if (expectNodes()) {
                    pendingTopKey_.clear();
                    doc_.nodes.emplace();
                    ctx_ = Ctx::nodesArray;
                    return true;
                }
                return beginCapture([&](auto& p) { return p.start_array(n); }, true);
            case Ctx::node:
            case Ctx::move:
            case Ctx::wdl:
                if (skipping()) return skipOpen();
                if (ctx_ == Ctx::node && pending_ == Field::moves && havePending_) {
                    havePending_ = false;
                    seen_ |= bit(Field::moves);
                    node_.moves.clear();
                    moveIndex_ = 0;
                    ctx_ = Ctx::movesArray;
                    return true;
                }
                return mismatch();
            case Ctx::nodesArray:
                throw DecodingError(DecodingError::Kind::typeMismatch,
                                    "Expected to decode Dictionary at \"nodes[" + std::to_string(nodeIndex_) +
                                        "]\" but found an array instead.");
            case Ctx::movesArray:
                throw DecodingError(DecodingError::Kind::typeMismatch, "Expected to decode Dictionary at \"" +
                                                                           movePath() + "\" but found an array instead.");
            default: return unexpected();
        }
    }

    bool end_array() {
        if (capture_) return captureClose([&](auto& p) { return p.end_array(); });
        if (skipDepth_ > 0) return skipClose();
        switch (ctx_) {
            case Ctx::nodesArray: ctx_ = Ctx::top; return true;
            case Ctx::movesArray: ctx_ = Ctx::node; return true;
            default: return unexpected();
        }
    }

    bool key(SaxJson::string_t& k) {
        if (capture_) return capture_->key(k);
        if (skipDepth_ > 0) return true;
        switch (ctx_) {
            case Ctx::top:
                if (k == "nodes") {
                    pendingTopKey_ = k;
                    return true;
                }
                pendingTopKey_ = k;
                return true;
            case Ctx::node: return setPending(nodeField(k), k);
            case Ctx::move: return setPending(moveField(k), k);
            case Ctx::wdl: return setPending(wdlField(k), k);
            default: return unexpected();
        }
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        throw DecodingError(DecodingError::Kind::dataCorrupted, std::string("The given data was not valid JSON. ") + ex.what());
    }

    void finish() {
        if (ctx_ != Ctx::done) throw DecodingError(DecodingError::Kind::dataCorrupted, "The given data was not valid JSON.");
    }

private:
    using DomParser = nlohmann::detail::json_sax_dom_parser<JSON>;

    static uint64_t bit(Field f) { return uint64_t(1) << unsigned(f); }

    bool expectNodes() const { return ctx_ == Ctx::top && pendingTopKey_ == "nodes" && !capture_; }
    bool fieldPending() const { return havePending_ && (ctx_ == Ctx::node || ctx_ == Ctx::move || ctx_ == Ctx::wdl); }
    bool skipping() const { return havePending_ && pending_ == Field::unknown; }

    bool setPending(Field f, const std::string& k) {
        pending_ = f;
        havePending_ = true;
        if (f == Field::unknown) unknownKey_ = k;
        return true;
    }

    // Unknown members are read over and dropped.
    bool skipOpen() {
        havePending_ = false;
        ++skipDepth_;
        return true;
    }
    bool skipClose() {
        --skipDepth_;
        return true;
    }

    // Top-level members other than "nodes" are kept whole.
    template <class F>
    bool beginCapture(F&& first, bool container) {
        JSON& slot = doc_.members[pendingTopKey_];
        slot = JSON();
        capture_ = std::make_unique<DomParser>(slot);
        captureDepth_ = 0;
        const bool ok = first(*capture_);
        if (container) ++captureDepth_;
        if (captureDepth_ == 0) capture_.reset();
        pendingTopKey_.clear();
        return ok;
    }
    template <class F>
    bool captureClose(F&& close) {
        const bool ok = close(*capture_);
        if (--captureDepth_ == 0) capture_.reset();
        return ok;
    }
    // Scalar values inside a capture, or a whole scalar top-level member; false when not captured.
    template <class F>
    bool forward(F&& f) {
        if (capture_) {
            f(*capture_);
            return true;
        }
        if (ctx_ == Ctx::top && !pendingTopKey_.empty() && pendingTopKey_ != "nodes") {
            beginCapture(f, false);
            return true;
        }
        if (skipDepth_ > 0) return true;
        if (skipping()) {
            havePending_ = false;
            return true;
        }
        return false;
    }

    bool integer(int64_t v) {
        if (!fieldPending()) return mismatch();
        const Field f = pending_;
        havePending_ = false;
        switch (f) {
            case Field::analysisCp: node_.analysisCp = v; return true;
            case Field::analysisNodes: node_.analysisNodes = v; return true;
            case Field::backsolvedCp: node_.backsolvedCp = v; return true;
            case Field::wins: move_.wins = v; moveSeen_ |= bit(f); return true;
            case Field::draws: move_.draws = v; moveSeen_ |= bit(f); return true;
            case Field::losses: move_.losses = v; moveSeen_ |= bit(f); return true;
            case Field::plays: move_.plays = v; return true;
            case Field::averageElo: move_.averageElo = v; return true;
            case Field::firstYear: move_.firstYear = v; return true;
            case Field::lastYear: move_.lastYear = v; return true;
            case Field::evalCp: move_.evalCp = v; return true;
            case Field::evalNodes: move_.evalNodes = v; return true;
            case Field::bookGames: move_.bookGames = v; return true;
            case Field::bookWins: move_.bookWins = v; return true;
            case Field::bookDraws: move_.bookDraws = v; return true;
            case Field::bookLosses: move_.bookLosses = v; return true;
            case Field::bookAvgRating: move_.bookAvgRating = v; return true;
            case Field::bookYear: move_.bookYear = v; return true;
            case Field::whiteWins: wdl_.whiteWins = v; wdlSeen_ |= bit(f); return true;
            case Field::wdlDraws: wdl_.draws = v; wdlSeen_ |= bit(f); return true;
            case Field::blackWins: wdl_.blackWins = v; wdlSeen_ |= bit(f); return true;
            default: pending_ = f; havePending_ = true; return mismatch();
        }
    }

    static bool isRequired(Field f) {
        switch (f) {
            case Field::fen:
            case Field::moves:
            case Field::uci:
            case Field::san:
            case Field::wins:
            case Field::draws:
            case Field::losses:
            case Field::whiteWins:
            case Field::wdlDraws:
            case Field::blackWins: return true;
            default: return false;
        }
    }

    void clearOptional(Field f) {
        switch (f) {
            case Field::comment: node_.comment.reset(); break;
            case Field::analysisCp: node_.analysisCp.reset(); break;
            case Field::analysisEngine: node_.analysisEngine.reset(); break;
            case Field::analysisNodes: node_.analysisNodes.reset(); break;
            case Field::backsolvedCp: node_.backsolvedCp.reset(); break;
            case Field::backsolvedFromFen: node_.backsolvedFromFen.reset(); break;
            case Field::plays: move_.plays.reset(); break;
            case Field::averageElo: move_.averageElo.reset(); break;
            case Field::firstYear: move_.firstYear.reset(); break;
            case Field::lastYear: move_.lastYear.reset(); break;
            case Field::evalCp: move_.evalCp.reset(); break;
            case Field::evalNodes: move_.evalNodes.reset(); break;
            case Field::analysisWDL: move_.analysisWDL.reset(); break;
            case Field::bookGames: move_.bookGames.reset(); break;
            case Field::bookWins: move_.bookWins.reset(); break;
            case Field::bookDraws: move_.bookDraws.reset(); break;
            case Field::bookLosses: move_.bookLosses.reset(); break;
            case Field::bookAvgRating: move_.bookAvgRating.reset(); break;
            case Field::bookYear: move_.bookYear.reset(); break;
            default: break;
        }
    }

    static const char* fieldName(Field f) {
        switch (f) {
            case Field::fen: return "fen";
            case Field::moves: return "moves";
            case Field::comment: return "comment";
            case Field::analysisCp: return "analysisCp";
            case Field::analysisEngine: return "analysisEngine";
            case Field::analysisNodes: return "analysisNodes";
            case Field::backsolvedCp: return "backsolvedCp";
            case Field::backsolvedFromFen: return "backsolvedFromFen";
            case Field::uci: return "uci";
            case Field::san: return "san";
            case Field::wins: return "wins";
            case Field::draws: return "draws";
            case Field::losses: return "losses";
            case Field::plays: return "plays";
            case Field::averageElo: return "averageElo";
            case Field::firstYear: return "firstYear";
            case Field::lastYear: return "lastYear";
            case Field::evalCp: return "evalCp";
            case Field::evalNodes: return "evalNodes";
            case Field::analysisWDL: return "analysisWDL";
            case Field::bookGames: return "bookGames";
            case Field::bookWins: return "bookWins";
            case Field::bookDraws: return "bookDraws";
            case Field::bookLosses: return "bookLosses";
            case Field::bookAvgRating: return "bookAvgRating";
            case Field::bookYear: return "bookYear";
            case Field::whiteWins: return "whiteWins";
            case Field::wdlDraws: return "draws";
            case Field::blackWins: return "blackWins";
            default: return "?";
        }
    }

    static bool isStringField(Field f) {
        return f == Field::fen || f == Field::comment || f == Field::analysisEngine || f == Field::backsolvedFromFen ||
               f == Field::uci || f == Field::san;
    }

    std::string nodePath() const { return "nodes[" + std::to_string(nodeIndex_) + "]"; }
    std::string movePath() const { return nodePath() + ".moves[" + std::to_string(moveIndex_) + "]"; }
    std::string path(Field f) const {
        switch (ctx_) {
            case Ctx::node: return nodePath() + "." + fieldName(f);
            case Ctx::move: return movePath() + "." + fieldName(f);
            case Ctx::wdl: return movePath() + ".analysisWDL." + fieldName(f);
            default: return fieldName(f);
        }
    }

    [[noreturn]] static void typeMismatch(const std::string& where, const char* expected) {
        throw DecodingError(DecodingError::Kind::typeMismatch,
                            "Expected to decode " + std::string(expected) + " at \"" + where + "\" but found another value.");
    }
    [[noreturn]] void tooLarge() const {
        throw DecodingError(DecodingError::Kind::dataCorrupted,
                            "Parsed JSON number at \"" + path(pending_) + "\" does not fit in Int.");
    }
    bool mismatch() const {
        if (!fieldPending()) return unexpected();
        const Field f = pending_;
        const char* expected = isStringField(f) ? "String"
                               : f == Field::moves ? "Array"
                               : f == Field::analysisWDL ? "Dictionary"
                                                          : "Int";
        typeMismatch(path(f), expected);
    }
    bool unexpected() const {
        if (expectNodes()) typeMismatch("nodes", "Array");
        if (ctx_ == Ctx::start)
            throw DecodingError(DecodingError::Kind::typeMismatch,
                                "Expected to decode Dictionary but found another value instead.");
        if (ctx_ == Ctx::nodesArray) typeMismatch("nodes[" + std::to_string(nodeIndex_) + "]", "Dictionary");
        if (ctx_ == Ctx::movesArray) typeMismatch(movePath(), "Dictionary");
        throw DecodingError(DecodingError::Kind::dataCorrupted, "The given data was not valid JSON.");
    }
    void requireSeen(uint64_t seen, std::initializer_list<Field> required) const {
        for (Field f : required)
            if (!(seen & bit(f)))
                throw DecodingError(DecodingError::Kind::keyNotFound, "No value associated with key \"" + path(f) + "\".");
    }

    TreeDocument& doc_;
    const TreeReadHooks& hooks_;
    Ctx ctx_ = Ctx::start;
    std::string pendingTopKey_;
    std::unique_ptr<DomParser> capture_;
    int captureDepth_ = 0;
    int skipDepth_ = 0;
    Field pending_ = Field::unknown;
    bool havePending_ = false;
    std::string unknownKey_;
    OTBNodeModel node_;
    OTBMoveModel move_;
    OTBWDLModel wdl_;
    uint64_t seen_ = 0;
    uint64_t moveSeen_ = 0;
    uint64_t wdlSeen_ = 0;
    int64_t nodeIndex_ = 0;
    int64_t moveIndex_ = 0;
};

TreeDocument parse(ChunkSource& source, const TreeReadHooks& hooks) {
    if (hooks.activity) hooks.activity->setPhase("Decoding repertoire positions");
    TreeDocument doc;
    Handler handler(doc, hooks);
    source.hooks = &hooks;
    source.refill();
    ChunkIterator first(&source), last;
    SaxJson::sax_parse(first, last, &handler);
    handler.finish();
    if (hooks.shouldCancel && hooks.shouldCancel()) throw CancellationError();
    return doc;
}

}  // namespace

TreeDocument readTreeDocument(const std::filesystem::path& file, const TreeReadHooks& hooks) {
    if (hooks.shouldCancel && hooks.shouldCancel()) throw CancellationError();
    ChunkSource source;
    source.fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (source.fd < 0) throw std::system_error(errno, std::generic_category(), "Cannot open " + file.string());
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{source.fd};
    return parse(source, hooks);
}

TreeDocument readTreeDocumentText(std::string_view text, const TreeReadHooks& hooks) {
    if (hooks.shouldCancel && hooks.shouldCancel()) throw CancellationError();
    ChunkSource source;
    source.textGiven = true;
    source.text = text;
    return parse(source, hooks);
}

}  // namespace velmora
