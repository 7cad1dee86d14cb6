#pragma once
// The game shown on one chess board: position, mainline, variation lines, shown ply, board input,
// pending promotion and the board marks of the shown ply. Lives on the GUI thread; views read its
// state through the getters and redraw on the change signals.
//
// Plies. `currentPly` counts the moves of the followed line played on the board (0 = the start
// position). A variation line's `startPly` is the game's ply number of its first move: White's
// first move is ply 1, and in a game that starts with Black to move Black's first move is ply 2.
// So in such a game a line's first move is shown at `currentPly` == startPly - 1; the helpers
// linePly()/gamePly() convert, and every operation on lines goes through them.
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "annotations/Annotations.h"
#include "annotations/VariationPathElement.h"
#include "chess/ChessBoard.h"
#include "chess/ChessGame.h"
#include "chess/ChessMove.h"
#include "chess/Uuid.h"
#include "game/GameHosts.h"
#include "game/GameMedia.h"
#include "game/GameModelError.h"
#include "game/VariationLines.h"
#include "model/MotifInstance.h"

namespace velmora {

class LineView;

class GameViewModel : public QObject, public GameMoveProvider {
    Q_OBJECT
    Q_PROPERTY(int currentPly READ currentPly NOTIFY currentPlyChanged)
    Q_PROPERTY(int totalPly READ totalPly NOTIFY totalPlyChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(bool isPlaybackLoading READ isPlaybackLoading NOTIFY isPlaybackLoadingChanged)
    Q_PROPERTY(int bookUpdateCounter READ bookUpdateCounter NOTIFY bookUpdateCounterChanged)
    Q_PROPERTY(bool isBoardDragging READ isBoardDragging WRITE setIsBoardDragging NOTIFY isBoardDraggingChanged)
    Q_PROPERTY(bool isJumpForAnalysis READ isJumpForAnalysis WRITE setIsJumpForAnalysis NOTIFY isJumpForAnalysisChanged)
    Q_PROPERTY(double playbackDelay READ playbackDelay WRITE setPlaybackDelay NOTIFY playbackDelayChanged)
    Q_PROPERTY(bool speakMovesDuringPlayback READ speakMovesDuringPlayback WRITE setSpeakMovesDuringPlayback
                   NOTIFY speakMovesDuringPlaybackChanged)
    Q_PROPERTY(bool waitForSpeechDuringPlayback READ waitForSpeechDuringPlayback WRITE setWaitForSpeechDuringPlayback
                   NOTIFY waitForSpeechDuringPlaybackChanged)
    Q_PROPERTY(bool deletionUndoAvailable READ deletionUndoAvailable NOTIFY deletionUndoAvailableChanged)
    Q_PROPERTY(bool deletionRedoAvailable READ deletionRedoAvailable NOTIFY deletionRedoAvailableChanged)

public:
    // ----- nested types -----

    struct GameStatus {
        enum class Kind { ongoing, check, checkmate, stalemate, draw };
        Kind kind = Kind::ongoing;
        std::optional<ChessColor> winner;  // set for checkmate only

        static GameStatus ongoing() { return {}; }
        static GameStatus check() { return {Kind::check, std::nullopt}; }
        static GameStatus checkmate(ChessColor winner) { return {Kind::checkmate, winner}; }
        static GameStatus stalemate() { return {Kind::stalemate, std::nullopt}; }
        static GameStatus draw() { return {Kind::draw, std::nullopt}; }
        friend bool operator==(const GameStatus&, const GameStatus&) = default;
    };

    // One line of moves that replaces, from its first move on, the continuation of the line it
    // branches from; `parentId` none for a line branching from the root moves (VariationLines.h).
    using VariationLine = GameVariationLine;

    // A pawn move to the last rank that waits for its piece.
    struct PendingPromotion {
        Uuid id;
        ChessSquare from;
        ChessSquare to;
        ChessColor color = ChessColor::white;
        friend bool operator==(const PendingPromotion&, const PendingPromotion&) = default;
    };

    struct DeletionUndoState {
        std::vector<ChessMove> mainlineMoves;
        std::vector<VariationLine> variations;
        int currentPly = 0;
    };

    enum class PlaybackSource { internalSequence, linkedMedia };

    struct EngineLineInsertionResult {
        enum class Kind { mainline, variation };
        Kind kind = Kind::mainline;
        std::optional<Uuid> variationId;  // variation only
        int moveCount = 0;
        friend bool operator==(const EngineLineInsertionResult&, const EngineLineInsertionResult&) = default;
    };

    // Names the line a ply belongs to.
    struct MoveAnnotationContext {
        enum class Kind { variation, currentSelection, mainline };
        Kind kind = Kind::currentSelection;
        std::optional<Uuid> variationId;  // variation only (may be none)

        static MoveAnnotationContext variation(std::optional<Uuid> id) { return {Kind::variation, id}; }
        static MoveAnnotationContext currentSelection() { return {Kind::currentSelection, std::nullopt}; }
        static MoveAnnotationContext mainline() { return {Kind::mainline, std::nullopt}; }
        friend bool operator==(const MoveAnnotationContext&, const MoveAnnotationContext&) = default;
    };

    // Pointer position of a drag in view coordinates.
    struct DragPoint {
        double x = 0;
        double y = 0;
        friend bool operator==(const DragPoint&, const DragPoint&) = default;
    };

    // A closed range of plies.
    struct PlyRange {
        int lower = 0;
        int upper = 0;
        bool contains(int ply) const { return ply >= lower && ply <= upper; }
        friend bool operator==(const PlyRange&, const PlyRange&) = default;
    };

    // One comment of the game that a translation may rewrite.
    struct TranslatableCommentTarget {
        enum class Kind { intro, mainlineTrailing, mainlinePreceding, rootVariationTrailing, rootVariationPreceding };
        Kind kind = Kind::intro;
        int ply = 0;        // mainline comments
        int anchorPly = 0;  // root-variation comments
        std::string firstSAN;
        int moveOffset = 0;  // rootVariationTrailing
        std::string text;
        friend bool operator==(const TranslatableCommentTarget&, const TranslatableCommentTarget&) = default;
    };

    // A cancellable job started by another part of the program on this model (an AI comment
    // request): setting the flag asks the job to stop.
    using CancelFlag = std::shared_ptr<std::atomic_bool>;

    static constexpr int kLazyVarSiblingCap = 12;
    static constexpr int kLazyVarDepthCap = 1;

    // ----- construction and hosts -----

    // appState may be null (the analysis pane's own model, short-lived tool models).
    explicit GameViewModel(GameAppState* appState = nullptr, QObject* parent = nullptr);
    ~GameViewModel() override;

    GameAppState* appState() const;
    GamePaneVisibility* paneManager() const;
    // Set by the workspace when its view appears.
    void setPaneManager(GamePaneVisibility* paneManager);

    // Resets to an empty game in the standard start position; the names are only logged.
    void startNewGame(const QString& white = QStringLiteral("Player 1"), const QString& black = QStringLiteral("Player 2"));

    // ----- published state -----

    const ChessBoard& board() const { return board_; }
    std::optional<ChessSquare> selectedSquare() const { return selectedSquare_; }
    const std::vector<ChessSquare>& possibleMoves() const { return possibleMoves_; }
    const std::vector<ChessMove>& mainlineMoves() const { return mainlineMoves_; }
    const std::optional<ChessMove>& lastMove() const { return lastMove_; }
    const GameStatus& gameStatus() const { return gameStatus_; }
    const std::optional<ChessGame>& currentGame() const { return currentGame_; }
    // Drops the loaded-game reference; the board, moves and ply stay (the workspace's loads).
    void clearCurrentGame();
    bool isPlaying() const { return isPlaying_; }
    int currentPly() const { return currentPly_; }
    int totalPly() const { return totalPly_; }
    int bookUpdateCounter() const { return bookUpdateCounter_; }
    bool isPlaybackLoading() const { return isPlaybackLoading_; }
    const std::vector<VariationLine>& variations() const { return variations_; }
    const std::optional<Uuid>& activeVariationId() const { return activeVariationId_; }
    const std::optional<PendingPromotion>& pendingPromotion() const { return pendingPromotion_; }
    const std::vector<ArrowAnnotation>& arrows() const { return arrows_; }
    const std::vector<SquareHighlight>& squareHighlights() const { return squareHighlights_; }
    const std::vector<SquareIconAnnotation>& squareIcons() const { return squareIcons_; }
    const std::vector<MotifInstance::KeySquare>& correspondingSquareAnnotations() const {
        return correspondingSquareAnnotations_;
    }
    const std::map<int, std::set<int>>& userNAGsByPly() const { return userNAGsByPly_; }
    const std::map<int, std::vector<std::string>>& userShortCommentsByPly() const { return userShortCommentsByPly_; }
    bool deletionUndoAvailable() const { return deletionUndoAvailable_; }
    bool deletionRedoAvailable() const { return deletionRedoAvailable_; }
    const std::optional<QString>& activeDatabasePaneId() const { return activeDatabasePaneId_; }
    const std::map<QString, int>& dbSelectionCountsByPaneId() const { return dbSelectionCountsByPaneId_; }
    // Number of games selected in a database pane; no id reads the "default" entry; 0 when none.
    int selectionCount(const std::optional<QString>& paneId) const;
    void setActiveDatabasePaneId(std::optional<QString> paneId);
    void setSelectionCount(const QString& paneId, int count);

    // Written by the board view.
    bool isBoardDragging() const { return isBoardDragging_; }
    void setIsBoardDragging(bool dragging);
    const std::optional<ChessSquare>& draggingFrom() const { return draggingFrom_; }
    void setDraggingFrom(std::optional<ChessSquare> square);
    const std::optional<ChessPiece>& draggingPiece() const { return draggingPiece_; }
    void setDraggingPiece(std::optional<ChessPiece> piece);
    const std::optional<DragPoint>& dragLocation() const { return dragLocation_; }
    void setDragLocation(std::optional<DragPoint> location);
    const std::optional<ChessPiece>& selectedPalettePiece() const { return selectedPalettePiece_; }
    void setSelectedPalettePiece(std::optional<ChessPiece> piece);
    bool isJumpForAnalysis() const { return isJumpForAnalysis_; }
    void setIsJumpForAnalysis(bool value);
    // The promotion picker's cancel: the pawn move is dropped, the board is unchanged.
    void cancelPendingPromotion();
    // A set-up palette drop: puts a piece on (or clears) a square of the shown position.
    void setBoardPiece(std::optional<ChessPiece> piece, ChessSquare square);

    // Playback settings.
    double playbackDelay() const { return playbackDelay_; }
    void setPlaybackDelay(double seconds);
    bool speakMovesDuringPlayback() const { return speakMovesDuringPlayback_; }
    void setSpeakMovesDuringPlayback(bool value);
    bool waitForSpeechDuringPlayback() const { return waitForSpeechDuringPlayback_; }
    void setWaitForSpeechDuringPlayback(bool value);

    // Replaces the editable mainline and the board's move history together (the application
    // state's reload of the scratch game); the shown ply is left to the caller (jumpTo).
    void setMainlineMoves(std::vector<ChessMove> moves);

    // Unpublished state read by others.
    const std::optional<std::string>& initialFEN() const { return initialFEN_; }
    const std::vector<ChessMove>& playbackMoves() const { return playbackMoves_; }
    const ChessGame& scratchGame() const { return scratchGame_; }
    bool isTrainingMode() const { return isTrainingMode_; }
    // Set by the training session runner while it drives this board.
    void setIsTrainingMode(bool value) { isTrainingMode_ = value; }
    bool lastMoveHadVerbalAnnotation() const { return lastMoveHadVerbalAnnotation_; }

    // ----- lines -----

    // The active line, or none (no id, or an id that no line carries).
    std::optional<VariationLine> activeVariation() const;
    // Makes the line active (none: the mainline).
    void setActiveVariation(const std::optional<VariationLine>& line);
    // Replaces the list of lines as given (restores, tools); anchors are checked by the next jump.
    void setVariations(std::vector<VariationLine> lines);
    // Lines with that start ply and parent, in list order.
    std::vector<VariationLine> variations(int atPly, const std::optional<Uuid>& parentId) const;
    std::vector<ChessMove> moveList(const MoveAnnotationContext& context, int targetPly) const;
    // The whole path from the start position to the line's last move.
    std::vector<ChessMove> reconstructPath(const VariationLine& line, const std::vector<ChessMove>& rootMoves) const;
    // The line a ply belongs to: the line with that id, else the active line when it holds the ply,
    // else the most specific line holding it, else the root line starting there.
    std::optional<VariationLine> resolveVariationContext(int atPly, const std::optional<Uuid>& variationId) const;
    // playbackMoves while a loaded game is shown in playback, otherwise the board's move history.
    const std::vector<ChessMove>& baseMovesForLineContext() const;
    PlyRange rootVariationAnchorBounds(int rootMainlineCount) const;
    int rootVariationAnchorPlyForCurrentPosition() const;
    void refreshTotalPly();
    bool isTrainingSessionActive() const;
    bool isLivePlayEngineScratchGame() const;

    // Start-ply conversions: 1 in a game whose start position has Black to move, else 0.
    int blackStartOffset() const;
    int linePly(int startPly) const { return startPly - blackStartOffset(); }
    int gamePly(int linePly) const { return linePly + blackStartOffset(); }

    // ----- square input and programmatic moves -----

    void selectSquare(ChessSquare square);
    // Legal destinations of a piece of the side to move (ranks then files); empty otherwise.
    std::vector<ChessSquare> legalDestinationsForPiece(ChessSquare at) const;
    void choosePromotion(PieceType piece);
    // Throws GameModelError (domain "GameViewModel", codes 10-14); a refusal changes nothing
    // except that a waiting promotion is dropped (code 10).
    void applyMoveProgrammatically(ChessSquare from, ChessSquare to, std::optional<PieceType> promotion);
    // The scripted entry of automated players: the same move on the model's thread; a refusal is
    // rethrown as GameModelError(domain "Playback", code 2, the model's message). Call it from the
    // model's thread.
    QCoro::Task<> script_performMove(ChessSquare from, ChessSquare to, std::optional<PieceType> promotion);
    // A move proposed by a board chip or arrow: true when played or when the promotion picker opened.
    bool tryApplyOverlayMove(ChessSquare from, ChessSquare to);
    // Turns a game shown in playback into the editable mainline.
    void exitPlaybackMode();

    // ----- making moves -----

    // Plays the move as given (callers pass legal moves): follows the next move or enters a line
    // that starts with it, else writes it into the mainline or a variation line.
    void makeMove(ChessSquare from, ChessSquare to, std::optional<PieceType> promotionChoice,
                  bool promptPromotionIfNeeded);
    // Whether the king move is an allowed castling now.
    bool canCastle(ChessSquare from, ChessSquare to) const;
    bool hasLegalMoves() const;

    // ----- navigation -----

    void jumpTo(int ply);
    void stepForward();
    void stepBackward();
    // The FEN at a ply of the root moves or of a line; none for a negative ply, an unknown line
    // or a ply past the line's end.
    std::optional<std::string> navigationFEN(int ply, const std::optional<Uuid>& variationId) const;
    ChessColor expectedSideToMove(int atPly) const;
    std::optional<ChessColor> sideToMoveFromInitialFEN() const;

    // ----- set-up and scratch lines -----

    // Shows a position. A FEN that does not read, or a position the set-up validator refuses,
    // changes nothing and returns the reasons.
    std::vector<std::string> loadPosition(const std::string& fen);
    // Shows a line of resolved moves from a start position as the editable mainline. The moves
    // are checked: the line stops at its first illegal move. A start position that does not read
    // or that the validator refuses changes nothing and returns the reasons.
    std::vector<std::string> loadScratchLine(const std::string& startFEN, const std::vector<ChessMove>& moves,
                                             const std::optional<std::string>& finalFEN);
    void clearBoard(bool keepSideToMove);
    void toggleSideToMove();

    // ----- board marks -----

    // Merges the PGN's and the user's marks of the shown ply into the four published lists.
    void updateCurrentAnnotations();
    // The marks read from the game's PGN comments, by ply (0 = standing marks shown at every ply).
    void setPGNMarks(std::map<int, std::vector<ArrowAnnotation>> arrows, std::map<int, std::vector<SquareHighlight>> squares,
                     std::map<int, std::vector<SquareIconAnnotation>> icons,
                     std::map<int, std::vector<MotifInstance::KeySquare>> correspondingSquares);
    const std::map<int, std::vector<ArrowAnnotation>>& arrowsByPly() const { return arrowsByPly_; }
    const std::map<int, std::vector<SquareHighlight>>& squaresByPly() const { return squaresByPly_; }
    const std::map<int, std::vector<SquareIconAnnotation>>& squareIconsByPly() const { return squareIconsByPly_; }
    const std::map<int, std::vector<MotifInstance::KeySquare>>& correspondingSquaresByPly() const {
        return correspondingSquaresByPly_;
    }
    const std::map<int, std::vector<ArrowAnnotation>>& userArrowsByPly() const { return userArrowsByPly_; }
    const std::map<int, std::vector<SquareHighlight>>& userSquaresByPly() const { return userSquaresByPly_; }
    const std::map<int, std::vector<SquareIconAnnotation>>& userSquareIconsByPly() const { return userSquareIconsByPly_; }

    // Arrows, squares and icons the user adds: the tables of the PGN's and the user's marks by
    // ply (0 = standing marks). Nothing reaches the PGN text until commitOverlaysToPGN. Inside a
    // variation these edits are refused (the tables have no slot for a line's positions).
    bool canEditMarksAtPly(int ply) const;
    void addUserArrow(ChessSquare from, ChessSquare to, const Color& color, int thin = 0);
    void removeArrow(const ArrowAnnotation& arrow, int ply);
    void removeVisibleArrows(ChessSquare touching);
    void addUserSquare(ChessSquare square, const Color& color);
    void toggleUserSquare(ChessSquare square, const Color& color);
    int editableArrowPly(const ArrowAnnotation& arrow) const;
    int editableSquarePly(ChessSquare square) const;
    int editableSquareIconPly(ChessSquare square) const;
    void removeSquareHighlight(ChessSquare square, int ply);
    void removeSquareIcon(ChessSquare square, std::optional<SquareIconAnnotation::Kind> kind, int ply);
    void upsertSquareHighlight(ChessSquare square, const Color& color, int ply);
    void upsertSquareIcon(const SquareIconAnnotation& icon, int ply);
    void clearUserArrows();
    void clearUserSquares();

    // NAGs and short comments the user sets per ply (written by commitOverlaysToPGN).
    bool isNAGSet(int nag, int ply) const;
    bool hasShortComment(const std::string& text, int ply) const;
    void toggleNAG(int nag, int ply);
    void removeNAGsBefore(int ply);
    void removeNAGsAfter(int ply);
    void addShortComment(const std::string& text, int ply);
    // The NAGs and symbols of the ply's move in the stored PGN text.
    void removeSymbolsFromPGN(int ply);
    bool hasBaselineSymbol(int ply) const;

    // Writing the marks, NAGs, short comments and corresponding squares into the PGN text.
    std::map<int, std::vector<ArrowAnnotation>> persistedArrowsForPGN() const;
    std::map<int, std::vector<SquareHighlight>> persistedSquaresForPGN() const;
    std::map<int, std::vector<SquareIconAnnotation>> persistedSquareIconsForPGN() const;
    // Idempotent: a second commit of the same tables leaves the text as the first one wrote it.
    void commitOverlaysToPGN();
    void saveCorrespondingSquaresToCurrentComment(const std::vector<MotifInstance::KeySquare>& squares);
    std::optional<PlyRange> correspondingSquareSaveRange(const std::string& positionFEN, int positionPly) const;
    std::optional<PlyRange> saveCorrespondingSquaresToActiveLine(const std::vector<MotifInstance::KeySquare>& squares,
                                                                 const std::string& positionFEN, int positionPly);
    std::optional<PlyRange> removeCorrespondingSquaresFromActiveLine(const std::string& positionFEN, int positionPly);
    void clearAllOverlaysExceptMoves();
    // Labels that may be stored: present, short, letters, digits, "-" and "_", an owner and a
    // lower-case square; repeats dropped.
    static std::vector<MotifInstance::KeySquare> normalizedCorrespondingSquares(
        const std::vector<MotifInstance::KeySquare>& squares);

    // ----- opening books -----

    // Schedules, on the model's thread, handing the shown position to every book manager that
    // has a book in use (the side to move first, the other side after a turn of the event loop);
    // bookUpdateCounter grows after each manager's update. An update that finishes after a newer
    // one of the same manager is dropped.
    void updateOpeningBookPosition();
    // The provider of the book in use for the side to move (coloured manager, then the shared
    // one), else, when allowed, the last built repertoire tree at the board's position.
    GameMoveProvider* getActiveOpeningBookProvider(bool allowBuiltModelFallback);
    // Adds the book's top move as an in-memory line when the user left the book.
    void suggestBookVariationIfNeeded(bool userMoveInBook, const std::optional<ChessMove>& topBookMove, int atPly,
                                      bool moveCameFromVariation);

    // The game as a move source for training: the next move of the followed line and the first
    // moves of the lines starting at the next ply.
    std::vector<ChessMove> getApprovedMoves() override;
    bool hasMovesAvailable() override;
    AnyCodableMap getMoveMetadata(const ChessMove& move) const;

    // ----- loading -----

    // Puts a game on the board in playback state: mainline, marks, lines, status, opening.
    void loadForPlayback(const ChessGame& game);
    // The same with the parsing in the background; the mainline, then the marks, then the lines
    // and last the opening arrive in stages. A newer load drops the stages of an older one.
    void loadForPlaybackAsync(const ChessGame& game);
    void syncCommentedRootVariationsFromCurrentPGN();
    void syncScratchVariationTreeFromCurrentPGN();
    // Classifies the shown game's opening in the background and writes it into its header.
    void computeBestECOForGame();
    static ChessGame normalizeVerboseCaptureSANOnLoad(const ChessGame& game);
    static ChessGame normalizeLegacyMoveScopedPreCommentsOnLoad(const ChessGame& game);
    const CancelFlag& currentAnnotationTask() const { return currentAnnotationTask_; }
    void setCurrentAnnotationTask(CancelFlag task) { currentAnnotationTask_ = std::move(task); }
    // Opening lookup by SAN list (ECO code, name); the shipped catalogue unless replaced (tools).
    using OpeningLookup = std::function<std::optional<std::pair<std::string, std::string>>(const std::vector<std::string>&)>;
    void setOpeningLookup(OpeningLookup lookup) { openingLookup_ = std::move(lookup); }

    // ----- truncation and deletion undo -----

    int deleteMovesAfterCurrentPly();
    int truncateEditableMainline(int afterPly);
    bool undoLastDeletion();
    bool redoLastDeletion();

    // ----- variation anchors, paths, persistence, lazy loading -----

    void sanitizeVariationAnchors(int rootMainlineCount);
    // The path that finds the line in the PGN text. The root element's anchorPly counts the
    // moves of the text (the line's startPly less one in a game that starts with Black to move).
    std::optional<std::vector<VariationPathElement>> variationPathElements(const Uuid& lineId) const;
    std::optional<Uuid> resolveVariationId(const std::string& navigationSignature) const;
    void persistVariationToPGN(const Uuid& lineId);
    void persistVariationRemovalToPGN(const Uuid& lineId);
    void triggerLazyVariationLoad(int aroundPly);
    const std::set<int>& loadedVariationAnchors() const { return loadedVariationAnchors_; }

    // ----- removing, truncating, promoting and importing lines -----

    void removeVariation(const Uuid& lineId);
    // Keeps the line's moves up to the shown ply `atPly` (at least its first move).
    void truncateVariationAfter(const Uuid& lineId, int atPly);
    void truncateMainlineAfter(int ply);
    void removeAllVariationsFromPGN();
    int removeDuplicateVariationsFromPGN();
    // Makes the line the continuation at its branch point; false when refused or not found.
    bool promoteVariation(const Uuid& lineId);

    // An engine line (UCI moves when given and not empty, else SAN) played from the shown
    // position, up to its first move that does not fit.
    std::vector<ChessMove> validatedMoves(const std::optional<std::vector<std::string>>& uci,
                                          const std::vector<std::string>& pv) const;
    template <class EngineLine>
    std::vector<ChessMove> validatedMovesFromEngineLine(const EngineLine& line) const {
        return validatedMoves(line.uci, line.pv);
    }
    std::optional<EngineLineInsertionResult> insertValidatedLineIntoCurrentGame(const std::vector<ChessMove>& moves);
    // `anchorPly` is the game's ply number of the line's first move (as VariationLine::startPly).
    std::optional<Uuid> importValidatedLineAsVariation(const std::vector<ChessMove>& moves, int anchorPly,
                                                       const std::optional<Uuid>& parentId);
    bool importValidatedLineAsMainline(const std::vector<ChessMove>& moves, const std::string& startFEN,
                                       const std::string& finalFEN);

    // ----- comments -----

    // The game that edits of the current mode apply to, and writing an edited copy back.
    std::optional<ChessGame> editableGameForCurrentMode() const;
    void applyUpdatedGameForCurrentMode(const ChessGame& game);
    // Mainline comments by the ply of the move (1 = the game's first move in the text).
    void setComment(int ply, const std::string& text, bool replaceExisting);
    void setPrecedingComment(int ply, const std::string& text, bool replaceExisting);
    void setIntroComment(const std::string& text, bool replaceExisting);
    void removeIntroComment();
    void removeTrailingComment(int ply);
    void removePrecedingComment(int ply);
    // Comments of a line's move at a shown ply (resolveVariationContext finds the line).
    void setVariationComment(int ply, const std::optional<Uuid>& lineId, const std::string& text, bool replaceExisting);
    void setVariationPrecedingComment(int ply, const std::optional<Uuid>& lineId, const std::string& text,
                                      bool replaceExisting);
    // Generated and analysis comments.
    void setPlayEngineGeneratedComment(int ply, const std::string& text);
    void setAIIdeasGeneratedComment(int ply, const std::string& text);
    void removeEngineEvaluationComments(int ply);
    void removeAnalysisFromComment(int ply);
    void removeAnalysisArrowsForCurrentGame();
    void cleanLegacyAnalysisForCurrentGame();
    void removeAIPrefixedCommentsForCurrentGame(const std::string& prefix, const std::string& label);
    static std::string removeIntroComments(const std::string& prefix, const std::string& pgn);

    // ----- automatic playback and linked media -----

    void togglePlay();
    void stopPlay();
    bool startLinkedMediaPlaybackIfAvailable();
    bool associatedMediaMatchesCurrentGame(const std::optional<MediaSyncManifest>& manifest,
                                           const std::optional<std::string>& mediaPath) const;
    // The folder that linked media must lie in (the application folder unless replaced).
    void setMediaFolder(std::optional<std::string> folder) { mediaFolder_ = std::move(folder); }
    // Who drives the running playback; none when idle.
    std::optional<PlaybackSource> playbackSource() const { return playbackSource_; }
    // The media player's own play state mirrored into the board's play control: playing makes
    // the linked media the playback source, stopping (a pause, the end of the media) ends it.
    void setLinkedMediaPlaying(bool playing);

signals:
    void boardChanged();
    void selectedSquareChanged();
    void possibleMovesChanged();
    void mainlineMovesChanged();
    void lastMoveChanged();
    void gameStatusChanged();
    void currentGameChanged();
    void isPlayingChanged();
    void currentPlyChanged();
    void totalPlyChanged();
    void bookUpdateCounterChanged();
    void isPlaybackLoadingChanged();
    void variationsChanged();
    void activeVariationIdChanged();
    void pendingPromotionChanged();
    void arrowsChanged();
    void squareHighlightsChanged();
    void squareIconsChanged();
    void correspondingSquareAnnotationsChanged();
    void userNAGsByPlyChanged();
    void userShortCommentsByPlyChanged();
    void deletionUndoAvailableChanged();
    void deletionRedoAvailableChanged();
    void activeDatabasePaneIdChanged();
    void dbSelectionCountsByPaneIdChanged();
    void isBoardDraggingChanged();
    void draggingFromChanged();
    void draggingPieceChanged();
    void dragLocationChanged();
    void selectedPalettePieceChanged();
    void isJumpForAnalysisChanged();
    void playbackDelayChanged();
    void speakMovesDuringPlaybackChanged();
    void waitForSpeechDuringPlaybackChanged();

private:
    // --- state helpers ---
    template <class T>
    bool assign(T& field, T value, void (GameViewModel::*signal)());
    void setBoard(ChessBoard board);
    void setSelection(std::optional<ChessSquare> square, std::vector<ChessSquare> destinations);
    void setCurrentPly(int ply);
    void setTotalPly(int ply);
    void setLastMove(std::optional<ChessMove> move);
    void setGameStatus(GameStatus status);
    void setActiveVariationId(std::optional<Uuid> id);
    void setPendingPromotion(std::optional<PendingPromotion> promotion);
    void setIsPlaying(bool playing);
    void setIsPlaybackLoading(bool loading);
    void setPlaybackMovesEmpty();
    void appendMainlineMove(ChessMove move);
    // Keeps the board's move history equal to the mainline (the root moves while editing).
    void syncBoardHistory();
    bool openingBookPaneVisible() const;
    const VariationLine* findLine(const Uuid& id) const;
    VariationLine* findLine(const Uuid& id);
    LineView followedLine() const;
    LineView pathOf(const VariationLine& line, const std::vector<ChessMove>& rootMoves) const;
    int pruneVariationsForTruncatedMainline(int keptMainlineCount);

    // --- input ---
    std::vector<ChessSquare> calculatePossibleMoves(ChessSquare from) const;
    bool wouldLeaveKingInCheck(ChessSquare from, ChessSquare to) const;
    void beginEditingFromPlaybackIfNeeded();
    bool trainingTraceEnabled() const;

    // --- move construction ---
    std::string createMoveNotation(ChessSquare from, ChessSquare to, PieceType piece,
                                   std::optional<PieceType> capturedPiece,
                                   std::optional<SpecialMoveType> specialType) const;
    std::optional<ChessSquare> temporaryEnPassantCaptureSquare(ChessSquare from, ChessSquare to,
                                                               const std::optional<ChessPiece>& piece) const;
    void handleSpecialMoves(ChessSquare from, ChessSquare to, const ChessPiece& piece);
    void updateBoardState(ChessSquare from, ChessSquare to, const ChessPiece& piece,
                          const std::optional<ChessPiece>& capturedPiece, ChessColor movingPlayer);
    void updateGameStatus();
    // Writes a built move into the mainline or a line and moves the shown ply; returns it as written.
    ChessMove writeMove(ChessMove move);

    // --- loading ---
    // The reset shared by both loads; returns the normalised game.
    ChessGame beginLoad(const ChessGame& game);
    void setBoardFromGameStart(const std::string& pgn);
    void applyParsedMarks(const std::string& pgn);
    void applyVariationStage(std::vector<VariationLine> lines);
    void persistNormalizedLoadedGameIfNeeded(const ChessGame& original, const ChessGame& normalized);
    void resetUserTablesAndUndo();
    void clearDeletionHistory();
    bool isCurrentGame(const Uuid& id) const;
    int rootMoveCount() const;
    std::string fenBeforeRootAnchor(int anchorPly, const std::string& pgn, const std::vector<ChessMove>& mainline) const;

    // --- text edits ---
    // Stores an edited copy of the shown game: the model's currentGame, then the application
    // state's game without reload.
    void storeEditedGame(const ChessGame& game);
    std::optional<ChessGame> plainRuleGame() const;
    void synchronizeScratchPGNBeforeComment(int ply, bool log);
    void rebuildOverlaysFrom(const std::string& pgn);
    void writeBackPlainRule(const ChessGame& game, const std::string& pgn);

    // --- marks ---
    bool refuseMarkEditInVariation(int ply, const char* what) const;

    // --- lines ---
    std::vector<ChessMove> rootPromotionSourceMainline() const;
    void performInMemoryRootPromotion(size_t rootIndex, int savedPly);
    void persistFallbackRootPromotionToPGN(int anchor, const std::vector<ChessMove>& promotedMainline,
                                           const std::vector<ChessMove>& demotedTail);
    void performNestedPromotionSwap(size_t childIndex, int savedPly);
    bool currentLineHasForwardMove() const;
    void reloadEditedGame(const ChessGame& game, int ply, bool clearActiveLine);

    // --- playback ---
    void startPlay();
    // One pass of the playback loop, and the wait after a step (for speech, then the delay).
    void playbackStep(std::uint64_t generation);
    void playbackWait(std::uint64_t generation);
    void finishPlayback();
    std::optional<ChessGame> gameForMedia() const;

    // --- books ---
    void runBookUpdates(std::vector<GameOpeningBooks::Manager> managers, ChessBoard board,
                        std::function<void()> afterLast);

    // --- links ---
    GameAppState* appState_ = nullptr;
    QPointer<QObject> appStateGuard_;  // set when the application state is a QObject
    bool appStateIsQObject_ = false;
    GamePaneVisibility* paneManager_ = nullptr;
    QPointer<QObject> paneManagerGuard_;
    bool paneManagerIsQObject_ = false;

    // --- database-pane selection ---
    std::optional<QString> activeDatabasePaneId_;
    std::map<QString, int> dbSelectionCountsByPaneId_;

    // --- deletion undo ---
    bool deletionUndoAvailable_ = false;
    bool deletionRedoAvailable_ = false;
    std::vector<DeletionUndoState> deletionUndoStack_;
    std::vector<DeletionUndoState> deletionRedoStack_;

    // --- position and lines ---
    ChessGame scratchGame_;
    ChessBoard board_;
    std::optional<ChessSquare> selectedSquare_;
    std::vector<ChessMove> mainlineMoves_;
    std::vector<ChessSquare> possibleMoves_;
    std::optional<ChessMove> lastMove_;
    GameStatus gameStatus_;
    std::optional<ChessGame> currentGame_;
    int currentPly_ = 0;
    int totalPly_ = 0;
    std::vector<ChessMove> playbackMoves_;
    std::optional<std::string> initialFEN_;
    std::vector<VariationLine> variations_;
    std::set<int> loadedVariationAnchors_;
    std::optional<Uuid> activeVariationId_;

    // --- playback ---
    bool isPlaying_ = false;
    bool suppressStopOnJump_ = false;
    bool isPlaybackLoading_ = false;
    double playbackDelay_ = 0.5;
    bool speakMovesDuringPlayback_ = true;
    bool waitForSpeechDuringPlayback_ = false;
    std::optional<PlaybackSource> playbackSource_;

    // --- board input ---
    bool isJumpForAnalysis_ = false;
    bool isBoardDragging_ = false;
    std::optional<ChessSquare> draggingFrom_;
    std::optional<ChessPiece> draggingPiece_;
    std::optional<DragPoint> dragLocation_;
    std::optional<PendingPromotion> pendingPromotion_;
    std::optional<ChessPiece> selectedPalettePiece_;

    // --- other ---
    int bookUpdateCounter_ = 0;
    bool lastMoveHadVerbalAnnotation_ = false;
    bool isTrainingMode_ = false;

    // --- board marks ---
    std::map<int, std::vector<ArrowAnnotation>> arrowsByPly_;
    std::map<int, std::vector<SquareHighlight>> squaresByPly_;
    std::map<int, std::vector<SquareIconAnnotation>> squareIconsByPly_;
    std::map<int, std::vector<MotifInstance::KeySquare>> correspondingSquaresByPly_;
    std::map<int, std::vector<ArrowAnnotation>> userArrowsByPly_;
    std::map<int, std::vector<SquareHighlight>> userSquaresByPly_;
    std::map<int, std::vector<SquareIconAnnotation>> userSquareIconsByPly_;
    std::vector<ArrowAnnotation> arrows_;
    std::vector<SquareHighlight> squareHighlights_;
    std::vector<SquareIconAnnotation> squareIcons_;
    std::vector<MotifInstance::KeySquare> correspondingSquareAnnotations_;
    std::map<int, std::set<int>> userNAGsByPly_;
    std::map<int, std::vector<std::string>> userShortCommentsByPly_;

    // A refresh of the book panes is queued and not yet run.
    bool bookRefreshQueued_ = false;
    // Per manager, the number of the latest update; an older update's answer is dropped.
    std::map<GameOpeningBooks::Manager, std::uint64_t> bookGenerations_;

    // The provider over the built repertoire tree handed out by getActiveOpeningBookProvider.
    std::unique_ptr<GameMoveProvider> builtTreeFallback_;
    // Revision of the line list (moved on by every change) and the state last found sound.
    std::uint64_t variationsRevision_ = 0;
    std::uint64_t sanitizedRevision_ = ~std::uint64_t(0);
    int sanitizedCount_ = -1;
    int sanitizedOffset_ = -1;

    // --- jobs ---
    CancelFlag loadTask_;
    CancelFlag ecoTask_;
    CancelFlag currentAnnotationTask_;
    OpeningLookup openingLookup_;
    // The running playback loop's number; a loop whose number is no longer current ends.
    std::uint64_t playGeneration_ = 0;
    std::optional<std::string> mediaFolder_;
    // Indexes of recently found lines (checked before use).
    mutable std::array<size_t, 4> lineLookupHints_{};
    mutable size_t nextLineLookupHint_ = 0;
    // Position copy for the king-safety and check trials; never observed.
    mutable ChessBoard trialBoard_;
};

template <class T>
bool GameViewModel::assign(T& field, T value, void (GameViewModel::*signal)()) {
    if (field == value) return false;
    field = std::move(value);
    emit(this->*signal)();
    return true;
}

}  // namespace velmora
