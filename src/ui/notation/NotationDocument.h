#pragma once
// The rendered run model as a rich text document: fonts, colours, links, highlight and one
// hanging indent per paragraph. The highlight can be moved in place without a new document.
#include <QFont>
#include <QTextDocument>

#include <vector>

#include "notation/NotationText.h"

namespace velmora::notation {

QColor toQColor(const RGBA& c);
// The monospaced system font (DejaVu Sans Mono here) at a size.
QFont notationFont(double pointSize, bool bold);

class NotationDocument {
public:
    // Replaces the document's content with the text.
    void build(QTextDocument& document, const NotationText& text, const NotationPalette& palette);
    // Applies the highlight flags of `text` (same runs as the last build) where they changed.
    void updateHighlight(QTextDocument& document, const NotationText& text, const NotationPalette& palette);
    const NotationText& text() const { return text_; }
    // Character position of each run.
    const std::vector<int>& runStarts() const { return starts_; }

private:
    NotationText text_;
    std::vector<int> starts_;
};

}  // namespace velmora::notation
