#pragma once
// One board's behaviour without its widget: the view state, the study tools, the layout pass,
// pointer input (clicks, drags, castling, marks and arrows, set-up edits), the square menu's
// state and handlers, palette drags and drops, and the subscriptions to notifications and to the
// models. The widget translates Qt events into these calls and paints what they leave.
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include "boardmodel/BoardColors.h"
#include "boardmodel/BoardGeometry.h"
#include "boardmodel/BoardHost.h"
#include "boardmodel/BoardStudyTools.h"
#include "boardmodel/BoardViewState.h"
#include "boardmodel/SetupRules.h"
#include "boardmodel/SquareMenu.h"

namespace velmora {

class GameViewModel;
struct Notification;

class BoardController : public QObject {
    Q_OBJECT
public:
    // `analysis` and `services` may be null: no engine overlays, and study tools that find nothing.
    BoardController(GameViewModel& game, BoardHost& host, BoardAnalysis* analysis = nullptr,
                    BoardStudyServices* services = nullptr, QObject* parent = nullptr);
    ~BoardController() override;

    GameViewModel& game() const { return game_; }
    BoardHost& host() const { return host_; }
    BoardViewState& state() { return state_; }
    const BoardViewState& state() const { return state_; }
    BoardStudyTools& tools() { return *tools_; }
    const BoardStudyTools& tools() const { return *tools_; }
    // This board's id, carried by the notifications its menu posts.
    const QString& boardId() const { return id_; }
    void setAnalysis(BoardAnalysis* analysis);

    // ---- layout ----
    // The layout for the offered size; `scale` is the device pixel ratio.
    BoardLayout computeLayout(double width, double height, double scale);
    const BoardLayout& layout() const { return layout_; }

    // ---- pointer input (points in board coordinates: origin at the square area's corner) ----
    // Chips, lines or plan mode raise the minimum drag distance to 3.
    bool chipsOrLinesVisible() const;
    double minimumDragDistance() const;
    // Whether the board's own press/drag/release handling applies (not in plan mode without a
    // pending arrow).
    bool gestureAttached() const;
    void pointerPressed(QPointF point);
    void pointerMoved(QPointF point, const BoardModifiers& modifiers);
    void pointerReleased(QPointF point, const BoardModifiers& modifiers);
    bool isPointerDown() const { return pressPoint_.has_value(); }
    void completeMouseArrow(ChessSquare square);

    // ---- set-up ----
    // Placement within the per-kind limits; false when refused.
    bool placeSetupPiece(const ChessPiece& piece, ChessSquare square);
    void paletteTapped(const ChessPiece& piece);
    void paletteDragMoved(const ChessPiece& piece, QPointF boardPoint);
    void paletteDragEnded(const ChessPiece& piece, QPointF boardPoint);
    void sideToMoveIndicatorClicked();
    // A drop of dragged data at a board point: accepted only in set-up mode, when the data
    // names a piece and the placement was made.
    bool canAcceptDrop() const { return host_.isPositionSetupMode(); }
    bool dropPayload(const std::vector<DropRepresentation>& representations, QPointF boardPoint);

    // ---- promotion picker ----
    void choosePromotion(PieceType type);
    void cancelPromotion();

    // ---- square menu ----
    SquareMenuState squareMenuState(ChessSquare square) const;
    // Posts a menu choice for the square, tagged with this board's id.
    void postMenuChoice(ChessSquare square, const QString& notification, const QVariantMap& userInfo);

    // ---- other events ----
    void escape();
    void appear();
    void disappear();
    void refreshOpeningTreeBookMoveOverlays();

    // The square of a notification's object, if it is one.
    static std::optional<ChessSquare> squareOf(const Notification& notification);

signals:
    // Something the board draws changed.
    void changed();
    // The board block's width after a layout pass changed.
    void containerWidthChanged(double width);

private:
    void subscribe();
    void handle(const Notification& n);
    bool isShared(const Notification& n) const;
    void positionStep();
    void clearDragState();
    BoardModifiers held(const BoardModifiers& m) const { return m; }
    bool markKeyHeld(const BoardModifiers& m) const;
    std::optional<ChessSquare> hit(QPointF boardPoint) const;
    void runChangeHandler(QPointF start, QPointF current, const BoardModifiers& modifiers);
    void runEndHandler(QPointF start, QPointF end, const BoardModifiers& modifiers);

    GameViewModel& game_;
    BoardHost& host_;
    BoardAnalysis* analysis_;
    std::unique_ptr<BoardStudyServices> ownServices_;
    BoardViewState state_;
    std::unique_ptr<BoardStudyTools> tools_;
    QString id_;
    BoardLayout layout_;
    double reportedContainerWidth_ = -1;
    std::string lastFEN_;
    int lastPly_ = 0;
    int lastBookCounter_ = 0;
    bool lastPlanMode_ = false;
    bool shown_ = false;
    // The gesture in progress.
    std::optional<QPointF> pressPoint_;
    bool gestureChanged_ = false;
};

}  // namespace velmora

