#include "ui/board/BoardWidget.h"

#include <QContextMenuEvent>
#include <QDataStream>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSemaphore>
#include <QThreadPool>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <cmath>

#include "boardmodel/ArrowGeometry.h"
#include "boardmodel/BoardMarks.h"
#include "boardmodel/MotifOverlays.h"
#include "boardmodel/PieceImages.h"
#include "game/GameViewModel.h"
#include "platform/NotificationCenter.h"
#include "ui/board/BoardGlyphs.h"
#include "ui/board/PromotionPicker.h"

namespace velmora {

namespace {

QFont boardFont(double pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    f.setWeight(weight);
    return f;
}

QRectF insetRect(const QRectF& r, double d) { return r.adjusted(d, d, -d, -d); }

// Draws a stroke of width w centred on the rectangle's edge, clipped to it: half of it shows.
// As four thin rectangles: filling them is much cheaper than stroking a path.
void strokeInside(QPainter& p, const QRectF& r, const QColor& c, double w) {
    const double h = w / 2;
    p.fillRect(QRectF(r.left(), r.top(), r.width(), h), c);
    p.fillRect(QRectF(r.left(), r.bottom() - h, r.width(), h), c);
    p.fillRect(QRectF(r.left(), r.top() + h, h, r.height() - 2 * h), c);
    p.fillRect(QRectF(r.right() - h, r.top() + h, h, r.height() - 2 * h), c);
}

void drawCapsuleText(QPainter& p, QPointF topLeft, const QString& text, const QFont& font, const QColor& fill,
                     double marginX, double marginY, std::optional<QColor> shadow, double maxWidth = 0) {
    const QFontMetricsF fm(font);
    double w = fm.horizontalAdvance(text) + 2 * marginX;
    if (maxWidth > 0) w = std::min(w, maxWidth);
    const double h = fm.height() + 2 * marginY;
    const QRectF r(topLeft, QSizeF(w, h));
    QPainterPath path;
    path.addRoundedRect(r, h / 2, h / 2);
    if (shadow) p.fillPath(path.translated(0, 1), *shadow);
    p.fillPath(path, fill);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, fm.elidedText(text, Qt::ElideRight, w - marginX));
}

}  // namespace

BoardWidget::BoardWidget(GameViewModel& game, BoardHost& host, BoardAnalysis* analysis, BoardStudyServices* services,
                         QWidget* parent)
    : QWidget(parent), controller_(std::make_unique<BoardController>(game, host, analysis, services)) {
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setMouseTracking(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(controller_.get(), &BoardController::changed, this, &BoardWidget::onControllerChanged);
    connect(controller_.get(), &BoardController::containerWidthChanged, this, &BoardWidget::containerWidthChanged);
    prompter_ = [this](const QString& title, const QString& message, const QString& initial) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(this, title, message, QLineEdit::Normal, initial, &ok);
        if (!ok) return std::nullopt;
        return text;
    };
    informer_ = [this](const QString& title, const QString& text) {
        QMessageBox::information(this, title, text);
    };
    relayout();
    syncPromotionPicker();
}

BoardWidget::~BoardWidget() = default;

void BoardWidget::setScaleOverride(double scale) {
    scaleOverride_ = scale;
    relayout();
    update();
}

double BoardWidget::layoutScale() const {
    if (scaleOverride_ > 0) return scaleOverride_;
    const double dpr = devicePixelRatioF();
    return dpr > 0 ? dpr : 2;
}

void BoardWidget::relayout() { controller_->computeLayout(width(), height(), layoutScale()); }

QRectF BoardWidget::boardRect() const {
    const BoardLayout& l = controller_->layout();
    return QRectF(l.leftPanel, 0, l.boardSize, l.boardSize);
}

QPointF BoardWidget::squareCenterInWidget(ChessSquare square) const {
    const BoardLayout& l = controller_->layout();
    return squareCenter(square, l.cellW, l.cellH, controller_->host().isBoardFlipped()) + QPointF(l.leftPanel, 0);
}

QPointF BoardWidget::toBoard(QPointF p) const { return p - QPointF(controller_->layout().leftPanel, 0); }

PromotionPicker* BoardWidget::promotionPicker() const { return picker_; }

void BoardWidget::onControllerChanged() {
    syncPromotionPicker();
    if (!moving_) update();
}

void BoardWidget::syncPromotionPicker() {
    const auto& pending = controller_->game().pendingPromotion();
    if (pending) {
        if (!picker_) {
            picker_ = new PromotionPicker(this);
            picker_->onSelect = [this](PieceType t) { controller_->choosePromotion(t); };
            picker_->onCancel = [this] { controller_->cancelPromotion(); };
        }
        picker_->setColor(pending->color);
        picker_->setGeometry(rect());
        if (!picker_->isVisible()) {
            picker_->show();
            picker_->raise();
            picker_->setFocus();
        }
    } else if (picker_) {
        picker_->hide();
        picker_->deleteLater();
        picker_ = nullptr;
        setFocus();
    }
}

// ---- events ----

void BoardWidget::resizeEvent(QResizeEvent* event) {
    relayout();
    if (picker_) picker_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void BoardWidget::showEvent(QShowEvent* event) {
    controller_->appear();
    QWidget::showEvent(event);
}

void BoardWidget::hideEvent(QHideEvent* event) {
    controller_->disappear();
    QWidget::hideEvent(event);
}

BoardModifiers BoardWidget::modifiersOf(Qt::KeyboardModifiers m) const {
    // Read at handler time as well, so a key pressed during a drag counts.
    const Qt::KeyboardModifiers now = m | QGuiApplication::queryKeyboardModifiers();
    return {bool(now & Qt::ShiftModifier), bool(now & Qt::ControlModifier), bool(now & Qt::AltModifier),
            bool(now & Qt::MetaModifier)};
}

QRectF BoardWidget::indicatorRect() const {
    const BoardLayout& l = controller_->layout();
    return QRectF(l.leftPanel + l.boardSize + (l.rightPanel - l.indicatorSize) * 0.5,
                  (l.boardSize - l.indicatorSize) * 0.5, l.indicatorSize, l.indicatorSize);
}

std::vector<BoardWidget::PanelIcon> BoardWidget::panelIcons() const {
    const BoardLayout& l = controller_->layout();
    const BoardHost& host = controller_->host();
    const ChessBoard& board = controller_->game().board();
    const bool setup = host.isPositionSetupMode();
    std::vector<ChessPiece> upper, lower;
    if (setup) {
        upper = availableSetupPalettePieces(board, ChessColor::white);
        lower = availableSetupPalettePieces(board, ChessColor::black);
    } else if (host.showCapturedPieces()) {
        auto lost = capturedPiecesRelativeToStart(board);
        upper = std::move(lost.first);
        lower = std::move(lost.second);
    }
    const double available = l.boardSize * 0.5 - 4;
    const double x0 = l.leftPanel + l.boardSize;
    std::vector<PanelIcon> icons;
    auto place = [&](const std::vector<ChessPiece>& pieces, bool top) {
        if (pieces.empty()) return;
        const IconGridSpec spec = gridSpec(int(pieces.size()), l.rightPanel, available);
        const int columns = spec.twoColumns ? 2 : 1;
        const int rows = (int(pieces.size()) + columns - 1) / columns;
        const double columnWidth = spec.twoColumns ? (l.rightPanel - 2) / 2 : l.rightPanel;
        const double height = rows * spec.size + (rows - 1) * 2;
        const double y0 = top ? 0 : l.boardSize - height;
        for (int i = 0; i < int(pieces.size()); ++i) {
            const int row = i / columns, col = i % columns;
            const double cx = x0 + col * (columnWidth + 2) + columnWidth / 2;
            const double cy = y0 + row * (spec.size + 2) + spec.size / 2;
            icons.push_back({pieces[size_t(i)], QRectF(cx - spec.size / 2, cy - spec.size / 2, spec.size, spec.size), setup});
        }
    };
    place(upper, true);
    place(lower, false);
    return icons;
}

void BoardWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPointF pos = event->position();
    pressedChip_.reset();
    pressedPalettePiece_.reset();
    paletteDragging_ = false;
    pressedIndicator_ = false;
    pressedPlan_ = false;
    if (indicatorRect().contains(pos)) {
        pressedIndicator_ = true;
        return;
    }
    for (const auto& icon : panelIcons())
        if (icon.palette && icon.rect.contains(pos)) {
            pressedPalettePiece_ = icon.piece;
            pressedPalettePoint_ = pos;
            return;
        }
    const QPointF b = toBoard(pos);
    if (!chipPlacements_.empty() && controller_->gestureAttached()) {
        if (auto chip = chipAt(chipPlacements_, b)) {
            pressedChip_ = chip->overlay;
            pressedChipAlternate_ = event->modifiers() & Qt::AltModifier;
            return;
        }
    }
    if (controller_->host().planModeEnabled() && !controller_->state().mouseArrowStartSquare &&
        !controller_->host().isPositionSetupMode()) {
        pressedPlan_ = true;
        return;
    }
    controller_->pointerPressed(b);
}

