#include "ui/analysis/ScratchEnginePlaybackView.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "analysis/AnalysisViewModel.h"
#include "appstate/AppState.h"
#include "engine/EngineManager.h"
#include "engine/SharedEngineService.h"
#include "platform/UserDefaults.h"
#include "ui/analysis/AnalysisPaneText.h"
#include "ui/analysis/AppStateScratchBoard.h"
#include "ui/analysis/HeaderButton.h"
#include "ui/analysis/PaneSymbols.h"

namespace velmora::analysispane {

namespace {

const QString kActiveHelp = QStringLiteral("Copy the current position to Scratch and choose how many best moves to play.");
const QString kScratchHelp =
    QStringLiteral("Choose how many best moves to play on the scratch board and how long to analyze each move.");
const QString kIdleStatus = QStringLiteral("Both sides alternate; each turn counts as one move.");

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

} // namespace

ScratchEnginePlaybackView::ScratchEnginePlaybackView(const AnalysisPaneServices& services,
                                                     std::unique_ptr<ScratchEnginePlayback> playback, QWidget* parent)
    : QWidget(parent), services_(services), playback_(std::move(playback)) {
    if (!playback_)
        playback_ = std::make_unique<ScratchEnginePlayback>(&services_.engineService(), services_.tablebase);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(px(4));
    headerStop_ = new HeaderButton(tr("Stop"));
    headerStop_->setToolTip(tr("Stop playing best moves after cancelling the current search."));
    bestMoves_ = new HeaderButton(tr("Best Moves"));
    bestMoves_->setLeadingSymbol(PaneSymbol::play);
    bestMoves_->setTrailingSymbol(PaneSymbol::chevronDown);
    bestMoves_->setAccessibleName(tr("Play Best Moves"));
    row->addWidget(headerStop_);
    row->addWidget(bestMoves_);
    connect(headerStop_, &HeaderButton::clicked, this, &ScratchEnginePlaybackView::stopPlayback);
    connect(bestMoves_, &HeaderButton::clicked, this, &ScratchEnginePlaybackView::openControls);
    connect(playback_.get(), &ScratchEnginePlayback::isRunningChanged, this, &ScratchEnginePlaybackView::refresh);
    connect(playback_.get(), &ScratchEnginePlayback::statusChanged, this, &ScratchEnginePlaybackView::refresh);
    connect(playback_.get(), &ScratchEnginePlayback::lastMoveDetailChanged, this, &ScratchEnginePlaybackView::refresh);
    connect(&services_.engineRegistry(), &EngineManager::enginesChanged, this, &ScratchEnginePlaybackView::refresh);
    connect(services_.appState, &AppState::propertyChanged, this, [this](const QString& name) {
        if (name == QLatin1String("boardDisplayMode") && services_.appState->boardDisplayMode() != BoardDisplayMode::scratch) {
            stopPlayback();
            closeControls();
        }
        refresh();
    });
    buildPopover();
    setStyle(palette_, fontScale_);
    refresh();
}

ScratchEnginePlaybackView::~ScratchEnginePlaybackView() {
    if (popover_) delete popover_.data();
}

int ScratchEnginePlaybackView::moveLimit() const {
    return static_cast<int>(services_.userDefaults().integer(moveLimitKey, 10));
}

int ScratchEnginePlaybackView::seconds() const { return static_cast<int>(services_.userDefaults().integer(secondsKey, 3)); }

void ScratchEnginePlaybackView::buildPopover() {
    popover_ = new QFrame(nullptr, Qt::Popup);
    popover_->setAttribute(Qt::WA_NoMouseReplay);  // a press on "Best Moves" only closes it
    popover_->setFrameShape(QFrame::StyledPanel);
    popover_->setFixedWidth(px(360) + 2 * px(8));
    auto* column = new QVBoxLayout(popover_);
    column->setContentsMargins(px(16), px(16), px(16), px(16));
    column->setSpacing(px(5));
    note_ = new QLabel(tr("Switched to Scratch using the current position. Your active game is unchanged."));
    note_->setWordWrap(true);
    column->addWidget(note_);
    auto* header = new QHBoxLayout;
    title_ = new QLabel(tr("Play Best Moves"));
    startStop_ = new QPushButton(tr("Start"));
    header->addWidget(title_);
    header->addStretch(1);
    header->addWidget(startStop_);
    column->addLayout(header);
    fieldsRow_ = new QWidget;
    auto* fields = new QHBoxLayout(fieldsRow_);
    fields->setContentsMargins(0, 0, 0, 0);
    movesField_ = new QLineEdit;
    movesField_->setAccessibleName(tr("Moves"));
    secondsField_ = new QLineEdit;
    secondsField_->setAccessibleName(tr("Seconds"));
    for (QLineEdit* field : {movesField_, secondsField_}) {
        field->setFixedWidth(px(55));
        field->setAlignment(Qt::AlignRight);
        connect(field, &QLineEdit::editingFinished, this, &ScratchEnginePlaybackView::commitFields);
    }
    fields->addWidget(new QLabel(tr("Moves")));
    fields->addWidget(movesField_);
    fields->addWidget(new QLabel(tr("Seconds per move")));
    fields->addWidget(secondsField_);
    fields->addStretch(1);
    column->addWidget(fieldsRow_);
    status_ = new QLabel;
    status_->setWordWrap(true);
    detail_ = new QLabel;
    dtmNote_ = new QLabel(tr("Uses DTM when available; otherwise uses the engine search."));
    dtmNote_->setWordWrap(true);
    tablebase_ = new QLabel(tr("No tablebase is connected, so the engine chooses every move."));
    tablebase_->setWordWrap(true);
    column->addWidget(status_);
    column->addWidget(detail_);
    column->addWidget(dtmNote_);
    column->addWidget(tablebase_);
    connect(startStop_, &QPushButton::clicked, this, [this] {
        if (playback_->isRunning()) stopPlayback();
        else startPlayback();
    });
    connect(popover_, &QObject::destroyed, this, [this] { popover_ = nullptr; });
}

void ScratchEnginePlaybackView::setStyle(const PanePalette& palette, double fontScale) {
    palette_ = palette;
    fontScale_ = fontScale;
    HeaderButton::Look bordered;
    bordered.fill = Qt::transparent;
    bordered.border = palette.controlBorder;
    bordered.text = palette.text;
    bestMoves_->setLook(bordered);
    HeaderButton::Look destructive = bordered;
    destructive.text = palette.red;
    headerStop_->setLook(destructive);
    const QFont body = paneFont(12, fontScale);
    for (QWidget* w : popover_->findChildren<QWidget*>()) w->setFont(body);
    title_->setFont(paneFont(12, fontScale, QFont::DemiBold));
    detail_->setFont(monospaceFont(12, fontScale));
    for (QLabel* secondary : {note_, status_, dtmNote_, tablebase_}) setTextColor(secondary, palette.secondaryText);
    headerStop_->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(palette.red.name()));
    startStop_->setStyleSheet(playback_->isRunning() ? QStringLiteral("QPushButton { color: %1; }").arg(palette.red.name())
                                                     : QString());
}

