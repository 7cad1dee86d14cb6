#pragma once
// The chess board of the board pane: a custom-painted widget over a BoardController. It paints
// the layers from the tiles up to the plan markers, turns mouse, key and drop events into the
// controller's calls, shows the square menu and, while a promotion waits, the promotion picker.
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "boardmodel/BoardController.h"

namespace velmora {

class GameViewModel;
class PromotionPicker;

class BoardWidget : public QWidget {
    Q_OBJECT
public:
    BoardWidget(GameViewModel& game, BoardHost& host, BoardAnalysis* analysis = nullptr,
                BoardStudyServices* services = nullptr, QWidget* parent = nullptr);
    ~BoardWidget() override;

    BoardController& controller() { return *controller_; }
    const BoardLayout& layout() const { return controller_->layout(); }

    // Device pixels per pixel used for the layout's snapping and the piece images; 0 follows the
    // screen (tests inject 2).
    void setScaleOverride(double scale);
    double layoutScale() const;

    // Where the square area lies in widget coordinates.
    QRectF boardRect() const;
    QPointF squareCenterInWidget(ChessSquare square) const;

    // Paints the whole board into a painter at the widget's current size (benchmarks, snapshots).
    void render(QPainter& painter);

    // Seams for the square menu's text prompt and message (tests answer them).
    using Prompter = std::function<std::optional<QString>(const QString& title, const QString& message, const QString& initial)>;
    using Informer = std::function<void(const QString& title, const QString& text)>;
    void setPrompter(Prompter prompter) { prompter_ = std::move(prompter); }
    void setInformer(Informer informer) { informer_ = std::move(informer); }
    // The menu shown for a square; the widget executes it on a right click (tests read it).
    QMenu* buildSquareMenu(ChessSquare square, QWidget* parent);

    PromotionPicker* promotionPicker() const;
    // Drops the kept images of the layers under the pieces, of the move lines and of the arrows
    // (benchmarks of the full paint).
    void invalidateStaticLayer();

    QSize sizeHint() const override { return {560, 520}; }
    QSize minimumSizeHint() const override { return {160, 140}; }

signals:
    void containerWidthChanged(double width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct PanelIcon {
        ChessPiece piece;
        QRectF rect;
        bool palette = false;
    };

    void relayout();
    QByteArray staticLayerKey(double dpr) const;
    void onControllerChanged();
    void syncPromotionPicker();
    QPointF toBoard(QPointF widgetPoint) const;
    std::vector<PanelIcon> panelIcons() const;
    QRectF indicatorRect() const;
    QRectF dragPieceRect() const;
    BoardModifiers modifiersOf(Qt::KeyboardModifiers mods) const;

    // What the kept layers are drawn from, read on the GUI thread; their painting reads nothing
    // else, so it may run on a pool thread.
    struct LayerScene;
    LayerScene gatherLayerScene(double dpr, const MoveOverlayLayers& layers, bool underPieces, bool arrows) const;

    // Painting, in layer order.
    static void paintTiles(QPainter& p, const LayerScene& s);
    static void paintPreviousMove(QPainter& p, const LayerScene& s);
    static void paintHighlights(QPainter& p, const LayerScene& s);
    static void paintPassedPawn(QPainter& p, const LayerScene& s);
    static void paintMouseArrowDraft(QPainter& p, const LayerScene& s);
    static void paintMotifOverlays(QPainter& p, const LayerScene& s);
    static void paintImportantSquares(QPainter& p, const LayerScene& s);
    static void paintMoveLines(QPainter& p, const LayerScene& s);
    void paintPieces(QPainter& p);
    void paintComparisons(QPainter& p);
    void paintSquareIcons(QPainter& p);
    static void paintArrows(QPainter& p, const LayerScene& s);
    void paintDragPiece(QPainter& p);
    void paintChips(QPainter& p, const MoveOverlayLayers& layers);
    void paintPlanOverlay(QPainter& p);
    void paintBorderAndLabels(QPainter& p);
    void paintSidePanel(QPainter& p);
    void drawPiece(QPainter& p, const ChessPiece& piece, const QRectF& box, bool nudge);

    std::unique_ptr<BoardController> controller_;
    double scaleOverride_ = 0;
    QPointer<PromotionPicker> picker_;
    Prompter prompter_;
    Informer informer_;
    // Gesture bookkeeping of the widget: a press on a chip, a palette icon or the indicator.
    std::optional<BoardMoveOverlay> pressedChip_;
    bool pressedChipAlternate_ = false;
    std::optional<ChessPiece> pressedPalettePiece_;
    QPointF pressedPalettePoint_;
    bool paletteDragging_ = false;
    bool pressedIndicator_ = false;
    bool pressedPlan_ = false;
    bool moving_ = false;
    std::vector<ChipPlacement> chipPlacements_;
    PlanOverlayModel planModel_;
    QImage staticLayer_;
    QByteArray staticLayerKey_;
    QImage lineLayer_;
    QByteArray lineLayerKey_;
    QImage arrowLayer_;
    QByteArray arrowLayerKey_;
};

}  // namespace velmora