QRectF BoardWidget::dragPieceRect() const {
    const auto& loc = controller_->game().dragLocation();
    if (!loc) return {};
    const BoardLayout& l = controller_->layout();
    const double m = std::min(l.cellW, l.cellH) * 1.6;
    return QRectF(l.leftPanel + loc->x - m, loc->y - m, 2 * m, 2 * m);
}

void BoardWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    if (pressedPalettePiece_) {
        if (!paletteDragging_ && QLineF(pos, pressedPalettePoint_).length() < 3) return;
        paletteDragging_ = true;
        controller_->paletteDragMoved(*pressedPalettePiece_, toBoard(pos));
        return;
    }
    if (pressedChip_ || pressedIndicator_ || pressedPlan_) return;
    // Only the dragged piece's old and new places are repainted.
    const QRectF before = dragPieceRect();
    moving_ = true;
    controller_->pointerMoved(toBoard(pos), modifiersOf(event->modifiers()));
    moving_ = false;
    const QRectF after = dragPieceRect();
    if (before.isNull() && !after.isNull()) update();  // the piece left its square
    else if (!before.isNull() || !after.isNull()) update(before.united(after).toAlignedRect());
}

void BoardWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPointF pos = event->position();
    if (pressedIndicator_) {
        pressedIndicator_ = false;
        if (indicatorRect().contains(pos)) controller_->sideToMoveIndicatorClicked();
        return;
    }
    if (pressedPalettePiece_) {
        const ChessPiece piece = *pressedPalettePiece_;
        pressedPalettePiece_.reset();
        if (paletteDragging_) controller_->paletteDragEnded(piece, toBoard(pos));
        else controller_->paletteTapped(piece);
        paletteDragging_ = false;
        update();
        return;
    }
    if (pressedChip_) {
        const BoardMoveOverlay chip = *pressedChip_;
        pressedChip_.reset();
        if (auto hit = chipAt(chipPlacements_, toBoard(pos)); hit && moveKey(hit->overlay) == moveKey(chip)) {
            if (pressedChipAlternate_) controller_->tools().handleChipAlternateClick(chip);
            else controller_->tools().handleChipPrimaryClick(chip);
        }
        return;
    }
    if (pressedPlan_) {
        pressedPlan_ = false;
        const BoardHost& host = controller_->host();
        if (!host.planShowMoveNumbers()) return;
        std::vector<PlanMarkerHitTarget> targets;
        for (const auto& m : planModel_.markers) targets.push_back({m.id, m.position, QSizeF(m.size * 1.48, m.size * 0.96)});
        const auto id = PlanMarkerHitTesting::closestTargetID(toBoard(pos), targets);
        if (!id) return;
        for (const auto& m : planModel_.markers)
            if (m.id == *id) {
                const PlanMarkerSelection s = selectionFor(m);
                if (host.planShowVariationsAsPlan() && !host.planShowRepertoireFlow())
                    controller_->game().setActiveVariation(s.variationId
                                                               ? controller_->game().resolveVariationContext(s.ply, s.variationId)
                                                               : std::nullopt);
                controller_->game().jumpTo(s.ply);
                return;
            }
        return;
    }
    controller_->pointerReleased(toBoard(pos), modifiersOf(event->modifiers()));
}

