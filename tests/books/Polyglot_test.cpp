#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "books/BooksLog.h"
#include "books/PolyglotBook.h"
#include "BooksTestSupport.h"
#include "pgn/ChessNotation.h"

namespace velmora {
namespace {

using testsupport::polyglotBytes;
using testsupport::polyglotWord;
using testsupport::RawEntry;
using testsupport::ScratchFolder;

VelmoraPositionAdapter after(std::initializer_list<const char*> sans) {
    ChessPosition p = standardStartPosition();
    for (const char* san : sans) {
        ChessMove m = ChessNotation::algebraicNotationToMove(san, p);
        p = p.makeMove(m);
    }
    return VelmoraPositionAdapter(p);
}

VelmoraPositionAdapter fen(const char* text) { return VelmoraPositionAdapter::fromFEN(text); }

uint64_t key(const BookPositionAdapter& p) { return PolyglotSignatureBuilder().calculateZobristHash(p); }

// An adapter that reports what a test says, for positions the chess types cannot hold.
struct StubAdapter : BookPositionAdapter {
    VelmoraPositionAdapter base = VelmoraPositionAdapter::startingPosition();
    std::string castling = "KQkq";
    std::optional<std::string> ep;
    std::vector<std::pair<ChessSquare, ChessPiece>> pieces = base.allPieces();

