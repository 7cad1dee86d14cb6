#include "ui/notation/GamePanePDFRenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <cmath>

#include "annotations/GText.h"
#include "notation/PaneExportTexts.h"
#include "ui/notation/NotationDocument.h"

namespace velmora::notation {

namespace {

QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }

// A named font when installed, else the fallback.
QFont namedFont(const QString& family, double size, QFont fallback, QFont::Weight weight) {
    if (QFontDatabase::families().contains(family)) {
        QFont f(family);
        f.setPointSizeF(size);
        return f;
    }
    fallback.setPointSizeF(size);
    fallback.setWeight(weight);
    return fallback;
}

QFont systemFont(double size, QFont::Weight weight) {
    return namedFont(QString(), size, QFontDatabase::systemFont(QFontDatabase::GeneralFont), weight);
}

std::unique_ptr<QTextDocument> centredText(const QString& text, const QFont& font, const QColor& color, double width,
                                           double lineSpacing, bool wrapAnywhere) {
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentMargin(0);
    doc->setTextWidth(width);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(wrapAnywhere ? QTextOption::WrapAnywhere : QTextOption::WordWrap);
    doc->setDefaultTextOption(option);
    QTextCursor c(doc.get());
    QTextBlockFormat b;
    b.setAlignment(Qt::AlignHCenter);
    if (lineSpacing > 0) b.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    QTextCharFormat f;
    f.setFont(font);
    f.setForeground(color);
    c.setBlockFormat(b);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (i) c.insertBlock(b, f);
        c.insertText(lines[i], f);
    }
    return doc;
}

double textHeight(const QTextDocument* d) { return d ? std::ceil(d->size().height()) : 0; }

}  // namespace

GamePanePDFRenderer::GamePanePDFRenderer(const GamePaneExportDocument& document) {
    const double w = layout_.contentWidth();
    const QFont semibold21 = namedFont(QStringLiteral("Avenir Next Demi Bold"), 21, QFontDatabase::systemFont(QFontDatabase::GeneralFont), QFont::DemiBold);
    title_ = centredText(QString::fromStdString(document.title), semibold21, rgb(0.14, 0.15, 0.18), w, 0, false);
    QStringList kept;
    for (const auto& line : document.metadataLines)
        if (!text::trim(line).empty()) kept << QString::fromStdString(line);
    if (!kept.isEmpty()) {
        const QFont medium = namedFont(QStringLiteral("Avenir Next Medium"), 11.5, QFontDatabase::systemFont(QFontDatabase::GeneralFont), QFont::Medium);
        metadata_ = centredText(kept.join(QLatin1Char('\n')), medium, rgb(0.46, 0.45, 0.44), w, 2, false);
    }
    if (document.fen && !text::trim(*document.fen).empty()) {
        const QFont mono = namedFont(QStringLiteral("Menlo"), 10.5, QFontDatabase::systemFont(QFontDatabase::FixedFont), QFont::Normal);
        fen_ = centredText(QString::fromStdString(*document.fen), mono, rgb(0.28, 0.29, 0.32), w, 0, true);
    }
    const QFont running = namedFont(QStringLiteral("Avenir Next Demi Bold"), 11.5, QFontDatabase::systemFont(QFontDatabase::GeneralFont), QFont::DemiBold);
    running_ = centredText(QString::fromStdString(document.title), running, rgb(0.53, 0.49, 0.42), w, 0, false);
    if (document.boardImagePNG) {
        QImage img;
        if (img.loadFromData(document.boardImagePNG->data(), int(document.boardImagePNG->size()), "PNG")) boardImage_ = img;
    }

    // The body restyled for print: one monospaced face at 11 points, print colours, no links or
    // backgrounds, line spacing 3 and paragraph spacing 5, comment headings in their own style.
    body_ = std::make_unique<QTextDocument>();
    body_->setDocumentMargin(0);
    body_->setTextWidth(w);
    QTextCursor c(body_.get());
    const QFont regular = namedFont(QStringLiteral("Menlo"), 11, QFontDatabase::systemFont(QFontDatabase::FixedFont), QFont::Normal);
    const QFont bold = namedFont(QStringLiteral("Menlo-Bold"), 11, QFontDatabase::systemFont(QFontDatabase::FixedFont), QFont::DemiBold);
    const QFont heading = namedFont(QStringLiteral("Avenir Next Demi Bold"), 11.5, QFontDatabase::systemFont(QFontDatabase::GeneralFont), QFont::DemiBold);
    auto blockFormat = [](const std::optional<ParagraphIndent>& indent) {
        QTextBlockFormat b;
        b.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
        b.setBottomMargin(5);
        if (indent) {
            b.setLeftMargin(indent->head);
            b.setTextIndent(indent->firstLine - indent->head);
        }
        return b;
    };
    const auto& runs = document.body.runs;
    bool paragraphStart = true;
    std::size_t paragraphFirstRun = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto& run = runs[i];
        if (paragraphStart) {
            c.setBlockFormat(blockFormat(run.indent));
            paragraphStart = false;
            paragraphFirstRun = i;
        }
        QTextCharFormat f;
        f.setFont(run.bold ? bold : regular);
        std::optional<RGBA> color;
        if (run.color == ColorRole::explicitColor) color = run.explicitColor;
        else if (run.color != ColorRole::none) color = NotationPalette::defaultLight().colorFor(run);
        f.setForeground(toQColor(printBodyColor(color)));
        QString s = QString::fromStdString(run.text);
        const bool ends = s.endsWith(QLatin1Char('\n'));
        if (ends) s.chop(1);
        c.insertText(s, f);
        if (ends || i + 1 == runs.size()) {
            // comment heading at the start of the paragraph
            std::string paragraph;
            for (std::size_t k = paragraphFirstRun; k <= i; ++k) paragraph += runs[k].text;
            if (const auto range = commentHeadingRange(paragraph)) {
                QTextCursor h(body_.get());
                const int blockStart = c.block().position();
                const int from = int(QString::fromStdString(paragraph.substr(0, range->first)).size());
                const int len = int(QString::fromStdString(paragraph.substr(range->first, range->second)).size());
                h.setPosition(blockStart + from);
                h.setPosition(blockStart + from + len, QTextCursor::KeepAnchor);
                QTextCharFormat hf;
                hf.setFont(heading);
                hf.setForeground(rgb(0.22, 0.42, 0.34));
                h.mergeCharFormat(hf);
            }
        }
        if (ends) {
            c.insertBlock(blockFormat(std::nullopt), f);
            paragraphStart = true;
        }
    }
    paginate();
}