void ScratchEnginePlaybackView::refresh() {
    const bool running = playback_->isRunning();
    headerStop_->setVisible(running);
    const bool scratch = services_.appState->boardDisplayMode() == BoardDisplayMode::scratch;
    bestMoves_->setToolTip(scratch ? kScratchHelp : kActiveHelp);
    startStop_->setText(running ? tr("Stop") : tr("Start"));
    startStop_->setStyleSheet(running ? QStringLiteral("QPushButton { color: %1; }").arg(palette_.red.name()) : QString());
    startStop_->setEnabled(running || (!services_.engineRegistry().engines().empty() && !services_.appState->isLiveLichessGameInProgress()));
    fieldsRow_->setEnabled(!running);
    note_->setVisible(switchedToScratch_);
    status_->setText(playback_->status().isEmpty() ? kIdleStatus : playback_->status());
    detail_->setText(playback_->lastMoveDetail());
    detail_->setVisible(!playback_->lastMoveDetail().isEmpty());
    tablebase_->setVisible(!playback_->tablebaseConnected());
    const QLocale locale;
    if (!movesField_->hasFocus()) movesField_->setText(locale.toString(moveLimit()));
    if (!secondsField_->hasFocus()) secondsField_->setText(locale.toString(seconds()));
    if (popover_ && popover_->isVisible()) popover_->adjustSize();
}