    std::string canonicalFEN() const override { return base.canonicalFEN(); }
    std::unique_ptr<BookPositionAdapter> applying(const std::any&) const override { return nullptr; }
    std::unique_ptr<BookPositionAdapter> makeMove(const std::any&) const override { return nullptr; }
    ChessColor activeColor() const override { return ChessColor::white; }
    bool isValid() const override { return true; }
    std::string castlingRights() const override { return castling; }
    std::optional<std::string> enPassantTarget() const override { return ep; }
    std::optional<ChessPiece> piece(const ChessSquare& s) const override { return base.piece(s); }
    std::vector<std::pair<ChessSquare, ChessPiece>> allPieces() const override { return pieces; }
    std::optional<ChessPiece> piece(int n) const override { return base.piece(n); }
    std::optional<int> kingSquare(ChessColor c) const override { return base.kingSquare(c); }
    std::optional<int> findNthPiece(PieceType t, ChessColor c, int n) const override { return base.findNthPiece(t, c, n); }
};

// The published check values of the format.
TEST(PolyglotKey, PublishedKeys) {
    struct Row {
        std::initializer_list<const char*> moves;
        uint64_t key;
    };
    const Row rows[] = {
        {{}, 0x463b96181691fc9cULL},
        {{"e4"}, 0x823c9b50fd114196ULL},
        {{"e4", "d5"}, 0x0756b94461c50fb0ULL},
        {{"e4", "d5", "e5"}, 0x662fafb965db29d4ULL},
        {{"e4", "d5", "e5", "f5"}, 0x22a48b5a8e47ff78ULL},
        {{"e4", "d5", "e5", "f5", "Ke2"}, 0x652a607ca3f242c1ULL},
        {{"e4", "d5", "e5", "f5", "Ke2", "Kf7"}, 0x00fdd303c946bdd9ULL},
        {{"a4", "b5", "h4", "b4", "c4"}, 0x3c8123ea7b067637ULL},
        {{"a4", "b5", "h4", "b4", "c4", "bxc3", "Ra3"}, 0x5c3f9b829b279560ULL},
    };
    for (const Row& r : rows) {
        const auto p = after(r.moves);
        EXPECT_EQ(key(p), r.key) << p.canonicalFEN();
        // The generic path through the adapter's operations gives the same keys.
        StubAdapter generic;
        generic.base = p;
        generic.pieces = p.allPieces();
        generic.castling = p.castlingRights();
        generic.ep = p.enPassantTarget();
        if (p.activeColor() == ChessColor::white) {
            EXPECT_EQ(key(generic), r.key);
        }
    }
    const PolyglotSignatureBuilder builder;
    const Bytes signature = builder.signature(after({}));
    EXPECT_EQ(signature.size(), 8u);
    EXPECT_EQ(builder.signatureHash(signature), 0x463b96181691fc9cULL);
}

TEST(PolyglotKey, BoardDecidesCastlingAndEnPassantWords) {
    const uint64_t w768 = PolyglotSignatureBuilder::randomWord(768), w769 = PolyglotSignatureBuilder::randomWord(769);
    // Rights whose king or rook is not at home add nothing.
    EXPECT_EQ(key(fen("r3k2r/8/8/8/8/8/4K3/R6R w KQkq - 0 1")), key(fen("r3k2r/8/8/8/8/8/4K3/R6R w kq - 0 1")));
    EXPECT_EQ(key(fen("r3k3/8/8/8/8/8/8/R3K3 w K - 0 1")), key(fen("r3k3/8/8/8/8/8/8/R3K3 w - - 0 1")));
    EXPECT_EQ(key(fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1")) ^ key(fen("r3k2r/8/8/8/8/8/8/R3K2R w kq - 0 1")),
              w768 ^ w769);
    // En passant counts only with a capturing pawn beside the target; the side to move is not asked.
    EXPECT_EQ(key(after({"e4"})), key(fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1")));
    const uint64_t e = PolyglotSignatureBuilder::randomWord(772 + 4);
    EXPECT_EQ(key(fen("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1")) ^ key(fen("4k3/8/8/8/3pP3/8/8/4K3 b - - 0 1")), e);
    EXPECT_EQ(key(fen("4k3/8/8/8/3pP3/8/8/4K3 w - e3 0 1")) ^ key(fen("4k3/8/8/8/3pP3/8/8/4K3 w - - 0 1")), e);
    // "a6" looks at file b only; "h3" at file g only.
    EXPECT_EQ(key(fen("4k3/8/8/pP6/8/8/8/4K3 w - a6 0 1")), key(fen("4k3/8/8/pP6/8/8/8/4K3 w - - 0 1")) ^
                                                              PolyglotSignatureBuilder::randomWord(772));
    EXPECT_EQ(key(fen("4k3/8/8/8/6pP/8/8/4K3 b - h3 0 1")), key(fen("4k3/8/8/8/6pP/8/8/4K3 b - - 0 1")) ^
                                                              PolyglotSignatureBuilder::randomWord(779));
    EXPECT_EQ(key(fen("4k3/8/8/8/7P/8/8/4K3 b - h3 0 1")), key(fen("4k3/8/8/8/7P/8/8/4K3 b - - 0 1")));
    // Black to move: no turn word.
    EXPECT_EQ(key(fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1")) ^ key(fen("4k3/8/8/8/8/8/8/4K3 b - - 0 1")),
              PolyglotSignatureBuilder::randomWord(780));
}

TEST(PolyglotKey, InvalidPositions) {
    auto message = [](const BookPositionAdapter& p) {
        try {
            PolyglotSignatureBuilder().calculateZobristHash(p);
        } catch (const OpeningBookError& e) {
            return e.description();
        }
        return std::string("no error");
    };
    StubAdapter empty;
    empty.pieces.clear();
    EXPECT_EQ(message(empty), "Invalid chess position: No pieces found on board");
    StubAdapter castling;
    castling.castling = "KQkx";
    EXPECT_EQ(message(castling), "Invalid chess position: Invalid castling rights: KQkx");
    castling.castling = "";
    EXPECT_EQ(message(castling), "no error");
    for (const char* bad : {"-", "9e", "e"}) {
        StubAdapter ep;
        ep.ep = bad;
        EXPECT_EQ(message(ep), std::string("Invalid chess position: Invalid en passant square: ") + bad);
    }
    StubAdapter e9;
    e9.ep = "e9";
    EXPECT_EQ(message(e9), "no error");
    StubAdapter offBoard;
    offBoard.pieces = {{ChessSquare(0, 9), ChessPiece(PieceType::king, ChessColor::white)}};
    std::vector<std::string> logged;
    bookslog::setSink({{}, [&](bookslog::Level, const char*, int, std::string_view m) { logged.emplace_back(m); }});
    EXPECT_EQ(message(offBoard), "Failed to decode move: Invalid piece index: 776 for white king at ?0,9");
    bookslog::setSink({});
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[1], "[POLYGLOT HASH] Table size: 768, max expected: 768");
    try {
        PolyglotSignatureBuilder().signatureHash(Bytes(7));
        ADD_FAILURE();
    } catch (const OpeningBookError& e) {
        EXPECT_EQ(e.message(), "Invalid signature size: expected 8, got 7");
    }
}

// ---- move codec ----------------------------------------------------------------------------------

TEST(PolyglotMoveCodec, Decoding) {
    struct Row {
        const char* fen;
        uint16_t word;
        const char* result;  // notation, or the error text
    };
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const char* castle = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1";
    const Row rows[] = {
        {start, polyglotWord("e2", "e4"), "e4"},
        {start, polyglotWord("g1", "f3"), "Nf3"},
        {start, 0, "Source and destination squares cannot be the same"},
        {start, uint16_t(0x8000 | polyglotWord("e2", "e4")), "Invalid Polyglot move: bit 15 should be unused (0)"},
        {start, polyglotWord("e7", "e5"), "Piece color black doesn't match active color white"},
        {start, polyglotWord("e3", "e4"), "No piece found at source square e3"},
        {castle, polyglotWord("e1", "h1"), "O-O"},
        {castle, polyglotWord("e1", "a1"), "O-O-O"},
        {castle, polyglotWord("e1", "g1"), "O-O"},
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w Qkq - 0 1", polyglotWord("e1", "h1"),
         "Castling move attempted but castling right 'K' not available"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", polyglotWord("e5", "d6"), "exd6"},
        {"4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", polyglotWord("e5", "d6"), "Diagonal pawn move with no capture and no valid en passant target"},
        {"2b1k3/1P6/8/8/8/8/8/4K3 w - - 0 1", polyglotWord("b7", "c8", 4), "bxc8=Q"},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", polyglotWord("b7", "b8", 5), "Invalid promotion type: 5"},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", polyglotWord("b7", "b8", 7), "Invalid promotion type: 7"},
        {"4k3/8/1P6/8/8/8/8/4K3 w - - 0 1", polyglotWord("b6", "b7", 4), "Promotion specified but destination is not promotion rank"},
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", polyglotWord("b1", "c3", 4), "Promotion specified but moving piece is not a pawn"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", polyglotWord("e1", "c2"), "Castling move attempted but castling right 'Q' not available"},
        {"4k3/8/8/8/8/8/8/4K3 w Q - 0 1", polyglotWord("e1", "c2"), "Invalid castling destination square"},
        {"4k3/8/8/8/8/8/8/3K4 w K - 0 1", polyglotWord("d1", "f1"), "King not on expected starting square for castling"},
    };
    const PolyglotMoveDecoder decoder;
    for (const Row& r : rows) {
        std::string result;
        try {
            result = decoder.decodeWord(r.word, fen(r.fen)).notation;
        } catch (const OpeningBookError& e) {
            EXPECT_EQ(e.kind(), OpeningBookError::Kind::decodeError);
            result = e.message();
        }
        EXPECT_EQ(result, r.result) << r.fen;
    }
    const ChessMove ep = decoder.decodeWord(polyglotWord("e5", "d6"), fen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1"));
    EXPECT_TRUE(ep.specialType && ep.specialType->isEnPassant());
    EXPECT_FALSE(ep.capturedPiece);
    const ChessMove castling = decoder.decodeWord(polyglotWord("e1", "h1"), fen(castle));
    EXPECT_EQ(castling.to, ChessSquare(6, 0));

    const uint8_t three[3] = {};
    try {
        decoder.decodeMove(ByteSpan(three, 3), fen(start));
        ADD_FAILURE();
    } catch (const OpeningBookError& e) {
        EXPECT_EQ(e.message(), "Polyglot move must be exactly 2 bytes, got 3");
    }
    const uint16_t word = polyglotWord("e2", "e4");
    const uint8_t raw[2] = {uint8_t(word >> 8), uint8_t(word)};
    const auto extended = decoder.decodeMoveExtended(ByteSpan(raw, 2), fen(start));
    EXPECT_EQ(extended.metadata, (std::map<std::string, std::string>{{"format", "Polyglot"},
                                                                     {"rawValue", std::to_string(word)},
                                                                     {"fromSquareIndex", "12"},
                                                                     {"toSquareIndex", "28"},
                                                                     {"promotionType", "0"}}));
}

TEST(PolyglotMoveCodec, Encoding) {
    const PolyglotMoveDecoder decoder;
    const ChessMove promotion(ChessSquare(1, 6), ChessSquare(1, 7), PieceType::pawn, std::nullopt,
                              SpecialMoveType::promotion(PieceType::knight));
    EXPECT_EQ(decoder.encodeMove(promotion), 57 + 64 * 49 + 4096 * 1);
    const ChessMove castling(ChessSquare(4, 0), ChessSquare(6, 0), PieceType::king, std::nullopt,
                             SpecialMoveType::castling(CastlingSide::kingside));
    EXPECT_EQ(decoder.encodeMove(castling), 7 + 64 * 4);
    const ChessMove toKing(ChessSquare(1, 6), ChessSquare(1, 7), PieceType::pawn, std::nullopt,
                           SpecialMoveType::promotion(PieceType::king));
    EXPECT_THROW(decoder.encodeMove(toKing), OpeningBookError);
    const ChessMove off(ChessSquare(1, 6), ChessSquare(1, 9), PieceType::pawn);
    EXPECT_THROW(decoder.encodeMove(off), OpeningBookError);
}

// ---- books ---------------------------------------------------------------------------------------

class PolyglotBookTest : public ::testing::Test {
protected:
    std::shared_ptr<PolyglotBook> book(const std::vector<RawEntry>& entries, const char* name = "hand.bin") {
        auto b = std::make_shared<PolyglotBook>(folder.write(name, polyglotBytes(entries)));
        b->open();
        return b;
    }
    static std::vector<int> weights(const std::vector<BookMove>& moves) {
        std::vector<int> out;
        for (const auto& m : moves) out.push_back(int(m.weight));
        return out;
    }
    ScratchFolder folder;
    const uint64_t start = key(VelmoraPositionAdapter::startingPosition());
};

TEST_F(PolyglotBookTest, LookupOrderAndDroppedEntries) {
    auto b = book({{start - 5, polyglotWord("e2", "e4"), 1},
                   {start, polyglotWord("e2", "e4"), 10},
                   {start, polyglotWord("d2", "d4"), 30},
                   {start, polyglotWord("c2", "c4"), 30},
                   {start, polyglotWord("b1", "c3", 7), 99},
                   {start, polyglotWord("g1", "f3"), 5},
                   {start + 9, polyglotWord("e2", "e4"), 2}});
    const auto moves = b->moves(VelmoraPositionAdapter::startingPosition());
    EXPECT_EQ(weights(moves), (std::vector<int>{30, 30, 10, 5}));
    EXPECT_EQ(moves[0].moveRepresentation, "d4");
    EXPECT_EQ(moves[1].moveRepresentation, "c4");
    EXPECT_EQ(b->entryCount(), 7u);
    EXPECT_EQ(b->metadata().moveCount, 7u);
    EXPECT_EQ(b->metadata().format, "Polyglot");
    EXPECT_EQ(b->metadata().version, "1.0");
    EXPECT_TRUE(b->metadata().creationDate);
    EXPECT_FALSE(b->positionCount());
}

TEST_F(PolyglotBookTest, KeysAtTheEdgesOfLargeBooks) {
    // Enough entries for several blocks of the key index; searched in memory and in the file.
    std::vector<RawEntry> entries;
    for (uint64_t k = 1; k <= 300; ++k)
        for (int i = 0; i < int(k % 3) + 1; ++i) entries.push_back({k * 1000, polyglotWord("e2", "e4"), uint16_t(k)});
    for (const uint64_t limit : {PolyglotBook::kDefaultInMemoryLimit, uint64_t(0)}) {
        SCOPED_TRACE(limit);
        auto open = [&](const std::vector<RawEntry>& raw, const char* name) {
            auto b = std::make_shared<PolyglotBook>(folder.write(name, polyglotBytes(raw)), limit);
            b->open();
            return b;
        };
        auto b = open(entries, "edges.bin");
        for (uint64_t k = 1; k <= 300; ++k) {
            EXPECT_EQ(b->entriesForKey(k * 1000).size(), k % 3 + 1) << k;
            EXPECT_TRUE(b->entriesForKey(k * 1000 + 1).empty());
        }
        EXPECT_TRUE(b->entriesForKey(0).empty());
        EXPECT_TRUE(b->entriesForKey(~uint64_t(0)).empty());
        // A key held only by the last entry.
        std::vector<RawEntry> withLast = entries;
        withLast.push_back({~uint64_t(0) - 1, 1, 1});
        EXPECT_EQ(open(withLast, "last.bin")->entriesForKey(~uint64_t(0) - 1).size(), 1u);
        b->close();
        EXPECT_THROW(b->entriesForKey(1000), OpeningBookError);
    }
}

TEST_F(PolyglotBookTest, KeysSpreadOverTheWholeRange) {
    // Real keys are hashes: books whose keys reach both ends of the 64-bit range, from empty to
    // thousands of entries, answer every key as a scan of the file does.
    std::mt19937_64 random(27);
    auto spread = [&](size_t count) {
        std::vector<RawEntry> raw;
        for (size_t i = 0; i < count; ++i) raw.push_back({random(), polyglotWord("e2", "e4"), uint16_t(i)});
        for (size_t i = 0; i < count / 4; ++i) raw.push_back({raw[i].key, polyglotWord("d2", "d4"), 1});
        return raw;
    };
    const uint64_t top = ~uint64_t(0), half = uint64_t(1) << 63;
    const std::vector<std::vector<RawEntry>> books = {
        {},
        {{0, 1, 1}},
        {{top, 1, 1}},
        {{half, 1, 1}, {half, 2, 2}},
        {{0, 1, 1}, {1, 1, 1}, {half - 1, 1, 1}, {half, 1, 1}, {top - 1, 1, 1}, {top, 1, 1}, {top, 2, 1}},
        spread(5),
        spread(3000),
    };
    for (size_t n = 0; n < books.size(); ++n) {
        std::vector<RawEntry> raw = books[n];
        std::stable_sort(raw.begin(), raw.end(), [](const RawEntry& a, const RawEntry& b) { return a.key < b.key; });
        std::vector<uint64_t> probes = {0, 1, half - 1, half, top - 1, top};
        for (const RawEntry& e : raw) probes.insert(probes.end(), {e.key - 1, e.key, e.key + 1});
        for (const uint64_t limit : {PolyglotBook::kDefaultInMemoryLimit, uint64_t(0)}) {
            SCOPED_TRACE(testing::Message() << "book " << n << " limit " << limit);
            PolyglotBook b(folder.write("spread.bin", polyglotBytes(raw)), limit);
            b.open();
            for (const uint64_t k : probes) {
                std::vector<uint16_t> want, got;
                for (const RawEntry& e : raw)
                    if (e.key == k) want.push_back(e.move);
                for (const PolyglotEntry& e : b.entriesForKey(k)) got.push_back(e.move);
                ASSERT_EQ(got, want) << std::hex << k;
            }
        }
    }
}

TEST_F(PolyglotBookTest, OpeningAndValidation) {
    auto empty = book({});
    EXPECT_TRUE(empty->moves(VelmoraPositionAdapter::startingPosition()).empty());
    EXPECT_EQ(empty->validateBook(), (std::vector<std::string>{"Book contains no entries"}));
    EXPECT_EQ(empty->bookStatistics().totalEntries, 0u);

    PolyglotBook odd(folder.write("odd.bin", std::vector<uint8_t>(17)));
    try {
        odd.open();
        ADD_FAILURE();
    } catch (const OpeningBookError& e) {
        EXPECT_EQ(e.description(), "Invalid book format: File size 17 is not a multiple of entry size 16");
    }
    EXPECT_EQ(odd.validateBook(), (std::vector<std::string>{"File size is not aligned to entry size", "Book contains no entries"}));

    PolyglotBook closed(folder.path / "hand.bin");
    EXPECT_THROW(closed.moves(VelmoraPositionAdapter::startingPosition()), OpeningBookError);
    EXPECT_THROW(closed.validateBook(), OpeningBookError);

    auto withZeros = [&](int zeros, int total) {
        std::vector<RawEntry> e;
        for (int i = 0; i < total; ++i) e.push_back({uint64_t(i + 1), uint16_t(i < zeros ? 0 : 1), 1});
        return book(e, "zeros.bin")->validateBook();
    };
    EXPECT_EQ(withZeros(11, 250), (std::vector<std::string>{"High rate of invalid moves in sample (11/100)"}));
    EXPECT_TRUE(withZeros(10, 250).empty());
    EXPECT_EQ(withZeros(1, 5), (std::vector<std::string>{"High rate of invalid moves in sample (1/5)"}));

    std::vector<RawEntry> many;
    for (int i = 0; i < 25000; ++i) many.push_back({uint64_t(i / 2), 1, uint16_t(i % 2 == 0 ? 4 : 100)});
    const auto stats = book(many, "many.bin")->bookStatistics();
    EXPECT_EQ(stats.totalEntries, 25000u);
    EXPECT_EQ(stats.uniquePositions, 12500u);  // every second entry is read
    EXPECT_EQ(stats.maxWeight, 4);
    EXPECT_DOUBLE_EQ(stats.averageWeight, 4);
    EXPECT_DOUBLE_EQ(stats.averageMovesPerPosition(), 2);
}

TEST_F(PolyglotBookTest, SharedBooks) {
    const std::string base = std::string(VELMORA_TESTDATA) + "/polyglot/";
    PolyglotBook gnuchess(base + "gnuchess-book.bin");
    gnuchess.open();
    EXPECT_EQ(gnuchess.entryCount(), 180358u);
    EXPECT_EQ(gnuchess.moves(VelmoraPositionAdapter::startingPosition()).size(), 13u);
    EXPECT_TRUE(gnuchess.validateBook().empty());

    // Learn values pass through unread.
    PolyglotBook performance(base + "performance.bin");
    performance.open();
    const auto entries = performance.entriesForKey(start);
    ASSERT_EQ(entries.size(), 3u);
    const auto moves = performance.moves(VelmoraPositionAdapter::startingPosition());
    ASSERT_EQ(moves.size(), 3u);
    for (const BookMove& m : moves) {
        const auto e = std::find_if(entries.begin(), entries.end(), [&](const PolyglotEntry& x) {
            return x.weight == m.weight && PolyglotMoveDecoder().decodeWord(x.move, VelmoraPositionAdapter::startingPosition()).notation == m.moveRepresentation;
        });
        ASSERT_NE(e, entries.end());
        EXPECT_EQ(m.learn, e->learn);
    }
    EXPECT_TRUE(std::any_of(moves.begin(), moves.end(), [](const BookMove& m) { return m.learn != 0; }));

    PolyglotBook lasker(base + "lasker-trap.bin");
    lasker.open();
    EXPECT_TRUE(lasker.moves(VelmoraPositionAdapter::startingPosition()).empty());

    // A Chess960 book: positions of other starts are simply not found; no entry breaks a lookup.
    PolyglotBook chess960(base + "rodent-guide_960.bin");
    chess960.open();
    EXPECT_EQ(chess960.entryCount(), 134635u);
    for (uint64_t i = 0; i < chess960.entryCount(); i += 997) {
        const PolyglotEntry e = chess960.readEntry(i);
        EXPECT_NO_THROW(chess960.entriesForKey(e.key));
    }
    EXPECT_NO_THROW(chess960.moves(VelmoraPositionAdapter::startingPosition()));
}

// ---- provider and agent -------------------------------------------------------------------------

TEST_F(PolyglotBookTest, ProviderStatistics) {
    auto b = book({{start, polyglotWord("e2", "e4"), 60}, {start, polyglotWord("d2", "d4"), 30},
                   {start, polyglotWord("g1", "f3"), 10}});
    EXPECT_TRUE(b->getApprovedMoves().empty());
    EXPECT_FALSE(b->getMoveMetadata(b->moves(VelmoraPositionAdapter::startingPosition())[0].decodedMove.value()));
    b->setPosition(standardStartPosition());
    const auto approved = b->getApprovedMoves();
    ASSERT_EQ(approved.size(), 3u);
    // Handed-out moves may go into a game: each has an id and a time of its own.
    EXPECT_TRUE(approved[0].hasIdentity() && approved[1].hasIdentity());
    EXPECT_NE(approved[0].id, approved[1].id);
    EXPECT_NE(approved[0].timestamp, Instant{});
    const double shares[] = {60, 30, 10};
    for (size_t i = 0; i < 3; ++i) {
        const auto m = b->getMoveMetadata(approved[i]);
        ASSERT_TRUE(m);
        EXPECT_DOUBLE_EQ(*lookup<double>(*m, "play_percentage"), shares[i]);
        EXPECT_EQ(lookup<uint32_t>(*m, "total_weight"), 100u);
        EXPECT_EQ(lookup<bool>(*m, "isTop"), i == 0);
        EXPECT_EQ(lookup<bool>(*m, "isBookMove"), true);
        EXPECT_EQ(lookup<int64_t>(*m, "moveNumber"), 1);
        EXPECT_EQ(lookup<std::string>(*m, "color"), "white");
        EXPECT_EQ(m->size(), 7u);
    }

    // A position that is not in the book: an empty cache and one debug line.
    std::vector<std::string> logged;
    bookslog::setSink({{}, [&](bookslog::Level, const char*, int, std::string_view m) { logged.emplace_back(m); }});
    b->setPosition(after({"a4"}).chessPosition());
    EXPECT_TRUE(b->getApprovedMoves().empty());
    EXPECT_EQ(logged.back(), "[POLYGLOT BOOK] Cached 0 moves for position");
    b->close();
    b->setPosition(standardStartPosition());
    EXPECT_EQ(logged.back(), "[POLYGLOT BOOK] Failed to cache moves: closed");
    bookslog::setSink({});
    EXPECT_FALSE(b->hasMovesAvailable());
}

TEST_F(PolyglotBookTest, AgentVerdicts) {
    auto b = book({{start, polyglotWord("e2", "e4"), 60}, {start, polyglotWord("d2", "d4"), 30},
                   {start, polyglotWord("g1", "f3"), 10}});
    PolyglotBookAgent agent(b, "books");
    EXPECT_EQ(agent.agentKind(), MoveAgentKind::polyglot);
    EXPECT_TRUE(agent.hasMovesAvailable());
    EXPECT_FALSE(agent.approvedMovesReady());
    agent.setPosition(standardStartPosition());
    ASSERT_TRUE(agent.approvedMovesReady());
    const auto moves = agent.getApprovedMoves();
    using R = MoveValidationResult::Reason;
    struct Row {
        size_t move;
        MoveAcceptancePolicy policy;
        bool allowed;
        int64_t loss;
        R reason;
    };
    const Row rows[] = {
        {0, MoveAcceptancePolicy::requireApprovedMoves, true, 0, R::topMove},
        {1, MoveAcceptancePolicy::requireApprovedMoves, true, 60, R::withinTolerance},
        {2, MoveAcceptancePolicy::requireApprovedMoves, true, 100, R::withinTolerance},
        {0, MoveAcceptancePolicy::requireTopMove, true, 0, R::topMove},
        {1, MoveAcceptancePolicy::requireTopMove, false, 100, R::notApproved},
    };
    for (const Row& r : rows) {
        const auto v = agent.validate(moves[r.move], r.policy);
        EXPECT_EQ(v.allowed, r.allowed);
        EXPECT_EQ(v.centipawnLoss, r.loss);
        EXPECT_EQ(v.reason, r.reason);
    }
    const auto meta = agent.validate(moves[1], MoveAcceptancePolicy::requireApprovedMoves).metadata;
    ASSERT_TRUE(meta);
    EXPECT_FALSE(meta->isTop);
    EXPECT_TRUE(meta->isVariation);
    EXPECT_EQ(meta->color, "white");
    EXPECT_EQ(agent.getMoveMetadata(moves[0])->size(), 8u);
    EXPECT_EQ(lookup<std::string>(*agent.getMoveMetadata(moves[0]), "agentKind"), "polyglot");
    EXPECT_EQ(agent.getHintMove(MoveAcceptancePolicy::requireTopMove)->notation, "e4");
    const ChessMove a4(ChessSquare(0, 1), ChessSquare(0, 3), PieceType::pawn);
    EXPECT_EQ(agent.validate(a4, MoveAcceptancePolicy::requireApprovedMoves).reason, R::notApproved);

    auto small = book({{start, polyglotWord("e2", "e4"), 2}, {start, polyglotWord("d2", "d4"), 1},
                       {start, polyglotWord("g1", "f3"), 1}},
                      "small.bin");
    PolyglotBookAgent smallAgent(small, "books");
    smallAgent.setPosition(standardStartPosition());
    EXPECT_EQ(smallAgent.validate(smallAgent.getApprovedMoves()[1], MoveAcceptancePolicy::requireApprovedMoves).centipawnLoss, 50);

    // Without moves for the position, or without the book.
    agent.setPosition(after({"a4"}).chessPosition());
    EXPECT_TRUE(agent.hasMovesAvailable());
    EXPECT_FALSE(agent.approvedMovesReady());
    EXPECT_EQ(agent.validate(a4, MoveAcceptancePolicy::requireApprovedMoves).reason, R::providerUnavailable);
    b.reset();
    EXPECT_FALSE(agent.hasMovesAvailable());
    EXPECT_TRUE(agent.approvedMovesComplete());
    EXPECT_EQ(agent.currentPosition().toFEN(), standardStartPosition().toFEN());
    const auto gone = agent.validate(a4, MoveAcceptancePolicy::requireApprovedMoves);
    EXPECT_EQ(gone.reason, R::providerUnavailable);
    EXPECT_EQ(gone.centipawnLoss, 100);
}

TEST_F(PolyglotBookTest, PromotionsMatchByPiece) {
    const auto position = fen("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    auto b = book({{key(position), polyglotWord("b7", "b8", 4), 5}});
    b->setPosition(position.chessPosition());
    PolyglotBookAgent agent(b, "books");
    const ChessMove knight(ChessSquare(1, 6), ChessSquare(1, 7), PieceType::pawn, std::nullopt,
                           SpecialMoveType::promotion(PieceType::knight));
    EXPECT_FALSE(b->getMoveMetadata(knight));
    EXPECT_EQ(agent.validate(knight, MoveAcceptancePolicy::requireApprovedMoves).reason,
              MoveValidationResult::Reason::notApproved);
}

}  // namespace
}  // namespace velmora
