#include <gtest/gtest.h>

#include <QStringEncoder>

#include "boardmodel/BoardMarks.h"
#include "boardmodel/SetupRules.h"
#include "boardmodel/SquareMenu.h"

using namespace velmora;

namespace {
ChessSquare sq(const char* n) { return *ChessSquare::fromNotation(n); }
}  // namespace

TEST(SetupPayload, DecodeTable) {
    const struct {
        const char* text;
        std::optional<ChessPiece> piece;
    } cases[] = {
        {"VMR_PIECE|w|q", ChessPiece(PieceType::queen, ChessColor::white)},
        {"VMR_PIECE|b|n", ChessPiece(PieceType::knight, ChessColor::black)},
        {"VMR_PIECE|B|n", ChessPiece(PieceType::knight, ChessColor::black)},
        {"VMR_PIECE|white|p", ChessPiece(PieceType::pawn, ChessColor::black)},
        {"VMR_PIECE|w|Q", std::nullopt},
        {"VMR_PIECE|w", std::nullopt},
        {"VMR_PIECE|w|q|x", std::nullopt},
        {"vmr_piece|w|q", std::nullopt},
        {"VMR_PIECE||w|q|", ChessPiece(PieceType::queen, ChessColor::white)},
        {"|VMR_PIECE|w||k", ChessPiece(PieceType::king, ChessColor::white)},
        {" VMR_PIECE|w|q", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(decodePalettePayload(QString::fromUtf8(c.text)), c.piece) << c.text;
    EXPECT_EQ(encodePalettePayload(ChessPiece(PieceType::knight, ChessColor::black)), "VMR_PIECE|b|n");
}

TEST(SetupPayload, DroppedRepresentations) {
    const ChessPiece wq(PieceType::queen, ChessColor::white);
    auto utf16 = QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray wide = utf16.encode(QStringLiteral("VMR_PIECE|w|q"));
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}{\\colortbl;\\red0\\green0\\blue0;}\\f0\\fs24 VMR_PIECE|w|q}";
    const struct {
        const char* name;
        std::vector<DropRepresentation> reps;
        std::optional<ChessPiece> piece;
    } cases[] = {
        {"utf-8 text", {{"text/plain", "VMR_PIECE|w|q"}}, wq},
        {"utf-16 text", {{"text/plain", wide}}, wq},
        {"rtf", {{"text/rtf", rtf}}, wq},
        {"rtf that does not read falls back to text", {{"text/rtf", "VMR_PIECE|w|q"}}, wq},
        {"first text decides", {{"text/plain", "hello"}, {"text/rtf", rtf}}, std::nullopt},
        {"oversize payload", {{"text/plain", QByteArray(5000, 'x')}}, std::nullopt},
        {"oversize payload that starts like one", {{"text/plain", "VMR_PIECE|w|q" + QByteArray(5000, ' ')}}, std::nullopt},
        {"not text", {{"text/plain", QByteArray("\xff\xfe\x00", 3)}}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeDroppedPiece(c.reps), c.piece) << c.name;
    EXPECT_EQ(plainTextFromRTF("{\\rtf1 a\\par b\\'e9}"), QStringLiteral("a\nb\u00e9"));
    EXPECT_EQ(plainTextFromRTF("plain"), std::nullopt);
}

TEST(SetupRules, LimitsPerKind) {
    const struct {
        const char* name;
        const char* fen;
        ChessPiece piece;
        const char* target;
        bool allowed;
    } cases[] = {
        {"second white king", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", {PieceType::king, ChessColor::white}, "a1", false},
        {"king onto its own square", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", {PieceType::king, ChessColor::white}, "e1", true},
        {"ninth white pawn", "4k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", {PieceType::pawn, ChessColor::white}, "a3", false},
        {"pawn onto a pawn", "4k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", {PieceType::pawn, ChessColor::white}, "a2", true},
        {"ninth queen", "4k3/8/8/8/QQQQ4/8/QQQQ4/4K3 w - - 0 1", {PieceType::queen, ChessColor::white}, "h8", true},
        {"tenth queen", "4k3/8/8/Q7/QQQQ4/8/QQQQ4/4K3 w - - 0 1", {PieceType::queen, ChessColor::white}, "h8", false},
        {"tenth queen onto a queen", "4k3/8/8/Q7/QQQQ4/8/QQQQ4/4K3 w - - 0 1", {PieceType::queen, ChessColor::white}, "a2", true},
        {"eleventh black knight", "4k3/nnnnnnnn/nn6/8/8/8/8/4K3 w - - 0 1", {PieceType::knight, ChessColor::black}, "h1", false},
        {"black piece does not count for white", "4k3/8/8/8/8/8/pppppppp/4K3 w - - 0 1", {PieceType::pawn, ChessColor::white}, "a3", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(setupPlacementAllowed(ChessBoard(c.fen), c.piece, sq(c.target)), c.allowed) << c.name;

    const ChessBoard king("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    const auto white = availableSetupPalettePieces(king, ChessColor::white);
    ASSERT_EQ(white.size(), 5u);
    EXPECT_EQ(white.front().type, PieceType::queen);
    EXPECT_EQ(availableSetupPalettePieces(ChessBoard::empty(), ChessColor::black).front().type, PieceType::king);
}

TEST(SetupRules, CapturedPiecesAndIconGrid) {
    {
        const auto [white, black] = capturedPiecesRelativeToStart(ChessBoard());
        EXPECT_TRUE(white.empty());
        EXPECT_TRUE(black.empty());
    }
    {
        // 1.e4 d5 2.exd5: one black pawn lost.
        const auto [white, black] =
            capturedPiecesRelativeToStart(ChessBoard("rnbqkbnr/ppp1pppp/8/3P4/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2"));
        EXPECT_TRUE(white.empty());
        ASSERT_EQ(black.size(), 1u);
        EXPECT_EQ(black[0], ChessPiece(PieceType::pawn, ChessColor::black));
    }
    {
        // A promoted second queen: one pawn lost, no queen.
        const auto [white, black] =
            capturedPiecesRelativeToStart(ChessBoard("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPP1/RNBQKBNQ w Qkq - 0 1"));
        EXPECT_EQ(white, (std::vector<ChessPiece>{{PieceType::rook, ChessColor::white}, {PieceType::pawn, ChessColor::white}}));
    }
    {
        const auto [white, black] = capturedPiecesRelativeToStart(ChessBoard("4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
        EXPECT_EQ(white.size(), 15u);
        EXPECT_EQ(white.front().type, PieceType::queen);
        EXPECT_EQ(white.back().type, PieceType::pawn);
    }
    EXPECT_EQ(gridSpec(15, 38, 431), (IconGridSpec{true, 28}));
    EXPECT_EQ(gridSpec(6, 100, 431), (IconGridSpec{false, 70}));
    EXPECT_EQ(gridSpec(1, 200, 431), (IconGridSpec{true, 96}));
    EXPECT_EQ(gridSpec(0, 24, 100), (IconGridSpec{true, 28}));
}

TEST(SquareMarks, PreviousMoveIconsAndText) {
    ChessMove castle(sq("e1"), sq("g1"), PieceType::king, std::nullopt, SpecialMoveType::castling(CastlingSide::kingside));
    EXPECT_EQ(LastMoveHighlightSquares::squares(castle), (std::vector<ChessSquare>{sq("e1"), sq("g1"), sq("h1"), sq("f1")}));
    ChessMove long_(sq("e8"), sq("c8"), PieceType::king, std::nullopt, SpecialMoveType::castling(CastlingSide::queenside));
    EXPECT_EQ(LastMoveHighlightSquares::squares(long_), (std::vector<ChessSquare>{sq("e8"), sq("c8"), sq("a8"), sq("d8")}));
    EXPECT_TRUE(LastMoveHighlightSquares::squares(std::nullopt).empty());

    auto icon = [](const char* s, SquareIconAnnotation::Kind k, std::optional<std::string> text = std::nullopt) {
        SquareIconAnnotation i;
        i.square = sq(s);
        i.kind = k;
        i.text = std::move(text);
        return i;
    };
    using K = SquareIconAnnotation::Kind;
    const auto groups = groupSquareIcons({icon("b1", K::circle), icon("a2", K::numbers, "12"), icon("a2", K::circle),
                                          icon("a2", K::key), icon("a1", K::letters, "x")});
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].square, sq("a1"));
    EXPECT_EQ(groups[1].square, sq("a2"));
    EXPECT_EQ(groups[1].icons[0].kind, K::key);
    EXPECT_EQ(groups[1].icons[1].kind, K::numbers);
    EXPECT_EQ(groups[1].icons[2].kind, K::circle);
    EXPECT_EQ(manualSquareIconAlignment(2, 3), BadgeAlignment::bottomLeading);
    EXPECT_EQ(manualSquareIconAlignment(5, 2), BadgeAlignment::topTrailing);

    const auto four = manualSquareTextIcon(icon("a1", K::letters, "ABCDE"), 60, 60, false);
    ASSERT_EQ(four.characters.size(), 4u);
    EXPECT_EQ(four.characters[3], "D");
    EXPECT_EQ(four.offsets[3], QPointF(10.2, 10.2));
    EXPECT_NEAR(four.fontSize, 15.6, 1e-9);
    EXPECT_EQ(normalizedIconText(QStringLiteral(" a b c d e ")), "abcd");
    EXPECT_EQ(normalizedIconText(QStringLiteral("   ")), std::nullopt);
    // The prompt cuts after trimming, the board removes the spaces.
    EXPECT_EQ(promptAnswer(QStringLiteral(" a b c d e ")), QStringLiteral("a b "));
    EXPECT_EQ(normalizedIconText(*promptAnswer(QStringLiteral(" a b c d e "))), "ab");
    EXPECT_EQ(promptAnswer(std::nullopt), std::nullopt);
    EXPECT_EQ(capitalizedWords(QStringLiteral("dark GREEN")), "Dark Green");

    SquareHighlight red(sq("e4"), Color::redColor());
    EXPECT_TRUE(highlightsOutsideIcons({red}, {icon("e4", K::key)}).empty());
    EXPECT_EQ(highlightsOutsideIcons({red}, {icon("e5", K::key)}).size(), 1u);
}
