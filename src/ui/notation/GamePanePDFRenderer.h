#pragma once
// Writes an export document as a paginated US-Letter PDF: the first page carries the title,
// metadata lines, FEN and board diagram, later pages a one-line running header; then a divider,
// the body flowed across the pages and "Page N of M" at the foot. Every PDF report of the
// application goes through here. Pagination lays the body out once and cuts it at line
// boundaries, keeping a heading line with the paragraph after it.
#include <QImage>
#include <QString>
#include <QTextDocument>

#include <memory>
#include <optional>
#include <vector>

#include "notation/GamePaneExportDocument.h"

namespace velmora::notation {

struct GamePanePDFLayout {
    double pageWidth = 612, pageHeight = 792;
    double leftMargin = 50, rightMargin = 50, topMargin = 50, bottomMargin = 50;
    double headerToDividerGap = 10, bodyTopSpacing = 14, bodyBottomSpacing = 12, footerHeight = 16;
    double contentWidth() const { return pageWidth - leftMargin - rightMargin; }
};

class GamePanePDFRenderer {
public:
    explicit GamePanePDFRenderer(const GamePaneExportDocument& document);
    ~GamePanePDFRenderer();

    // Writes the PDF atomically; the error text on failure ("Could not create the PDF context."),
    // with any existing file left as it was.
    std::optional<QString> write(const QString& path) const;

    // Each page's slice of the laid-out body: [top, bottom) in body coordinates.
    struct PageSlice {
        double top = 0, bottom = 0;
    };
    const std::vector<PageSlice>& pages() const { return pages_; }
    // Text of each page body (tests).
    QString pageText(std::size_t page) const;
    double firstPageHeaderHeight() const;
    double availableHeight(std::size_t page) const;

private:
    void paginate();
    double headerHeight(std::size_t page) const;

    GamePanePDFLayout layout_;
    std::unique_ptr<QTextDocument> title_, metadata_, fen_, running_, body_;
    std::optional<QImage> boardImage_;
    std::vector<PageSlice> pages_;
};

}  // namespace velmora::notation
