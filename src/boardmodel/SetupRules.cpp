#include "boardmodel/SetupRules.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace velmora {

const std::array<PieceType, 6>& setupPaletteOrder() {
    static const std::array<PieceType, 6> order{PieceType::king,   PieceType::queen,  PieceType::rook,
                                                PieceType::bishop, PieceType::knight, PieceType::pawn};
    return order;
}

int setupPieceLimit(PieceType type) {
    switch (type) {
    case PieceType::pawn: return 8;
    case PieceType::rook:
    case PieceType::knight:
    case PieceType::bishop: return 10;
    case PieceType::queen: return 9;
    case PieceType::king: return 1;
    }
    return 0;
}

namespace {
int countOf(const ChessBoard& board, PieceType type, ChessColor color) {
    int n = 0;
    for (const auto& rank : board.squares())
        for (const auto& p : rank)
            if (p && p->type == type && p->color == color) ++n;
    return n;
}
}  // namespace

std::vector<ChessPiece> availableSetupPalettePieces(const ChessBoard& board, ChessColor color,
                                                    const std::array<PieceType, 6>& order) {
    std::vector<ChessPiece> out;
    for (PieceType t : order)
        if (countOf(board, t, color) < setupPieceLimit(t)) out.emplace_back(t, color, false);
    return out;
}

bool setupPlacementAllowed(const ChessBoard& board, const ChessPiece& piece, ChessSquare square) {
    int count = countOf(board, piece.type, piece.color);
    const auto there = board.piece(square);
    if (there && there->type == piece.type && there->color == piece.color) --count;
    return count + 1 <= setupPieceLimit(piece.type);
}

std::optional<ChessPiece> decodePalettePayload(const QString& text) {
    const QStringList fields = text.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (fields.size() != 3 || fields[0] != QLatin1String("VMR_PIECE")) return std::nullopt;
    const ChessColor color = fields[1] == QLatin1String("w") ? ChessColor::white : ChessColor::black;
    const auto type = parsePieceType(fields[2].toStdString());
    if (!type) return std::nullopt;
    return ChessPiece(*type, color, false);
}

QString encodePalettePayload(const ChessPiece& piece) {
    return QStringLiteral("VMR_PIECE|%1|%2")
        .arg(QString::fromLatin1(rawValue(piece.color).data()), QString::fromLatin1(rawValue(piece.type).data()));
}

std::optional<QString> plainTextFromRTF(const QByteArray& rtf) {
    if (!rtf.startsWith("{\\rtf")) return std::nullopt;
    QString out;
    int depth = 0;
    // Groups that hold no document text (font and colour tables, styles, info).
    int skipDepth = -1;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char ch = rtf[i];
        if (ch == '{') {
            ++depth;
            continue;
        }
        if (ch == '}') {
            if (depth == skipDepth) skipDepth = -1;
            --depth;
            continue;
        }
        if (ch == '\\') {
            if (i + 1 >= rtf.size()) break;
            const char next = rtf[i + 1];
            if (next == '\\' || next == '{' || next == '}') {
                if (skipDepth < 0) out += QLatin1Char(next);
                ++i;
                continue;
            }
            if (next == '*') {
                if (skipDepth < 0) skipDepth = depth;
                ++i;
                continue;
            }
            if (next == '\'') {  // \'hh: a byte in the document's code page, read as Latin-1
                if (i + 3 < rtf.size() && skipDepth < 0)
                    out += QChar(QByteArray(rtf.constData() + i + 2, 2).toInt(nullptr, 16));
                i += 3;
                continue;
            }
            qsizetype j = i + 1;
            while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
            const QByteArray word = rtf.mid(i + 1, j - i - 1);
            if (j < rtf.size() && (rtf[j] == '-' || std::isdigit(static_cast<unsigned char>(rtf[j])))) {
                ++j;
                while (j < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[j]))) ++j;
            }
            if (j < rtf.size() && rtf[j] == ' ') ++j;
            if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info")
                if (skipDepth < 0) skipDepth = depth;
            if ((word == "par" || word == "line") && skipDepth < 0) out += QLatin1Char('\n');
            i = j - 1;
            continue;
        }
        if (ch == '\r' || ch == '\n') continue;
        if (skipDepth < 0 && depth > 0) out += QLatin1Char(ch);
    }
    return out.trimmed();
}

namespace {

std::optional<QString> readText(const QByteArray& data) {
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        auto decoder = QStringDecoder(QStringDecoder::Utf16);
        const QString text = decoder.decode(data);
        if (decoder.hasError()) return std::nullopt;
        return text;
    }
    auto utf8 = QStringDecoder(QStringDecoder::Utf8);
    const QString text = utf8.decode(data);
    if (!utf8.hasError()) return text;
    if (data.size() % 2 == 0) {
        auto utf16 = QStringDecoder(QStringDecoder::Utf16LE);
        const QString wide = utf16.decode(data);
        if (!utf16.hasError()) return wide;
    }
    return std::nullopt;
}

bool isRTF(const QString& mime) {
    return mime == QLatin1String("text/rtf") || mime == QLatin1String("application/rtf") ||
           mime == QLatin1String("text/richtext");
}

}  // namespace

std::optional<ChessPiece> decodeDroppedPiece(const std::vector<DropRepresentation>& reps) {
    for (const auto& rep : reps) {
        if (rep.data.isEmpty()) continue;
        // Never parse a large foreign payload: a piece payload is a dozen bytes.
        if (rep.data.size() > kMaxDropPayloadBytes) return std::nullopt;
        if (isRTF(rep.mimeType)) {
            if (auto text = plainTextFromRTF(rep.data)) return decodePalettePayload(*text);
        }
        if (auto text = readText(rep.data)) return decodePalettePayload(*text);
    }
    return std::nullopt;
}

std::pair<std::vector<ChessPiece>, std::vector<ChessPiece>> capturedPiecesRelativeToStart(const ChessBoard& board) {
    auto lost = [&](ChessColor color) {
        std::vector<ChessPiece> out;
        const std::pair<PieceType, int> army[] = {
            {PieceType::queen, 1}, {PieceType::rook, 2}, {PieceType::bishop, 2}, {PieceType::knight, 2}, {PieceType::pawn, 8}};
        for (const auto& [type, start] : army)
            for (int n = countOf(board, type, color); n < start; ++n) out.emplace_back(type, color, false);
        return out;
    };
    return {lost(ChessColor::white), lost(ChessColor::black)};
}

IconGridSpec gridSpec(int n, double panelWidth, double availableHeight) {
    auto sizeFor = [&](bool two) {
        const int rows = two ? (n + 1) / 2 : n;
        const double widthLimit = two ? std::floor((panelWidth - 2) * 0.5) : std::floor(panelWidth);
        const int gaps = std::max(rows - 1, 0);
        const double heightLimit = std::floor((availableHeight - 2.0 * gaps) / std::max(rows, 1));
        return std::max(std::min({widthLimit, heightLimit, 96.0}), 28.0);
    };
    const double one = sizeFor(false);
    const double two = sizeFor(true);
    if (one - 0.5 <= two) return {true, two};
    return {false, one};
}

}  // namespace velmora