void ScratchEnginePlaybackView::commitFields() {
    // A whole number in the user's locale is stored at once; any other text shows the stored value again.
    const QLocale locale;
    bool ok = false;
    const qlonglong moves = locale.toLongLong(movesField_->text().trimmed(), &ok);
    if (ok) services_.userDefaults().setInteger(moveLimitKey, moves);
    const qlonglong secs = locale.toLongLong(secondsField_->text().trimmed(), &ok);
    if (ok) services_.userDefaults().setInteger(secondsKey, secs);
    movesField_->setText(locale.toString(moveLimit()));
    secondsField_->setText(locale.toString(seconds()));
}

void ScratchEnginePlaybackView::openControls() {
    if (!popover_) return;
    if (popover_->isVisible()) {
        closeControls();
        return;
    }
    AppState& app = *services_.appState;
    switchedToScratch_ = app.boardDisplayMode() == BoardDisplayMode::active;
    if (switchedToScratch_) app.handleBoardDisplayModeSelection(BoardDisplayMode::scratch);
    refresh();
    popover_->adjustSize();
    const QPoint below = bestMoves_->mapToGlobal(QPoint(bestMoves_->width() / 2, bestMoves_->height() + px(4)));
    popover_->move(below.x() - popover_->width() / 2, below.y());
    popover_->show();
}

void ScratchEnginePlaybackView::closeControls() {
    if (popover_ && popover_->isVisible()) popover_->hide();
}

void ScratchEnginePlaybackView::stopPlayback() {
    if (playback_->hasTask()) playback_->cancelTask();
    if (playback_->isRunning()) playback_->setStatus(QStringLiteral("Stopping\u2026"));
}

void ScratchEnginePlaybackView::startPlayback() {
    commitFields();
    EngineManager& registry = services_.engineRegistry();
    const auto engines = registry.engines();
    std::optional<EngineConfig> config;
    if (const EngineConfig* selected = findEngine(engines, services_.appState->analysisSelectedEngineID())) config = *selected;
    else if (auto id = registry.defaultEngineID()) config = registry.engine(*id);
    if (!config) return;
    auto task = startAfterStoppingAnalysis(*config);
    Q_UNUSED(task);
}

QCoro::Task<void> ScratchEnginePlaybackView::startAfterStoppingAnalysis(EngineConfig config) {
    QPointer<ScratchEnginePlaybackView> self(this);
    if (services_.analysis) {
        services_.analysis->setUserRequestedStop(true);
        services_.analysis->setAnalysisSessionRequested(false);
        services_.analysis->setIsAnalyzing(false);
    }
    auto stop = services_.engineService().stopCurrentSearch();
    co_await std::move(stop);
    if (!self || !isVisible_) co_return;
    playback_->start(std::make_shared<AppStateScratchBoard>(*services_.appState, *services_.game), config, moveLimit(),
                     seconds());
}

void ScratchEnginePlaybackView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    isVisible_ = true;
}

void ScratchEnginePlaybackView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return;  // the window was minimised, the pane is still there
    isVisible_ = false;
    stopPlayback();
}

} // namespace velmora::analysispane