QMenu* BoardWidget::buildSquareMenu(ChessSquare square, QWidget* parent) {
    const SquareMenuState state = controller_->squareMenuState(square);
    auto* menu = new QMenu(parent);
    std::function<void(QMenu*, const std::vector<SquareMenuItem>&)> fill = [&](QMenu* into, const auto& items) {
        for (const SquareMenuItem& item : items) {
            if (item.kind == SquareMenuItem::Kind::separator) {
                into->addSeparator();
                continue;
            }
            if (item.kind == SquareMenuItem::Kind::submenu) {
                QMenu* sub = into->addMenu(item.title);
                sub->setEnabled(item.enabled);
                fill(sub, item.children);
                continue;
            }
            QAction* action = into->addAction(item.title);
            action->setEnabled(item.enabled);
            if (item.checked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            connect(action, &QAction::triggered, this, [this, item, state] {
                switch (item.effect) {
                case SquareMenuItem::Effect::post:
                    controller_->postMenuChoice(state.square, item.notification, item.userInfo);
                    break;
                case SquareMenuItem::Effect::describeHighlight:
                    if (state.highlightDescription && !state.highlightDescription->isEmpty() && informer_)
                        informer_(QStringLiteral("Highlight on ") + QString::fromStdString(state.square.notation()),
                                  *state.highlightDescription);
                    break;
                case SquareMenuItem::Effect::promptLetters:
                case SquareMenuItem::Effect::promptNumbers: {
                    const bool letters = item.effect == SquareMenuItem::Effect::promptLetters;
                    const auto kind = letters ? SquareIconAnnotation::Kind::letters : SquareIconAnnotation::Kind::numbers;
                    QString initial;
                    for (const auto& icon : state.currentSquareIcons)
                        if (icon.kind == kind && icon.text) initial = QString::fromStdString(*icon.text);
                    const QString message = QStringLiteral("Enter up to four characters for ") +
                                            QString::fromStdString(state.square.notation()) + QStringLiteral(".");
                    const auto answer = promptAnswer(
                        prompter_ ? prompter_(letters ? QStringLiteral("Letter Label") : QStringLiteral("Number Label"),
                                              message, initial)
                                  : std::nullopt);
                    if (!answer) break;
                    controller_->postMenuChoice(state.square, QString::fromLatin1(NotificationName::boardSetSquareIcon),
                                                {{QStringLiteral("kind"), letters ? QStringLiteral("L") : QStringLiteral("N")},
                                                 {QStringLiteral("text"), *answer}});
                    break;
                }
                }
            });
        }
    };
    fill(menu, velmora::buildSquareMenu(state));
    return menu;
}

void BoardWidget::contextMenuEvent(QContextMenuEvent* event) {
    const auto square = BoardHitTester::hitTest(toBoard(event->pos()), QSizeF(layout().boardSize, layout().boardSize),
                                                controller_->host().isBoardFlipped());
    if (!square || picker_) return;
    QMenu* menu = buildSquareMenu(*square, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void BoardWidget::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        controller_->escape();
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace {
std::vector<DropRepresentation> representationsOf(const QMimeData* mime) {
    std::vector<DropRepresentation> reps;
    for (const char* type : {"text/plain;charset=utf-8", "text/plain;charset=UTF-8", "text/plain", "text/rtf",
                             "application/rtf", "text/richtext"}) {
        const QString t = QString::fromLatin1(type);
        if (!mime->hasFormat(t)) continue;
        reps.push_back({t, mime->data(t).left(kMaxDropPayloadBytes + 1)});
    }
    return reps;
}
}  // namespace

void BoardWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (controller_->canAcceptDrop() && !representationsOf(event->mimeData()).empty()) event->acceptProposedAction();
    else event->ignore();
}

void BoardWidget::dragMoveEvent(QDragMoveEvent* event) {
    if (controller_->canAcceptDrop()) event->acceptProposedAction();
    else event->ignore();
}

void BoardWidget::dropEvent(QDropEvent* event) {
    if (controller_->dropPayload(representationsOf(event->mimeData()), toBoard(event->position())))
        event->acceptProposedAction();
    else
        event->ignore();
}

bool BoardWidget::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        if (controller_->host().planModeEnabled() && controller_->host().planShowMoveNumbers()) {
            std::vector<PlanMarkerHitTarget> targets;
            for (const auto& m : planModel_.markers)
                targets.push_back({m.id, m.position, QSizeF(m.size * 1.48, m.size * 0.96)});
            if (auto id = PlanMarkerHitTesting::closestTargetID(toBoard(help->pos()), targets)) {
                for (const auto& m : planModel_.markers)
                    if (m.id == *id) {
                        QToolTip::showText(help->globalPos(), QString::fromStdString(PlanOverlay::markerHelpText(m)), this);
                        return true;
                    }
            }
        }
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    return QWidget::event(e);
}

// ---- painting ----

void BoardWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    render(p);
}

QByteArray BoardWidget::staticLayerKey(double dpr) const {
    // Everything the layers below the pieces are drawn from; equal keys draw equal pixels.
    const BoardLayout& l = controller_->layout();
    const BoardHost& host = controller_->host();
    const auto& game = controller_->game();
    const BoardStudyTools& tools = controller_->tools();
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    out << l.boardSize << dpr << host.isBoardFlipped() << host.lightSquareTexture().value_or(QString())
        << host.darkSquareTexture().value_or(QString());
    for (auto role : {BoardColorRole::boardLightSquare, BoardColorRole::boardDarkSquare, BoardColorRole::moveHighlight})
        out << tools.paletteColor(role).rgba();
    for (const auto& s : tools.previousMoveSquares()) out << s.file << s.rank;
    out << -1;
    for (const auto& h : highlightsOutsideIcons(game.squareHighlights(), game.squareIcons()))
        out << h.square.file << h.square.rank << toQColor(h.color).rgba();
    out << -1;
    if (const auto& z = controller_->state().passedPawnSquareOverlay)
        for (const auto& s : z->highlightedSquares) out << s.file << s.rank;
    out << -1;
    if (const auto& a = controller_->state().mouseArrowStartSquare) out << a->file << a->rank << controller_->state().mouseArrowColorName;
    out << -1;
    for (const auto& o : currentAnalysisSquareOverlays(tools.motifOverlayInputs(l.cellW, l.cellH)))
        out << QByteArray::fromStdString(o.id) << o.numberedBadgeIndex << o.numberedBadgeCount << o.hidesDuplicateBadge
            << game.board().piece(o.square).has_value();
    out << -1 << host.planShowImportantSquares();
    if (host.planShowImportantSquares())
        for (const auto& s : host.planImportantSquares()) out << s.file << s.rank;
    return key;
}

struct BoardWidget::LayerScene {
    BoardLayout layout;
    bool flipped = false;
    double dpr = 1;
    QImage lightTile, darkTile;
    QColor light, dark, moveHighlight;
    std::vector<ChessSquare> previousMove;
    std::vector<SquareHighlight> highlights;
    std::vector<ChessSquare> passedPawn;
    std::optional<ChessSquare> arrowDraftStart;
    QColor arrowDraftColor;
    std::vector<BoardMotifSquareOverlay> motifs;
    std::array<bool, 64> occupied{};
    std::vector<ChessSquare> importantSquares;
    const MoveOverlayLayers* layers = nullptr;
    std::vector<ArrowAnnotation> arrows;
};

BoardWidget::LayerScene BoardWidget::gatherLayerScene(double dpr, const MoveOverlayLayers& layers, bool underPieces,
                                                      bool arrows) const {
    const BoardLayout& l = controller_->layout();
    const BoardHost& host = controller_->host();
    const auto& game = controller_->game();
    const BoardStudyTools& tools = controller_->tools();
    LayerScene s;
    s.layout = l;
    s.flipped = host.isBoardFlipped();
    s.dpr = dpr;
    s.layers = &layers;
    if (arrows) s.arrows = tools.displayedBoardArrows();
    if (!underPieces) return s;
    const int tilePixels = int(std::ceil(l.cellW * dpr));
    if (const auto name = host.lightSquareTexture()) s.lightTile = BoardTextureProvider::shared().tile(*name, tilePixels);
    if (const auto name = host.darkSquareTexture()) s.darkTile = BoardTextureProvider::shared().tile(*name, tilePixels);
    s.light = tools.paletteColor(BoardColorRole::boardLightSquare);
    s.dark = tools.paletteColor(BoardColorRole::boardDarkSquare);
    s.moveHighlight = tools.paletteColor(BoardColorRole::moveHighlight);
    s.previousMove = tools.previousMoveSquares();
    s.highlights = highlightsOutsideIcons(game.squareHighlights(), game.squareIcons());
    if (const auto& z = controller_->state().passedPawnSquareOverlay) s.passedPawn = z->highlightedSquares;
    s.arrowDraftStart = controller_->state().mouseArrowStartSquare;
    if (s.arrowDraftStart)
        s.arrowDraftColor =
            toQColor(menuHighlightColor(controller_->state().mouseArrowColorName).value_or(BoardNamedColor::green));
    s.motifs = currentAnalysisSquareOverlays(tools.motifOverlayInputs(l.cellW, l.cellH));
    for (int i = 0; i < 64; ++i) s.occupied[size_t(i)] = game.board().piece(ChessSquare(i % 8, i / 8)).has_value();
    if (host.planShowImportantSquares()) s.importantSquares = sortedImportantSquares(host.planImportantSquares());
    return s;
}

