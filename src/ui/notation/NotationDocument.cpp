#include "ui/notation/NotationDocument.h"

#include <QFontDatabase>
#include <QTextBlock>
#include <QTextCursor>

namespace velmora::notation {

QColor toQColor(const RGBA& c) { return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a)); }

QFont notationFont(double pointSize, bool bold) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(pointSize > 0 ? pointSize : 13);
    f.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    return f;
}

namespace {
QTextCharFormat formatFor(const NotationRun& run, const NotationPalette& palette) {
    QTextCharFormat f;
    if (run.pointSize > 0) f.setFont(notationFont(run.pointSize, run.bold));
    if (run.color != ColorRole::none) f.setForeground(toQColor(palette.colorFor(run)));
    if (!run.link.empty()) {
        f.setAnchor(true);
        f.setAnchorHref(QString::fromStdString(run.link));
    }
    if (run.highlight) f.setBackground(toQColor(palette.highlightColor()));
    return f;
}

QTextBlockFormat blockFormatFor(const std::optional<ParagraphIndent>& indent) {
    QTextBlockFormat b;
    if (indent) {
        b.setLeftMargin(indent->head);
        b.setTextIndent(indent->firstLine - indent->head);
    }
    return b;
}
}  // namespace

void NotationDocument::build(QTextDocument& document, const NotationText& text, const NotationPalette& palette) {
    text_ = text;
    starts_.clear();
    document.clear();
    document.setDocumentMargin(0);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    int pos = 0;
    bool paragraphStart = true;
    for (const auto& run : text.runs) {
        if (paragraphStart) {
            cursor.setBlockFormat(blockFormatFor(run.indent));
            paragraphStart = false;
        }
        starts_.push_back(pos);
        const QTextCharFormat format = formatFor(run, palette);
        QString s = QString::fromStdString(run.text);
        const bool endsParagraph = s.endsWith(QLatin1Char('\n'));
        if (endsParagraph) s.chop(1);
        cursor.insertText(s, format);
        pos += int(s.size());
        if (endsParagraph) {
            cursor.insertBlock(QTextBlockFormat(), format);
            ++pos;
            paragraphStart = true;
        }
    }
    cursor.endEditBlock();
}

void NotationDocument::updateHighlight(QTextDocument& document, const NotationText& text, const NotationPalette& palette) {
    if (text.runs.size() != text_.runs.size()) {
        build(document, text, palette);
        return;
    }
    for (std::size_t i = 0; i < text.runs.size(); ++i) {
        if (text.runs[i].highlight == text_.runs[i].highlight) continue;
        QTextCursor c(&document);
        c.setPosition(starts_[i]);
        c.setPosition(starts_[i] + int(QString::fromStdString(text.runs[i].text).size()) -
                          (text.runs[i].text.back() == '\n' ? 1 : 0),
                      QTextCursor::KeepAnchor);
        QTextCharFormat f;
        if (text.runs[i].highlight) f.setBackground(toQColor(palette.highlightColor()));
        else f.setBackground(Qt::NoBrush);
        c.mergeCharFormat(f);
        text_.runs[i].highlight = text.runs[i].highlight;
    }
}

}  // namespace velmora::notation