GamePanePDFRenderer::~GamePanePDFRenderer() = default;

double GamePanePDFRenderer::firstPageHeaderHeight() const { return headerHeight(0); }

double GamePanePDFRenderer::headerHeight(std::size_t page) const {
    if (page > 0) return textHeight(running_.get());
    double h = textHeight(title_.get());
    if (metadata_) h += textHeight(metadata_.get()) + 6;
    if (fen_) h += textHeight(fen_.get()) + 6;
    if (boardImage_) h += 188;
    return h;
}

double GamePanePDFRenderer::availableHeight(std::size_t page) const {
    const auto& L = layout_;
    return std::max(100.0, L.pageHeight - (L.topMargin + std::ceil(headerHeight(page)) + L.headerToDividerGap + L.bodyTopSpacing +
                                           L.bottomMargin + L.footerHeight + L.bodyBottomSpacing));
}

void GamePanePDFRenderer::paginate() {
    pages_.clear();
    QAbstractTextDocumentLayout* dl = body_->documentLayout();
    struct Unit {
        double top, bottom;
        std::vector<double> lineBreaks;  // y of every line start inside the unit
    };
    std::vector<Unit> units;
    std::vector<QTextBlock> blocks;
    for (QTextBlock b = body_->begin(); b.isValid(); b = b.next()) blocks.push_back(b);
    auto blockUnit = [&](std::size_t from, std::size_t to) {  // blocks [from, to]
        Unit u;
        u.top = dl->blockBoundingRect(blocks[from]).top();
        u.bottom = dl->blockBoundingRect(blocks[to]).bottom();
        for (std::size_t k = from; k <= to; ++k) {
            const QRectF r = dl->blockBoundingRect(blocks[k]);
            const QTextLayout* lay = blocks[k].layout();
            for (int l = 0; l < lay->lineCount(); ++l) u.lineBreaks.push_back(r.top() + lay->lineAt(l).y());
        }
        return u;
    };
    const bool onlyEmpty = body_->characterCount() <= 1;
    if (!onlyEmpty) {
        for (std::size_t i = 0; i < blocks.size();) {
            const std::string text = blocks[i].text().toStdString();
            std::size_t end = i;
            if (isHeadingLine(text)) {
                std::size_t j = i + 1;
                while (j < blocks.size() && text::trim(blocks[j].text().toStdString()).empty()) ++j;
                if (j < blocks.size()) end = j;
            }
            units.push_back(blockUnit(i, end));
            i = end + 1;
        }
    }
    std::size_t page = 0;
    std::optional<double> accTop;
    double accBottom = 0;
    for (std::size_t u = 0; u < units.size();) {
        const double avail = availableHeight(page);
        Unit& unit = units[u];
        if (accTop) {
            if (std::ceil(unit.bottom - *accTop) <= avail) {
                accBottom = unit.bottom;
                ++u;
            } else {
                pages_.push_back({*accTop, accBottom});
                accTop.reset();
                ++page;
            }
            continue;
        }
        if (std::ceil(unit.bottom - unit.top) <= avail) {
            accTop = unit.top;
            accBottom = unit.bottom;
            ++u;
            continue;
        }
        // an oversized unit: the lines that fit fill this page, the rest stays for the next
        double cut = unit.top;
        for (double y : unit.lineBreaks)
            if (y > unit.top && y - unit.top <= avail) cut = y;
        if (cut <= unit.top) cut = unit.top + avail;  // a single line taller than a page
        pages_.push_back({unit.top, cut});
        unit.top = cut;
        auto& lb = unit.lineBreaks;
        lb.erase(std::remove_if(lb.begin(), lb.end(), [&](double y) { return y < cut; }), lb.end());
        ++page;
    }
    if (accTop) pages_.push_back({*accTop, accBottom});
    if (pages_.empty()) pages_.push_back({0, 0});
}