namespace {

// Qt's raster engine hands every fill of more than about a hundred spans (most antialiased
// shapes) to the global thread pool in pieces and waits for them; on a busy machine those
// hand-offs cost several times the fills. A fill made on a pool thread is not split, so each kept
// layer is painted whole on a pool thread of its own while the GUI thread waits; a layer that
// finds no free pool thread, or has no antialiased shape to split, is painted here.
struct LayerJob {
    std::function<void()> paint;
    bool offThread = true;
};

void paintOnPoolThreads(const std::vector<LayerJob>& jobs) {
    QSemaphore done;
    int started = 0;
    for (const auto& [job, offThread] : jobs) {
        if (offThread && QThreadPool::globalInstance()->tryStart([&job, &done] {
                job();
                done.release();
            }))
            ++started;
        else
            job();
    }
    done.acquire(started);
}

}  // namespace

void BoardWidget::render(QPainter& p) {
    relayout();
    const BoardLayout& l = controller_->layout();
    p.fillRect(QRectF(0, 0, width(), height()), controller_->host().surroundPanelColor());
    p.save();
    p.translate(l.leftPanel, 0);
    p.setClipRect(QRectF(0, 0, l.boardSize, l.boardSize));
    // The layers under the pieces change with the position's marks and study overlays, the move
    // lines with the moves shown, the arrows with the marks; none with a drag or new chip values.
    // Each is kept as an image and painted again only when what it shows changes.
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const int pixels = int(std::ceil(l.boardSize * dpr));
    const MoveOverlayLayers layers = computeMoveOverlayLayers(controller_->tools().moveOverlayInputs());
    if (pixels > 0) {
        const QByteArray key = staticLayerKey(dpr);
        // The move lines depend on the moves, not on the values their chips show.
        QByteArray lineKey;
        QDataStream lineOut(&lineKey, QIODevice::WriteOnly);
        lineOut << l.boardSize << dpr << controller_->host().isBoardFlipped();
        for (const auto* list : {&layers.lines, &layers.pieceOptionLines}) {
            for (const auto& o : *list)
                lineOut << o.from.file << o.from.rank << o.to.file << o.to.rank << int(o.source)
                        << toQColor(overlayLineColor(o)).rgba() << o.to.file + 8 * o.to.rank;
            lineOut << -1;
        }
        QByteArray arrowKey;
        QDataStream arrowOut(&arrowKey, QIODevice::WriteOnly);
        arrowOut << l.boardSize << dpr << controller_->host().isBoardFlipped();
        for (const auto& a : controller_->tools().displayedBoardArrows())
            arrowOut << a.from.file << a.from.rank << a.to.file << a.to.rank << toQColor(a.color).rgba() << qint64(a.thin);
        const bool underStale = key != staticLayerKey_ || staticLayer_.width() != pixels;
        const bool linesStale = lineKey != lineLayerKey_ || lineLayer_.width() != pixels;
        const bool arrowsStale = arrowKey != arrowLayerKey_ || arrowLayer_.width() != pixels;
        if (underStale || linesStale || arrowsStale) {
            const LayerScene scene = gatherLayerScene(dpr, layers, underStale, arrowsStale);
            auto fresh = [&](QImage& image) {
                if (image.width() != pixels || image.devicePixelRatio() != dpr) {
                    image = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
                    image.setDevicePixelRatio(dpr);
                }
                image.fill(Qt::transparent);
            };
            // Each job paints only its own image from the gathered scene.
            std::vector<LayerJob> jobs;
            if (underStale) {
                fresh(staticLayer_);
                // The tiles alone are image blits and plain fills: not worth a hand-off.
                const bool tilesOnly = scene.previousMove.empty() && scene.highlights.empty() && scene.passedPawn.empty() &&
                                       !scene.arrowDraftStart && scene.motifs.empty() && scene.importantSquares.empty();
                jobs.push_back({[this, &scene] {
                    QPainter layer(&staticLayer_);
                    paintTiles(layer, scene);
                    layer.setRenderHint(QPainter::Antialiasing);
                    paintPreviousMove(layer, scene);
                    paintHighlights(layer, scene);
                    paintPassedPawn(layer, scene);
                    paintMouseArrowDraft(layer, scene);
                    paintMotifOverlays(layer, scene);
                    paintImportantSquares(layer, scene);
                }, !tilesOnly});
            }
            if (linesStale) {
                fresh(lineLayer_);
                jobs.push_back({[this, &scene] {
                    QPainter layer(&lineLayer_);
                    layer.setRenderHint(QPainter::Antialiasing);
                    paintMoveLines(layer, scene);
                }, !layers.lines.empty() || !layers.pieceOptionLines.empty()});
            }
            if (arrowsStale) {
                fresh(arrowLayer_);
                jobs.push_back({[this, &scene] {
                    QPainter layer(&arrowLayer_);
                    layer.setRenderHint(QPainter::Antialiasing);
                    paintArrows(layer, scene);
                }, !scene.arrows.empty()});
            }
            paintOnPoolThreads(jobs);
            staticLayerKey_ = key;
            lineLayerKey_ = lineKey;
            arrowLayerKey_ = arrowKey;
        }
        p.drawImage(QPointF(0, 0), staticLayer_);
        if (!layers.lines.empty() || !layers.pieceOptionLines.empty()) p.drawImage(QPointF(0, 0), lineLayer_);
    }
    p.setRenderHint(QPainter::Antialiasing);
    paintPieces(p);
    paintComparisons(p);
    paintSquareIcons(p);
    if (pixels > 0 && !controller_->tools().displayedBoardArrows().empty()) p.drawImage(QPointF(0, 0), arrowLayer_);
    paintDragPiece(p);
    paintChips(p, layers);
    paintPlanOverlay(p);
    p.restore();
    p.setRenderHint(QPainter::Antialiasing);
    paintBorderAndLabels(p);
    paintSidePanel(p);
}

void BoardWidget::invalidateStaticLayer() {
    staticLayerKey_.clear();
    lineLayerKey_.clear();
    arrowLayerKey_.clear();
}

void BoardWidget::paintTiles(QPainter& p, const LayerScene& s) {
    const BoardLayout& l = s.layout;
    // Edges on whole device pixels, so neighbouring tiles meet without a seam.
    auto edge = [&](int i) { return std::round(i * l.cellW * s.dpr) / s.dpr; };
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) {
            const bool isLight = (file + rank) % 2 == 1;
            const BoardCell c = BoardCoordinateMapper::boardToView(file, rank, s.flipped);
            const QRectF r(QPointF(edge(c.col), edge(c.row)), QPointF(edge(c.col + 1), edge(c.row + 1)));
            const QImage& tile = isLight ? s.lightTile : s.darkTile;
            if (!tile.isNull()) p.drawImage(r, tile);
            else p.fillRect(r, isLight ? s.light : s.dark);
        }
}

