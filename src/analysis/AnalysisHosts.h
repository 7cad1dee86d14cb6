#pragma once
// What the analysis needs from the application state: the analysis settings (read under their
// user-default keys), the sessions that forbid or silence analysis, and the board's best-move
// arrow. The application state implements AnalysisAppState; UserDefaultsAnalysisAppState is a
// plain form over the user defaults for tools, tests and benchmarks.
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

#include "books/MoveAgentTypes.h"
#include "chess/ChessTypes.h"

namespace velmora {

class UserDefaults;

class AnalysisAppState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The user-default keys of the settings read here.
    static constexpr const char* multiPVWhiteKey = "analysis_mpv_white";
    static constexpr const char* multiPVBlackKey = "analysis_mpv_black";
    static constexpr const char* cpFilterWhiteKey = "analysis_cp_filter_white";
    static constexpr const char* cpFilterBlackKey = "analysis_cp_filter_black";
    static constexpr const char* showBestMoveArrowsKey = "analysis_showBestMoveArrows";
    static constexpr const char* showTablebaseHintsKey = "analysis_showTablebaseHints";
    static constexpr const char* arrowClearSecondsKey = "analysis_arrow_clear_secs";
    static constexpr const char* minAnalysisNodesKey = "opening_tree_min_analysis_nodes";

    // Lines shown for each side to move.
    virtual int multiPVValueWhite() const = 0;
    virtual int multiPVValueBlack() const = 0;
    // Centipawn threshold of the shown lines for each side to move; 9999 and above: no filter.
    virtual int centipawnFilterWhite() const = 0;
    virtual int centipawnFilterBlack() const = 0;
    virtual bool showBestMoveArrows() const = 0;
    virtual bool analysisShowTablebaseHints() const = 0;
    // Seconds after which the best-move arrow goes once the engine is stopped; 0 keeps it.
    virtual double analysisArrowClearSeconds() const = 0;

    virtual bool isLiveLichessGameInProgress() const = 0;
    virtual bool trainingIsActive() const = 0;
    // The kind of the running training's active move agent, if any.
    virtual std::optional<MoveAgentKind> activeTrainingAgentKind() const = 0;

    // The end squares of the board's best-move arrow; none removes it.
    virtual std::optional<ChessSquare> bestMoveFrom() const = 0;
    virtual std::optional<ChessSquare> bestMoveTo() const = 0;
    virtual void setBestMoveFrom(std::optional<ChessSquare> square) = 0;
    virtual void setBestMoveTo(std::optional<ChessSquare> square) = 0;

signals:
    // One of the settings above changed; `key` is its user-default key.
    void settingChanged(const QString& key);
};

// The settings read from a user-defaults store (the application's unless another is given), with
// the application's defaults and ranges; the session flags and the arrow squares live in memory.
class UserDefaultsAnalysisAppState : public AnalysisAppState {
    Q_OBJECT
public:
    explicit UserDefaultsAnalysisAppState(UserDefaults* defaults = nullptr, QObject* parent = nullptr);

    int multiPVValueWhite() const override;
    int multiPVValueBlack() const override;
    int centipawnFilterWhite() const override;
    int centipawnFilterBlack() const override;
    bool showBestMoveArrows() const override;
    bool analysisShowTablebaseHints() const override;
    double analysisArrowClearSeconds() const override;
    bool isLiveLichessGameInProgress() const override { return liveLichessGame_; }
    bool trainingIsActive() const override { return trainingActive_; }
    std::optional<MoveAgentKind> activeTrainingAgentKind() const override { return agentKind_; }
    std::optional<ChessSquare> bestMoveFrom() const override { return bestMoveFrom_; }
    std::optional<ChessSquare> bestMoveTo() const override { return bestMoveTo_; }
    void setBestMoveFrom(std::optional<ChessSquare> square) override { bestMoveFrom_ = square; }
    void setBestMoveTo(std::optional<ChessSquare> square) override { bestMoveTo_ = square; }

    void setLiveLichessGameInProgress(bool value) { liveLichessGame_ = value; }
    void setTrainingIsActive(bool value) { trainingActive_ = value; }
    void setActiveTrainingAgentKind(std::optional<MoveAgentKind> kind) { agentKind_ = kind; }

private:
    UserDefaults& defaults() const;
    QPointer<UserDefaults> defaults_;
    bool liveLichessGame_ = false;
    bool trainingActive_ = false;
    std::optional<MoveAgentKind> agentKind_;
    std::optional<ChessSquare> bestMoveFrom_;
    std::optional<ChessSquare> bestMoveTo_;
};

} // namespace velmora
