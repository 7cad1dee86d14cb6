#include "ui/notation/GamePrintView.h"

#include <QFontDatabase>
#include <QPainter>
#include <QTextDocument>

#include "chess/ChessBoard.h"
#include "notation/PGNPaneScanners.h"
#include "notation/PaneExportTexts.h"
#include "pgn/PGNExporter.h"

namespace velmora::notation {

QImage boardSnapshot(const std::string& fen, int size, bool coordinates) {
    QImage img(size, size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double sq = size / 8.0;
    std::string placement = fen.substr(0, fen.find(' '));
    int rank = 7, file = 0;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(sq * 0.8));
    p.setFont(font);
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f)
            p.fillRect(QRectF(f * sq, (7 - r) * sq, sq, sq), (r + f) % 2 ? QColor(240, 217, 181) : QColor(181, 136, 99));
    static const QString kGlyphs = QStringLiteral("KQRBNPkqrbnp");
    static const QString kSymbols = QStringLiteral("\u2654\u2655\u2656\u2657\u2658\u2659\u265A\u265B\u265C\u265D\u265E\u265F");
    for (char c : placement) {
        if (c == '/') { --rank; file = 0; continue; }
        if (c >= '1' && c <= '8') { file += c - '0'; continue; }
        const int idx = int(kGlyphs.indexOf(QLatin1Char(c)));
        if (idx >= 0 && rank >= 0 && file < 8) {
            p.setPen(Qt::black);
            p.drawText(QRectF(file * sq, (7 - rank) * sq, sq, sq), Qt::AlignCenter, kSymbols.mid(idx >= 6 ? idx : idx + 6, 1));
        }
        ++file;
    }
    if (coordinates) {
        QFont small(QStringLiteral("DejaVu Sans"));
        small.setPixelSize(std::max(8, int(sq * 0.18)));
        p.setFont(small);
        for (int f = 0; f < 8; ++f)
            p.drawText(QRectF(f * sq + 2, size - sq * 0.25, sq, sq * 0.25), Qt::AlignLeft, QString(QChar('a' + f)));
    }
    return img;
}

int printGame(const ChessGame& game, const std::optional<QImage>& boardImage, QPrinter& printer) {
    printer.setPageMargins(QMarginsF(50, 50, 50, 50), QPageLayout::Point);
    const QRectF page = printer.pageLayout().paintRect(QPageLayout::Point);
    const double width = page.width(), pageHeight = page.height();
    const std::string pgnText = PGNExporter::exportGames({game}, false);

    QTextDocument movetext;
    movetext.setDocumentMargin(0);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    movetext.setDefaultFont(mono);
    movetext.setTextWidth(width - 100);
    movetext.setPlainText(QString::fromStdString(pgnText));  // measured whole, as the printout reserves it
    const double totalHeight = std::ceil(movetext.size().height()) + 440 + 50;
    const double viewHeight = std::max(pageHeight, totalHeight);
    movetext.setPlainText(QString::fromStdString(std::string(PGNPaneScanners::extractMovetext(pgnText))));

    QPainter p;
    if (!p.begin(&printer)) return 0;
    const double scale = printer.resolution() / 72.0;
    p.scale(scale, scale);
    const auto slices = printPageRects(viewHeight, pageHeight);
    const PrintHeader header = printHeader(game);
    for (std::size_t i = 0; i < slices.size(); ++i) {
        if (i > 0) printer.newPage();
        // view coordinates grow upwards; page i shows the slice [y, y + h) counted from the bottom
        const double sliceTopFromViewTop = viewHeight - (slices[i].first + slices[i].second);
        p.save();
        p.translate(0, -sliceTopFromViewTop);
        p.setClipRect(QRectF(0, sliceTopFromViewTop, width, slices[i].second));
        // header
        QFont title = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        title.setPixelSize(18);
        title.setBold(true);
        p.setFont(title);
        p.setPen(Qt::black);
        p.drawText(QRectF(50, 50, width - 100, 30), Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(header.title));
        QFont details = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        details.setPixelSize(12);
        p.setFont(details);
        p.setPen(QColor(80, 80, 80));
        double y = 88;
        for (const auto& line : header.details) {
            p.drawText(QRectF(50, y, width - 100, 18), Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(line));
            y += 18;
        }
        // board
        const double boardTop = 50 + 120 + 20;
        if (boardImage) {
            const QRectF square((width - 280) / 2 + 50 - 50, boardTop, 280, 280);
            p.setPen(QPen(Qt::black, 1));
            p.drawRect(square.adjusted(-2, -2, 2, 2));
            p.drawImage(square, *boardImage);
        }
        // movetext
        p.translate(50, boardTop + 280 + 20);
        movetext.drawContents(&p);
        p.restore();
    }
    p.end();
    return int(slices.size());
}

}  // namespace velmora::notation