void BoardWidget::paintPreviousMove(QPainter& p, const LayerScene& s) {
    const BoardLayout& l = s.layout;
    const bool flipped = s.flipped;
    const QColor c = s.moveHighlight;
    const double m = std::min(l.cellW, l.cellH);
    for (const auto& sq : s.previousMove) {
        if (!sq.isOnBoard()) continue;
        const QRectF r = squareRect(sq, l.cellW, l.cellH, flipped);
        p.fillRect(r, withOpacity(c, 0.16));
        strokeInside(p, r, withOpacity(c, 0.95), std::max(m * 0.04, 2.0));
    }
}

void BoardWidget::paintHighlights(QPainter& p, const LayerScene& s) {
    const BoardLayout& l = s.layout;
    const bool flipped = s.flipped;
    for (const auto& h : s.highlights) {
        if (!h.square.isOnBoard()) continue;
        p.fillRect(squareRect(h.square, l.cellW, l.cellH, flipped), withOpacity(toQColor(h.color), 0.35));
    }
}

void BoardWidget::paintPassedPawn(QPainter& p, const LayerScene& s) {
    const BoardLayout& l = s.layout;
    const bool flipped = s.flipped;
    const double m = std::min(l.cellW, l.cellH);
    for (const auto& sq : s.passedPawn) {
        const QRectF r = squareRect(sq, l.cellW, l.cellH, flipped);
        p.fillRect(r, srgb(0.08, 0.63, 0.98, 0.24));
        p.setPen(QPen(srgb(0.02, 0.45, 0.78, 0.34), std::max(0.018 * m, 1.0)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    }
}

void BoardWidget::paintMouseArrowDraft(QPainter& p, const LayerScene& scene) {
    const auto& start = scene.arrowDraftStart;
    if (!start) return;
    const BoardLayout& l = scene.layout;
    const QRectF r = squareRect(*start, l.cellW, l.cellH, scene.flipped);
    const double s = std::min(l.cellW, l.cellH);
    const QColor c = scene.arrowDraftColor;
    QPainterPath path;
    path.addRoundedRect(r, 0.12 * s, 0.12 * s);
    p.fillPath(path, withOpacity(c, 0.16));
    QPen pen(withOpacity(c, 0.95), std::max(0.05 * s, 2.0), Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setDashPattern({6 / pen.widthF(), 4 / pen.widthF()});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    const double g = std::max(0.34 * s, 12.0);
    p.fillPath(BoardGlyphs::turnArrow(QRectF(r.center().x() - g / 2, r.center().y() - g / 2, g, g)), withOpacity(c, 0.95));
}

void BoardWidget::paintMotifOverlays(QPainter& p, const LayerScene& s) {
    const BoardLayout& l = s.layout;
    const bool flipped = s.flipped;
    const auto& overlays = s.motifs;
    if (overlays.empty()) return;
    const double m = std::min(l.cellW, l.cellH);
    using Region = KeySquare::AnnotationRegion;
    using Style = KeySquare::AnnotationStyle;
    const QFont badgeFont = boardFont(10, QFont::Black);
    for (const auto& o : overlays) {
        const QRectF r = squareRect(o.square, l.cellW, l.cellH, flipped);
        if (o.drawsRegionDecoration) {
            QPainterPath region;
            switch (o.annotationRegion) {
            case Region::full: region.addRect(r); break;
            case Region::topLeftTriangle: region.addPolygon(QPolygonF({r.topLeft(), r.topRight(), r.bottomLeft()})); break;
            case Region::topRightTriangle: region.addPolygon(QPolygonF({r.topLeft(), r.topRight(), r.bottomRight()})); break;
            case Region::bottomLeftTriangle: region.addPolygon(QPolygonF({r.topLeft(), r.bottomLeft(), r.bottomRight()})); break;
            case Region::bottomRightTriangle: region.addPolygon(QPolygonF({r.topRight(), r.bottomLeft(), r.bottomRight()})); break;
            }
            region.closeSubpath();
            if (o.annotationRegion == Region::full) p.fillRect(r, o.fill);
            else p.fillPath(region, o.fill);
            if (o.drawsRegionOutline) {
                // Centred on the region's edge and kept inside the square: half of it shows.
                if (o.annotationRegion == Region::full) {
                    strokeInside(p, r, o.stroke, o.lineWidth);
                } else {
                    p.save();
                    p.setClipRect(r, Qt::IntersectClip);
                    p.setPen(QPen(o.stroke, o.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
                    p.setBrush(Qt::NoBrush);
                    p.drawPath(region);
                    p.restore();
                }
            }
        }
        if (o.drawsInnerMarker) {
            p.setPen(QPen(withOpacity(o.stroke, 0.92), std::max(o.lineWidth * 0.7, 1.0)));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(insetRect(r, m * 0.18));
        }
        const bool hasPiece = o.square.isOnBoard() && s.occupied[size_t(o.square.file + 8 * o.square.rank)];
        if (o.annotationStyle == Style::key || o.annotationStyle == Style::keyConditional) {
            const double pad = hasPiece ? m * 0.08 : m * 0.11;
            double size = hasPiece ? std::max(m * 0.24, 10.0) : std::max(m * 0.33, 10.0);
            const bool conditional = o.annotationStyle == Style::keyConditional;
            if (conditional) size *= 0.88;
            const QRectF inner = insetRect(r, pad);
            QPointF c = inner.center();
            switch (motifOverlayBadgeAlignment(o, hasPiece)) {
            case BadgeAlignment::center: break;
            case BadgeAlignment::topLeading: c = inner.topLeft() + QPointF(size / 2, size / 2); break;
            case BadgeAlignment::topTrailing: c = inner.topRight() + QPointF(-size / 2, size / 2); break;
            case BadgeAlignment::bottomLeading: c = inner.bottomLeft() + QPointF(size / 2, -size / 2); break;
            case BadgeAlignment::bottomTrailing: c = inner.bottomRight() + QPointF(-size / 2, -size / 2); break;
            }
            p.fillPath(BoardGlyphs::key(QRectF(c.x() - size / 2, c.y() - size / 2, size, size)),
                       withOpacity(o.badgeColor, conditional ? 0.78 : 0.96));
        } else if (auto g = numberedBadgeGeometry(o, l.cellW, l.cellH, hasPiece)) {
            const QRectF disc(r.left() + g->center.x() - g->diameter / 2, r.top() + g->center.y() - g->diameter / 2,
                              g->diameter, g->diameter);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 140));
            p.drawEllipse(disc.adjusted(-1, -1, 1, 1));
            p.setBrush(srgb(0.055, 0.065, 0.085));
            p.drawEllipse(disc);
            const double ring = std::max(g->diameter * 0.09, 2.0);
            p.setPen(QPen(o.badgeColor, ring));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(insetRect(disc, ring / 2));
            QFont font = badgeFont;
            font.setPixelSize(std::max(1, int(std::lround(g->fontSize))));
            p.setPen(Qt::white);
            p.setFont(font);
            p.drawText(disc, Qt::AlignCenter, QString::fromStdString(*o.annotationLabel));
        }
    }
}

void BoardWidget::paintImportantSquares(QPainter& p, const LayerScene& s) {
    const BoardLayout& l = s.layout;
    const double m = std::min(l.cellW, l.cellH);
    const QColor orange = toQColor(BoardNamedColor::orange);
    for (const auto& sq : s.importantSquares) {
        const QRectF r = squareRect(sq, l.cellW, l.cellH, s.flipped);
        p.fillRect(r, withOpacity(orange, 0.2));
        p.setPen(QPen(withOpacity(orange, 0.78), std::max(m * 0.06, 1.0)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    }
}

void BoardWidget::paintMoveLines(QPainter& p, const LayerScene& s) {
    const BoardLayout& l = s.layout;
    const bool flipped = s.flipped;
    const MoveOverlayLayers& layers = *s.layers;
    OverlayRenderParams params;
    params.cellSize = std::min(l.cellW, l.cellH);
    params.toPoint = [&](ChessSquare s) { return squareCenter(s, l.cellW, l.cellH, flipped); };
    // Lines of one colour and width are stroked as one path: fewer passes over the image, and
    // crossing lines of one source do not darken each other.
    std::vector<std::pair<QPen, QPainterPath>> groups;
    for (const auto* list : {&layers.lines, &layers.pieceOptionLines})
        for (const auto& line : layoutLines(*list, params)) {
            const QPen pen(toQColor(line.color), line.width, Qt::SolidLine, Qt::RoundCap);
            auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == pen; });
            if (it == groups.end()) it = groups.insert(groups.end(), {pen, QPainterPath()});
            it->second.moveTo(line.start);
            it->second.lineTo(line.end);
        }
    p.setBrush(Qt::NoBrush);
    for (const auto& [pen, path] : groups) {
        p.setPen(pen);
        p.drawPath(path);
    }
}

void BoardWidget::drawPiece(QPainter& p, const ChessPiece& piece, const QRectF& cell, bool nudge) {
    const BoardHost& host = controller_->host();
    const QString set = host.pieceSet();
    const double size = std::min(cell.width(), cell.height());
    const double scale = host.pieceScale() * PieceImageProvider::renderScaleMultiplier(set, piece.type);
    const double box = size * 0.98 * scale;
    const double dy = nudge ? size * PieceImageProvider::verticalNudge(set, piece.type) : 0;
    const QRectF target(cell.center().x() - box / 2, cell.center().y() - box / 2 + dy, box, box);
    // As many image pixels as the painter's device shows for the box.
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : layoutScale();
    const int pixels = int(std::lround(box * dpr));
    const QImage img = PieceImageProvider::shared().image(piece, set, host.pieceStyle(), pixels);
    if (!img.isNull()) {
        p.drawImage(target, img);
        return;
    }
    p.setFont(boardFont(size * 0.9));
    p.setPen(host.primaryColor());
    p.drawText(cell, Qt::AlignCenter, QString::fromStdString(piece.unicodeSymbol()));
}

void BoardWidget::paintPieces(QPainter& p) {
    const BoardLayout& l = controller_->layout();
    const BoardHost& host = controller_->host();
    const auto& game = controller_->game();
    const bool flipped = host.isBoardFlipped();
    const double m = std::min(l.cellW, l.cellH);
    const QColor dot = controller_->tools().paletteColor(BoardColorRole::legalMoveDot);
    const QColor highlight = controller_->tools().paletteColor(BoardColorRole::moveHighlight);
    const auto& moves = game.possibleMoves();
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) {
            const ChessSquare sq(file, rank);
            const QRectF cell = squareRect(sq, l.cellW, l.cellH, flipped);
            const QRectF frame(cell.center().x() - m / 2, cell.center().y() - m / 2, m, m);
            const auto piece = game.board().piece(sq);
            if (piece && game.draggingFrom() != sq) {
                drawPiece(p, *piece, frame, true);
                if (host.showPieceSizeOverlay()) {
                    if (auto f = PieceImageProvider::shared().contentMaxFraction(*piece, host.pieceSet(), host.pieceStyle())) {
                        const QString text = QString::asprintf("%.0f%%", std::min(*f * 0.98 * host.pieceScale(), 1.5) * 100);
                        const QFont font = boardFont(std::max(m * 0.14, 8.0), QFont::DemiBold);
                        const QFontMetricsF fm(font);
                        const QRectF box = insetRect(frame, m * 0.01);
                        const QSizeF size(fm.horizontalAdvance(text) + 6, fm.height());
                        const QRectF badge(box.right() - 2 - size.width(), box.bottom() - 2 - size.height(), size.width(),
                                           size.height());
                        QPainterPath path;
                        path.addRoundedRect(badge, 3, 3);
                        p.fillPath(path, QColor(0, 0, 0, 153));
                        p.setFont(font);
                        p.setPen(Qt::white);
                        p.drawText(badge, Qt::AlignCenter, text);
                    }
                }
            }
            if (std::find(moves.begin(), moves.end(), sq) != moves.end()) {
                const double d = m * 0.22;
                p.setPen(Qt::NoPen);
                p.setBrush(dot);
                p.drawEllipse(QRectF(frame.center().x() - d / 2, frame.center().y() - d / 2, d, d));
            }
            if (game.selectedSquare() == sq) strokeInside(p, frame, highlight, std::max(m * 0.04, 2.0));
        }
}

void BoardWidget::paintComparisons(QPainter& p) {
    const BoardViewState& s = controller_->state();
    if (!s.pieceComparisonMode) return;
    const BoardLayout& l = controller_->layout();
    const bool flipped = controller_->host().isBoardFlipped();
    const double m = std::min(l.cellW, l.cellH);
    const ChessBoard& board = controller_->game().board();
    auto mark = [&](ChessSquare sq, const QColor& c, double shadowOpacity, bool dashed) {
        const QRectF r = squareRect(sq, l.cellW, l.cellH, flipped);
        const QRectF box(r.left() + 2, r.top() + 2, l.cellW - 4, l.cellH - 4);
        const double radius = std::max(0.12 * m, 4.0);
        QPainterPath path;
        path.addRoundedRect(box, radius, radius);
        p.setPen(QPen(withOpacity(c, shadowOpacity * 0.5), std::max(0.06 * m, 3.0) + 3));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        QPen pen(c, std::max(0.06 * m, 3.0));
        pen.setMiterLimit(10);
        if (dashed) pen.setDashPattern({8 / pen.widthF(), 5 / pen.widthF()});
        p.setPen(pen);
        p.drawPath(path);
    };
    auto chip = [&](ChessSquare sq, const QString& text, const QColor& fill) {
        const QRectF r = squareRect(sq, l.cellW, l.cellH, flipped);
        drawCapsuleText(p, QPointF(r.left() + 0.48 * l.cellW, r.top() + 3), text, boardFont(std::max(0.19 * m, 10.0), QFont::Bold),
                        withOpacity(fill, 0.96), 6, 3, QColor(0, 0, 0, 84));
    };
    const QColor cyan = toQColor(BoardNamedColor::cyan), orange = toQColor(BoardNamedColor::orange);
    switch (*s.pieceComparisonMode) {
    case PieceComparisonMode::value:
        for (const auto& sq : controller_->tools().pieceValueComparisonSelectedSquares()) {
            const auto piece = board.piece(sq);
            const QColor c = piece && piece->color == ChessColor::white ? cyan : orange;
            mark(sq, c, 0.8, false);
            const auto& res = s.pieceValueComparisonResult;
            if (res && res->favoredColor && res->chipLabel &&
                ((*res->favoredColor == ChessColor::black && sq == res->request.blackSquare) ||
                 (*res->favoredColor == ChessColor::white && sq == res->request.whiteSquare)))
                chip(sq, QString::fromStdString(*res->chipLabel), c);
        }
        break;
    case PieceComparisonMode::location: {
        std::optional<ChessSquare> origin = s.pieceLocationComparisonRequest
                                                ? std::optional(s.pieceLocationComparisonRequest->originSquare)
                                                : s.pieceLocationComparisonOriginSquare;
        for (const auto& sq : controller_->tools().pieceLocationComparisonSelectedSquares()) {
            const bool isOrigin = origin == sq;
            const QColor c = isOrigin ? cyan : toQColor(BoardNamedColor::purple);
            mark(sq, c, 0.8, !isOrigin);
            const QRectF r = squareRect(sq, l.cellW, l.cellH, flipped);
            drawCapsuleText(p, QPointF(r.left() + 4, r.top() + l.cellH - std::max(0.22 * l.cellH, 18.0)),
                            isOrigin ? QStringLiteral("Current") : QStringLiteral("Alternate"),
                            boardFont(std::max(0.12 * m, 8.0), QFont::DemiBold), withOpacity(c, 0.92), 5, 2, std::nullopt);
            const auto& res = s.pieceLocationComparisonResult;
            if (res && res->chipLabel && sq == res->request.alternateSquare)
                chip(sq, QString::fromStdString(*res->chipLabel),
                     toQColor(res->chipLabel->rfind('-', 0) == 0 ? BoardNamedColor::red : BoardNamedColor::green));
        }
        break;
    }
    case PieceComparisonMode::tacticalTension:
        for (const auto& a : s.tacticalTensionAssessments) {
            const QColor c = a.exchangeScore > 0    ? toQColor(BoardNamedColor::red)
                             : a.exchangeScore == 0 ? orange
                                                    : srgb(0.12, 0.48, 0.72);
            if (s.selectedTacticalTensionSquare == a.targetSquare) mark(a.targetSquare, c, 0.85, false);
            const QRectF r = squareRect(a.targetSquare, l.cellW, l.cellH, flipped);
            drawCapsuleText(p, QPointF(r.left() + 2, r.top() + l.cellH - std::max(0.25 * l.cellH, 18.0)), a.badgeLabel(),
                            boardFont(std::max(0.13 * m, 8.0), QFont::Bold), withOpacity(c, 0.96), 4, 2,
                            QColor(0, 0, 0, 89), l.cellW - 4);
        }
        break;
    }
}

void BoardWidget::paintSquareIcons(QPainter& p) {
    const BoardLayout& l = controller_->layout();
    const bool flipped = controller_->host().isBoardFlipped();
    const auto& game = controller_->game();
    const double m = std::min(l.cellW, l.cellH);
    for (const auto& group : groupSquareIcons(game.squareIcons())) {
        const QRectF r = squareRect(group.square, l.cellW, l.cellH, flipped);
        const QColor color = toQColor(controller_->tools().currentHighlightColor(group.square).value_or(BoardNamedColor::orange));
        const bool occupied = game.board().piece(group.square).has_value();
        const int n = std::min<int>(int(group.icons.size()), 4);
        const bool large = !occupied && group.icons.size() == 1;
        for (int i = 0; i < (large ? 1 : n); ++i) {
            const SquareIconAnnotation& icon = group.icons[size_t(i)];
            const BadgeAlignment a = large ? BadgeAlignment::center : manualSquareIconAlignment(i, n);
            // The content's own size, placed at the alignment in the cell.
            double w = 0, h = 0;
            IconTextLayout text;
            switch (icon.kind) {
            case SquareIconAnnotation::Kind::key: w = h = large ? std::max(m * 0.34, 12.0) : std::max(m * 0.34 * 0.72, 12.0); break;
            case SquareIconAnnotation::Kind::circle: w = h = large ? m * 0.76 : m * 0.34; break;
            default:
                text = manualSquareTextIcon(icon, l.cellW, l.cellH, !large);
                w = h = text.fontSize * 1.2;
                break;
            }
            QPointF c = r.center();
            switch (a) {
            case BadgeAlignment::center: break;
            case BadgeAlignment::topLeading: c = r.topLeft() + QPointF(w / 2, h / 2); break;
            case BadgeAlignment::topTrailing: c = r.topRight() + QPointF(-w / 2, h / 2); break;
            case BadgeAlignment::bottomLeading: c = r.bottomLeft() + QPointF(w / 2, -h / 2); break;
            case BadgeAlignment::bottomTrailing: c = r.bottomRight() + QPointF(-w / 2, -h / 2); break;
            }
            const QRectF box(c.x() - w / 2, c.y() - h / 2, w, h);
            switch (icon.kind) {
            case SquareIconAnnotation::Kind::key: p.fillPath(BoardGlyphs::key(box), color); break;
            case SquareIconAnnotation::Kind::circle: {
                const double lw = large ? std::max(m * 0.06, 2.0) : std::max(m * 0.045, 2.0);
                p.setPen(QPen(color, lw));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(insetRect(box, lw / 2));
                break;
            }
            default:
                p.setPen(color);
                p.setFont(boardFont(text.fontSize, QFont::Bold));
                for (size_t k = 0; k < text.characters.size(); ++k)
                    p.drawText(box.translated(text.offsets[k]), Qt::AlignCenter, text.characters[k]);
                break;
            }
        }
    }
}

void BoardWidget::paintArrows(QPainter& p, const LayerScene& s) {
    const BoardLayout& l = s.layout;
    const bool flipped = s.flipped;
    const double m = std::min(l.cellW, l.cellH);
    // Arrows of one colour are filled as one shape (shafts and heads, non-zero winding), so the
    // translucent colour is laid once where they meet; later colours lie over earlier ones.
    std::vector<std::pair<QColor, QPainterPath>> groups;
    for (const auto& arrow : s.arrows) {
        if (!arrow.from.isOnBoard() || !arrow.to.isOnBoard()) continue;
        const ArrowGeometry g = arrowGeometry(squareCenter(arrow.from, l.cellW, l.cellH, flipped),
                                              squareCenter(arrow.to, l.cellW, l.cellH, flipped), m, arrow.thin);
        const QColor c = withOpacity(toQColor(arrow.color), kArrowOpacity);
        QPainterPathStroker stroker;
        stroker.setWidth(g.shaftWidth);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::MiterJoin);
        stroker.setMiterLimit(10);
        QPainterPath shaft;
        shaft.moveTo(g.shaftStart);
        shaft.lineTo(g.shaftEnd);
        if (groups.empty() || groups.back().first != c) groups.emplace_back(c, QPainterPath());
        QPainterPath& path = groups.back().second;
        path.setFillRule(Qt::WindingFill);
        path.addPath(stroker.createStroke(shaft));
        path.addPolygon(QPolygonF({g.tip, g.left, g.right}));
        path.closeSubpath();
    }
    for (const auto& [color, path] : groups) p.fillPath(path, color);
}

void BoardWidget::paintDragPiece(QPainter& p) {
    const auto& game = controller_->game();
    if (!game.draggingPiece() || !game.dragLocation()) return;
    const BoardLayout& l = controller_->layout();
    const double m = std::min(l.cellW, l.cellH);
    const bool palette = controller_->host().isPositionSetupMode() && controller_->state().paletteDragPiece;
    const double tx = palette ? -0.1 * m : 0, ty = palette ? -0.24 * m : 0;
    const double n = PieceImageProvider::verticalNudge(controller_->host().pieceSet(), game.draggingPiece()->type);
    const QPointF c(game.dragLocation()->x + tx, game.dragLocation()->y + m * n + ty);
    p.save();
    p.setClipping(false);
    drawPiece(p, *game.draggingPiece(), QRectF(c.x() - m / 2, c.y() - m / 2, m, m), false);
    p.restore();
}

void BoardWidget::paintChips(QPainter& p, const MoveOverlayLayers& layers) {
    chipPlacements_.clear();
    const BoardHost& host = controller_->host();
    if (layers.chips.empty()) return;
    const BoardLayout& l = controller_->layout();
    const bool flipped = host.isBoardFlipped();
    OverlayRenderParams params;
    params.cellSize = std::min(l.cellW, l.cellH);
    params.chipDisplayStates = controller_->state().chipDisplayStates;
    params.toPoint = [&](ChessSquare s) { return squareCenter(s, l.cellW, l.cellH, flipped); };
    chipPlacements_ = layoutChips(layers.chips, params);
    const double opacity = std::clamp(host.planChipOpacity(), 0.0, 1.0);
    const QFont chipFont = boardFont(chipPlacements_.front().fontSize, QFont::DemiBold);
    p.save();
    p.setOpacity(opacity);
    for (const auto& chip : chipPlacements_) {
        const QRectF r = chip.hitRect;
        QPainterPath capsule;
        capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
        const QColor base = toQColor(chip.overlay.agentColor.value_or(overlayLineColor(chip.overlay)));
        if (chip.overlay.agentColors && chip.overlay.agentColors->size() >= 2) {
            // Two sources: each colour fills its half.
            p.save();
            p.setClipRect(QRectF(r.left(), r.top(), r.width() / 2, r.height()));
            p.fillPath(capsule, toQColor((*chip.overlay.agentColors)[0]));
            p.setClipRect(QRectF(r.center().x(), r.top(), r.width() / 2, r.height()));
            p.fillPath(capsule, toQColor((*chip.overlay.agentColors)[1]));
            p.restore();
        } else {
            p.fillPath(capsule, base);
        }
        // Light chips (White's book moves) get a hairline edge and dark text.
        const QColor fill = base.toRgb();
        const double lum = 0.299 * fill.redF() + 0.587 * fill.greenF() + 0.114 * fill.blueF();
        const bool lightChip = lum >= 0.6 && fill.alphaF() > 0.5;
        if (lightChip) {
            p.setPen(QPen(QColor(0, 0, 0, 90), 0.8));
            p.setBrush(Qt::NoBrush);
            p.drawPath(capsule);
        }
        p.setPen(lightChip ? QColor(20, 20, 20) : Qt::white);
        p.setFont(chipFont);
        p.drawText(r, Qt::AlignCenter, chip.text);
    }
    p.restore();
}

void BoardWidget::paintPlanOverlay(QPainter& p) {
    planModel_ = {};
    const BoardHost& host = controller_->host();
    if (!host.planModeEnabled()) return;
    const auto tracks = controller_->tools().planOverlayTracks();
    if (tracks.empty()) return;
    const BoardLayout& l = controller_->layout();
    const bool flipped = host.isBoardFlipped();
    PlanOverlayParams params;
    params.cellSize = std::min(l.cellW, l.cellH);
    params.showMoveNumbers = host.planShowMoveNumbers();
    params.toPoint = [&](ChessSquare s) { return squareCenter(s, l.cellW, l.cellH, flipped); };
    planModel_ = buildPlanOverlay(tracks, params);
    p.save();
    p.setOpacity(std::clamp(host.planChipOpacity(), 0.0, 1.0));
    for (const auto& seg : planModel_.segments) {
        p.setPen(QPen(seg.color, std::max(params.cellSize * 0.05, 2.0), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(seg.from, seg.to);
    }
    for (const auto& m : planModel_.markers) {
        const QRectF r(m.position.x() - m.size / 2, m.position.y() - m.size / 2, m.size, m.size);
        p.setBrush(m.color);
        p.setPen(QPen(m.stroke, 1.2));
        if (m.kind == PlanMarkerKind::final) p.drawRoundedRect(r, 3, 3);
        else p.drawEllipse(r);
        if (!m.label.empty()) {
            p.setPen(m.textColor);
            p.setFont(boardFont(m.size * 0.55, QFont::Bold));
            p.drawText(r, Qt::AlignCenter, QString::fromStdString(m.label));
        }
    }
    p.restore();
}

void BoardWidget::paintBorderAndLabels(QPainter& p) {
    const BoardLayout& l = controller_->layout();
    const BoardHost& host = controller_->host();
    p.setPen(QPen(host.primaryColor(), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(l.leftPanel + 1, 1, l.boardSize - 2, l.boardSize - 2));
    if (!l.showAxes) return;
    p.setPen(host.surroundLabelColor());
    p.setFont(boardFont(l.labelFontSize));
    const double stripTop = l.boardSize - l.bottomLabelLift;
    for (size_t i = 0; i < l.files.size(); ++i) {
        const QRectF r(l.leftPanel + double(i) * l.cellW, stripTop, l.cellW, l.bottomPanel);
        p.drawText(r, Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(BoardCoordinateMapper::fileLabel(l.files[i])));
    }
    for (size_t i = 0; i < l.ranks.size(); ++i) {
        const QRectF r(0, double(i) * l.cellH, l.leftPanel, l.cellH);
        p.drawText(r, Qt::AlignCenter, QString::fromStdString(BoardCoordinateMapper::rankLabel(l.ranks[i])));
    }
}

void BoardWidget::paintSidePanel(QPainter& p) {
    const BoardHost& host = controller_->host();
    for (const auto& icon : panelIcons()) {
        const QRectF r = icon.rect;
        drawPiece(p, icon.piece, r, false);
    }
    const QRectF r = indicatorRect();
    if (r.isEmpty()) return;
    const bool black = controller_->game().board().currentPlayer() == ChessColor::black;
    const QColor fill = black ? QColor(0, 0, 0) : QColor(255, 255, 255);
    const QColor outline = black ? QColor(255, 255, 255, 230) : QColor(0, 0, 0, 217);
    QPainterPath shape;
    if (host.useCircularMoveIndicator()) shape.addEllipse(insetRect(r, 0.75));
    else shape.addRoundedRect(insetRect(r, 0.75), 3, 3);
    p.fillPath(shape, fill);
    p.setPen(QPen(outline, 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

}  // namespace velmora