QString GamePanePDFRenderer::pageText(std::size_t page) const {
    QString out;
    const auto& s = pages_.at(page);
    for (QTextBlock b = body_->begin(); b.isValid(); b = b.next()) {
        const QRectF r = body_->documentLayout()->blockBoundingRect(b);
        const QTextLayout* lay = b.layout();
        for (int l = 0; l < lay->lineCount(); ++l) {
            const QTextLine line = lay->lineAt(l);
            const double y = r.top() + line.y();
            if (y >= s.top && y < s.bottom) out += b.text().mid(line.textStart(), line.textLength()) + QLatin1Char('\n');
        }
    }
    return out;
}

std::optional<QString> GamePanePDFRenderer::write(const QString& path) const {
    const QString failure = QStringLiteral("Could not create the PDF context.");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return failure;
    {
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setCreator(QStringLiteral("Velmora"));
        QPainter p;
        if (!p.begin(&writer)) {
            file.cancelWriting();
            return failure;
        }
        const auto& L = layout_;
        const QFont footerFont = systemFont(10, QFont::Medium);
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            if (i > 0) writer.newPage();
            p.fillRect(QRectF(0, 0, L.pageWidth, L.pageHeight), Qt::white);
            double y = L.topMargin;
            auto drawCentred = [&](QTextDocument* d) {
                p.save();
                p.translate(L.leftMargin, y);
                d->drawContents(&p);
                p.restore();
                y += textHeight(d);
            };
            if (i == 0) {
                drawCentred(title_.get());
                if (metadata_) { y += 6; drawCentred(metadata_.get()); }
                if (fen_) { y += 6; drawCentred(fen_.get()); }
                if (boardImage_) {
                    y += 10;
                    const QRectF square(L.leftMargin + (L.contentWidth() - 178) / 2, y, 178, 178);
                    p.setPen(QPen(QColor::fromRgbF(0.86f, 0.86f, 0.86f), 1));
                    p.drawRect(square.adjusted(-0.5, -0.5, 0.5, 0.5));
                    p.setRenderHint(QPainter::SmoothPixmapTransform);
                    p.drawImage(square, *boardImage_);
                    y += 178;
                }
            } else {
                drawCentred(running_.get());
            }
            p.setPen(QPen(rgb(0.82, 0.80, 0.76), 1));
            p.drawLine(QPointF(L.leftMargin, y + 4), QPointF(L.leftMargin + L.contentWidth(), y + 4));
            const double bodyTop = y + 4 + L.bodyTopSpacing;
            const auto& slice = pages_[i];
            if (slice.bottom > slice.top) {
                p.save();
                p.translate(L.leftMargin, bodyTop - slice.top);
                const QRectF clip(0, slice.top, L.contentWidth(), slice.bottom - slice.top);
                p.setClipRect(clip);
                body_->drawContents(&p, clip);
                p.restore();
            }
            p.setFont(footerFont);
            p.setPen(QColor::fromRgbF(0.45f, 0.45f, 0.47f));
            p.drawText(QRectF(L.leftMargin, L.pageHeight - L.bottomMargin - L.footerHeight, L.contentWidth(), L.footerHeight),
                       Qt::AlignHCenter | Qt::AlignVCenter,
                       QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages_.size()));
        }
        if (!p.end()) {
            file.cancelWriting();
            return failure;
        }
    }
    if (!file.commit()) return failure;
    return std::nullopt;
}

}  // namespace velmora::notation
