#pragma once
// The "Best Moves" control of the analysis pane's header: a button that copies the board's
// position to the scratch board and opens a popover where the number of moves and the seconds per
// move are set and the playback is started or stopped; a "Stop" button beside it while it plays.
#include <QFrame>
#include <QPointer>
#include <QWidget>

#ifndef Q_MOC_RUN
#include <coroutine>
#include <qcoro/qcorotask.h>
#endif

#include <memory>

#include "engine/ScratchEnginePlayback.h"
#include "ui/analysis/AnalysisPaneController.h"
#include "ui/analysis/AnalysisPanePalette.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::analysispane {

class HeaderButton;

class ScratchEnginePlaybackView final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* moveLimitKey = "scratchEngineMoveLimit";
    static constexpr const char* secondsKey = "scratchEngineSecondsPerMove";

    // playback: null makes one on the services' shared engine and tablebase probe.
    explicit ScratchEnginePlaybackView(const AnalysisPaneServices& services,
                                       std::unique_ptr<ScratchEnginePlayback> playback = nullptr, QWidget* parent = nullptr);
    ~ScratchEnginePlaybackView() override;

    ScratchEnginePlayback& playback() const { return *playback_; }
    int moveLimit() const;
    int seconds() const;
    bool showsControls() const { return popover_ && popover_->isVisible(); }
    bool switchedToScratch() const { return switchedToScratch_; }

    // The actions of the buttons.
    void openControls();
    void stopPlayback();
    void startPlayback();
    void setStyle(const PanePalette& palette, double fontScale);

    // Parts, for tests.
    HeaderButton* bestMovesButton() const { return bestMoves_; }
    HeaderButton* headerStopButton() const { return headerStop_; }
    QFrame* popover() const { return popover_; }
    QPushButton* startStopButton() const { return startStop_; }
    QLineEdit* movesField() const { return movesField_; }
    QLineEdit* secondsField() const { return secondsField_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* detailLabel() const { return detail_; }
    QLabel* noteLabel() const { return note_; }
    QLabel* tablebaseLabel() const { return tablebase_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QCoro::Task<void> startAfterStoppingAnalysis(EngineConfig config);
    void commitFields();
    void refresh();
    void buildPopover();
    void closeControls();

    AnalysisPaneServices services_;
    std::unique_ptr<ScratchEnginePlayback> playback_;
    bool isVisible_ = false;
    bool switchedToScratch_ = false;
    PanePalette palette_ = PanePalette::light();
    double fontScale_ = 1.0;
    HeaderButton* headerStop_ = nullptr;
    HeaderButton* bestMoves_ = nullptr;
    QPointer<QFrame> popover_;
    QLabel* note_ = nullptr;
    QLabel* title_ = nullptr;
    QPushButton* startStop_ = nullptr;
    QWidget* fieldsRow_ = nullptr;
    QLineEdit* movesField_ = nullptr;
    QLineEdit* secondsField_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* detail_ = nullptr;
    QLabel* dtmNote_ = nullptr;
    QLabel* tablebase_ = nullptr;
};

} // namespace velmora::analysispane
