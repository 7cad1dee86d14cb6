#include "ui/analysis/AnalysisPaneView.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QShowEvent>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "analysis/AnalysisViewModel.h"
#include "appstate/AppState.h"
#include "engine/EngineManager.h"
#include "game/GameViewModel.h"
#include "platform/GameHolders.h"
#include "platform/Log.h"
#include "ui/analysis/AnalysisSettingsWindow.h"
#include "ui/analysis/GamePickerDialog.h"
#include "ui/analysis/HeaderButton.h"
#include "ui/analysis/PVLineListModel.h"
#include "ui/analysis/PaneSymbols.h"
#include "ui/analysis/ScratchEnginePlaybackView.h"
#include "ui/analysis/TablebaseViews.h"
#include "ui/workspace/PaneContentView.h"

namespace velmora::analysispane {

namespace {

// A turning arc: the search or an update is under way.
class BusyIndicator final : public QWidget {
public:
    explicit BusyIndicator(double scale, QWidget* parent = nullptr) : QWidget(parent), scale_(scale) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setColor(const QColor& color) {
        color_ = color;
        update();
    }
    void setSide(int side) {
        setFixedSize(side, side);
        update();
    }

protected:
    void showEvent(QShowEvent*) override {
        if (!timer_) timer_ = startTimer(60);
    }
    void hideEvent(QHideEvent*) override {
        if (timer_) killTimer(timer_);
        timer_ = 0;
    }
    void timerEvent(QTimerEvent*) override {
        angle_ = (angle_ + 30) % 360;
        update();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double d = width() * scale_;
        const QRectF arc((width() - d) / 2, (height() - d) / 2, d, d);
        p.setPen(QPen(color_, std::max(1.5, d * 0.14), Qt::SolidLine, Qt::RoundCap));
        p.drawArc(arc, -angle_ * 16, 280 * 16);
    }

private:
    double scale_;
    QColor color_ = Qt::gray;
    int timer_ = 0;
    int angle_ = 0;
};

void setColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

void fillBackground(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

// ----- elided label ---------------------------------------------------------------------------------

void ElidedLabel::setFullText(const QString& text) {
    full_ = text;
    setToolTip(text);
    elide();
    updateGeometry();
}
QSize ElidedLabel::minimumSizeHint() const { return {fontMetrics().horizontalAdvance(QStringLiteral("W\u2026")), QLabel::minimumSizeHint().height()}; }
QSize ElidedLabel::sizeHint() const { return {fontMetrics().horizontalAdvance(full_) + 2, QLabel::sizeHint().height()}; }
void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}
void ElidedLabel::elide() { setText(fontMetrics().elidedText(full_, Qt::ElideRight, width())); }

// ----- pane -------------------------------------------------------------------------------------------

AnalysisPaneView::AnalysisPaneView(AnalysisPaneServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), controller_(new AnalysisPaneController(services_, this)) {
    setAccessibleName(tr("Engine Analysis"));
    setFocusPolicy(Qt::ClickFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new QWidget;
    divider_ = new QWidget;
    divider_->setFixedHeight(1);
    body_ = new QWidget;
    column->addWidget(header_);
    column->addWidget(divider_);
    column->addWidget(body_, 1);
    buildHeader(header_);
    buildBody(body_);

    // The settings button's shortcut (the desktop's Preferences key is often unset).
    auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+,")), this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &AnalysisPaneView::showAnalysisSettings);

    AnalysisViewModel* analysis = services_.analysis;
    connect(analysis, &AnalysisViewModel::isAnalyzingChanged, this, [this] {
        refreshHeader();
        refreshBody();
    });
    for (auto signal : {&AnalysisViewModel::engineDisplayNameChanged, &AnalysisViewModel::headerDepthChanged,
                        &AnalysisViewModel::headerNodesChanged, &AnalysisViewModel::headerNpsChanged})
        connect(analysis, signal, this, &AnalysisPaneView::refreshHeader);
    connect(analysis, &AnalysisViewModel::pvLinesChanged, this, [this] {
        refreshLines();
        refreshBody();
    });
    connect(analysis, &AnalysisViewModel::currentPositionChanged, this, &AnalysisPaneView::refreshLines);
    for (auto signal : {&AnalysisViewModel::analysisIsStaleChanged, &AnalysisViewModel::uiErrorChanged,
                        &AnalysisViewModel::tablebaseResultChanged, &AnalysisViewModel::tablebaseProbeChanged})
        connect(analysis, signal, this, &AnalysisPaneView::refreshBody);
    connect(controller_, &AnalysisPaneController::headerInputsChanged, this, [this] {
        refreshHeader();
        refreshBody();
    });
    connect(services_.appState, &AppState::propertyChanged, this, [this](const QString& name) {
        static const QStringList styleNames = {QStringLiteral("analysisFontScale"), QStringLiteral("analysisEvalColumnWidthScale"),
                                               QStringLiteral("appearanceMode"), QStringLiteral("themeOverrides")};
        if (styleNames.contains(name)) applyStyle();
    });
    connect(lines_, &AnalysisLineList::lineClicked, this, [this](const EnginePVLine& line) {
        services_.analysis->preview(line, *services_.game);
    });
    applyStyle();
    refreshHeader();
    refreshLines();
    refreshBody();
}

AnalysisPaneView::~AnalysisPaneView() = default;

void AnalysisPaneView::buildHeader(QWidget* header) {
    header->setObjectName(QStringLiteral("analysisHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(px(12), px(8), px(12), px(8));
    row->setSpacing(px(12));
    goStop_ = new HeaderButton(tr("Go"));
    goStop_->setAccessibleName(tr("Go"));
    engineName_ = new ElidedLabel;
    engineName_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    depth_ = new QLabel;
    nodes_ = new QLabel;
    speed_ = new QLabel;
    auto* figures = new QHBoxLayout;
    figures->setSpacing(px(12));
    figures->addWidget(depth_);
    figures->addWidget(nodes_);
    figures->addWidget(speed_);
    settings_ = new HeaderButton(tr("Settings"));
    settings_->setLeadingSymbol(PaneSymbol::gear);
    settings_->setToolTip(tr("Analysis Settings (Ctrl+,)"));
    askAI_ = new HeaderButton(tr("Ask AI"));
    askAI_->setLeadingSymbol(PaneSymbol::sparkles);
    playback_ = new ScratchEnginePlaybackView(services_);
    row->addWidget(goStop_);
    row->addWidget(engineName_, 0);
    row->addLayout(figures);
    row->addStretch(1);
    row->addWidget(settings_);
    row->addWidget(askAI_);
    row->addWidget(playback_);
    connect(goStop_, &HeaderButton::clicked, this, &AnalysisPaneView::toggleAnalysis);
    connect(settings_, &HeaderButton::clicked, this, &AnalysisPaneView::showAnalysisSettings);
    connect(askAI_, &HeaderButton::clicked, this, &AnalysisPaneView::askAI);
}

void AnalysisPaneView::buildBody(QWidget* body) {
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(px(2));

    banner_ = new QWidget;
    auto* bannerColumn = new QVBoxLayout(banner_);
    bannerColumn->setContentsMargins(px(16), px(16), px(16), px(16));
    bannerColumn->setSpacing(px(6));
    bannerIcon_ = new QLabel;
    bannerTitle_ = new QLabel(liveBannerTitle);
    bannerText_ = new QLabel(liveBannerText);
    bannerText_->setWordWrap(true);
    for (QLabel* label : {bannerIcon_, bannerTitle_, bannerText_}) {
        label->setAlignment(Qt::AlignHCenter);
        bannerColumn->addWidget(label);
    }
    column->addWidget(banner_);

    tablebaseBox_ = new QWidget;
    auto* tablebaseColumn = new QVBoxLayout(tablebaseBox_);
    tablebaseColumn->setContentsMargins(0, 0, 0, 0);
    tablebaseColumn->setSpacing(0);
    tablebaseStatus_ = new TablebaseStatusView;
    auto* statusHolder = new QWidget;
    auto* statusMargins = new QVBoxLayout(statusHolder);
    statusMargins->setContentsMargins(px(8), px(4), px(8), 0);
    statusMargins->addWidget(tablebaseStatus_);
    tablebaseMoves_ = new TablebaseMovesView(services_.defaults);
    tablebaseColumn->addWidget(statusHolder);
    tablebaseColumn->addWidget(tablebaseMoves_);
    column->addWidget(tablebaseBox_);

    stale_ = new QWidget;
    auto* staleRow = new QHBoxLayout(stale_);
    staleRow->setContentsMargins(px(8), px(4), px(8), px(4));
    staleRow->setSpacing(px(6));
    staleSpinner_ = new BusyIndicator(0.7);
    staleText_ = new QLabel(staleText);
    staleRow->addWidget(staleSpinner_);
    staleRow->addWidget(staleText_);
    staleRow->addStretch(1);
    column->addWidget(stale_);

    model_ = new PVLineListModel(this);
    lines_ = new AnalysisLineList;
    lines_->setLineModel(model_);
    column->addWidget(lines_, 1);

    message_ = new QWidget;
    auto* messageRow = new QHBoxLayout(message_);
    messageRow->setContentsMargins(px(16), px(16), px(16), px(16));
    messageRow->setSpacing(px(6));
    messageIcon_ = new QLabel;
    messageSpinner_ = new BusyIndicator(0.8);
    messageText_ = new QLabel;
    messageText_->setWordWrap(true);
    messageText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    messageRow->addStretch(1);
    messageRow->addWidget(messageIcon_);
    messageRow->addWidget(messageSpinner_);
    messageRow->addWidget(messageText_, 0);
    messageRow->addStretch(1);
    column->addWidget(message_);
    filler_ = new QWidget;
    column->addWidget(filler_, 1);
}

void AnalysisPaneView::applyStyle() {
    palette_ = PanePalette::from(*services_.appState);
    fontScale_ = services_.appState->analysisFontScale();
    const double columnScale = services_.appState->analysisEvalColumnWidthScale();
    fillBackground(this, palette_.tableBackground);
    fillBackground(header_, palette_.rowEven);
    fillBackground(divider_, palette_.separator.alpha() < 60 ? palette_.controlBorder : palette_.separator);
    fillBackground(body_, palette_.tableBackground);

    // Header: fixed sizes, not scaled.
    HeaderButton::Look go;
    go.fill = palette_.blue;
    go.border = QColor(0, 0, 0, 31);
    go.text = Qt::white;
    go.radius = 8;
    go.fontPoints = 12;
    go.weight = QFont::DemiBold;
    go.minimumWidth = 50;
    go.padX = 10;
    go.padY = 6;
    goStop_->setLook(go);
    engineName_->setFont(paneFont(12, 1.0, QFont::DemiBold));
    setColor(engineName_, palette_.secondaryText);
    for (QLabel* figure : {depth_, nodes_, speed_}) {
        figure->setFont(monospaceFont(11, 1.0, QFont::Medium));
        setColor(figure, palette_.secondaryText);
    }
    HeaderButton::Look bordered;
    bordered.fill = Qt::transparent;
    bordered.border = palette_.controlBorder;
    bordered.text = palette_.text;
    settings_->setLook(bordered);
    HeaderButton::Look tinted = bordered;
    tinted.text = palette_.purple;
    tinted.fill = QColor(palette_.purple.red(), palette_.purple.green(), palette_.purple.blue(), 26);
    tinted.border = QColor(palette_.purple.red(), palette_.purple.green(), palette_.purple.blue(), 90);
    askAI_->setLook(tinted);
    playback_->setStyle(palette_, fontScale_);

    // Body: scaled by the font setting.
    const QFont body12 = paneFont(12, fontScale_);
    bannerIcon_->setPixmap(symbolIcon(PaneSymbol::handRaised, palette_.orange, px(22)).pixmap(px(22), px(22)));
    bannerTitle_->setFont(paneFont(12, fontScale_, QFont::DemiBold));
    setColor(bannerTitle_, palette_.text);
    bannerText_->setFont(paneFont(11, fontScale_));
    setColor(bannerText_, palette_.secondaryText);
    tablebaseStatus_->setStyle(palette_, fontScale_);
    tablebaseMoves_->setStyle(palette_, fontScale_);
    staleText_->setFont(paneFont(11, fontScale_));
    setColor(staleText_, palette_.secondaryText);
    static_cast<BusyIndicator*>(staleSpinner_)->setColor(palette_.secondaryText);
    static_cast<BusyIndicator*>(staleSpinner_)->setSide(QFontMetrics(staleText_->font()).height());
    messageText_->setFont(body12);
    setColor(messageText_, palette_.secondaryText);
    static_cast<BusyIndicator*>(messageSpinner_)->setColor(palette_.secondaryText);
    static_cast<BusyIndicator*>(messageSpinner_)->setSide(QFontMetrics(body12).height());
    messageIcon_->setPixmap(symbolIcon(PaneSymbol::exclamationTriangle, palette_.orange, QFontMetrics(body12).height())
                                .pixmap(QFontMetrics(body12).height(), QFontMetrics(body12).height()));
    lines_->setStyle(LineListStyle{palette_, fontScale_, columnScale});
    update();
}

void AnalysisPaneView::refreshHeader() {
    const AnalysisViewModel& analysis = *services_.analysis;
    const bool analysing = analysis.isAnalyzing();
    goStop_->setText(analysing ? tr("Stop") : tr("Go"));
    goStop_->setAccessibleName(goStop_->text());
    goStop_->setSpinning(analysing);
    HeaderButton::Look look = goStop_->look();
    look.fill = analysing ? palette_.red : palette_.blue;
    goStop_->setLook(look);
    const bool live = controller_->liveGame();
    goStop_->setEnabled(!live);
    askAI_->setEnabled(!live);
    const auto name = controller_->headerEngineName();
    engineName_->setVisible(name.has_value());
    engineName_->setFullText(name.value_or(QString()));
    auto figure = [](QLabel* label, const std::optional<std::int64_t>& value, QString (*text)(std::int64_t)) {
        label->setVisible(value.has_value());
        if (value) label->setText(text(*value));
    };
    figure(depth_, analysis.headerDepth(), &depthText);
    figure(nodes_, analysis.headerNodes(), &nodesText);
    figure(speed_, analysis.headerNps(), &speedText);
}

void AnalysisPaneView::refreshLines() {
    const ChessPosition& position = services_.analysis->currentPosition();
    model_->setLines(services_.analysis->pvLines(), position.fullmoveNumber, position.activeColor);
}

void AnalysisPaneView::refreshBody() {
    const AnalysisViewModel& analysis = *services_.analysis;
    BodyInputs in;
    in.liveGame = controller_->liveGame();
    in.hasTablebaseResult = analysis.tablebaseResult().has_value();
    in.tablebaseMoveCount = analysis.tablebaseProbe() ? analysis.tablebaseProbe()->moves.size() : 0;
    in.hasLines = !analysis.pvLines().empty();
    in.isStale = analysis.analysisIsStale();
    in.hasError = analysis.uiError().has_value();
    in.isAnalyzing = analysis.isAnalyzing();
    const BodyLayout layout = bodyLayout(in);
    if (layout.tablebaseStatus)
        tablebaseStatus_->setResult(*analysis.tablebaseResult(), analysis.currentPosition().activeColor);
    if (layout.tablebaseMoves && shownProbe_ != analysis.tablebaseProbe()) {
        shownProbe_ = analysis.tablebaseProbe();
        tablebaseMoves_->setProbe(*shownProbe_);
    }
    banner_->setVisible(layout.banner);
    tablebaseBox_->setVisible(layout.tablebaseStatus);
    tablebaseMoves_->setVisible(layout.tablebaseMoves);
    stale_->setVisible(layout.staleNotice);
    lines_->setVisible(layout.lines);
    message_->setVisible(layout.message != BodyMessage::none);
    messageIcon_->setVisible(layout.message == BodyMessage::error);
    messageSpinner_->setVisible(layout.message == BodyMessage::analysing);
    switch (layout.message) {
    case BodyMessage::error: messageText_->setText(QString::fromStdString(analysis.uiError().value_or(""))); break;
    case BodyMessage::analysing: messageText_->setText(analysingText); break;
    case BodyMessage::idleHint: messageText_->setText(idleHintText); break;
    case BodyMessage::none: messageText_->clear(); break;
    }
    filler_->setVisible(!layout.lines);
    shownLayout_ = layout;
    fitMessage();
}

void AnalysisPaneView::fitMessage() {
    // A short message sits centred on one line; a long one wraps at the pane's width.
    const int available = std::max(px(80), body_->width() - 2 * px(16) - (messageIcon_->isVisible() ? px(24) : 0) -
                                               (messageSpinner_->isVisible() ? px(24) : 0));
    const int wanted = messageText_->fontMetrics().horizontalAdvance(messageText_->text()) + 2;
    messageText_->setFixedWidth(std::min(wanted, available));
}

void AnalysisPaneView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitMessage();
}

void AnalysisPaneView::toggleAnalysis() {
    if (!goStop_->isEnabled()) return;
    auto task = controller_->toggleAnalysis();
    Q_UNUSED(task);
}

void AnalysisPaneView::showAnalysisSettings() {
    VLOG_DEBUG(Log::Category::UI, "[Analysis Settings] Settings button requested presentation");
    AnalysisSettingsWindowController::shared().show(*services_.appState, *services_.analysis, services_.engineRegistry());
}

void AnalysisPaneView::askAI() {
    if (askAI_->isEnabled()) controller_->askAI();
}

void AnalysisPaneView::showGamePicker() {
    if (!services_.games) return;
    QPointer<AnalysisViewModel> analysis(services_.analysis);
    auto holder = std::make_shared<QPointer<GamePickerDialog>>();
    // The chosen game becomes the analysed game and the picker closes.
    auto* picker = new GamePickerDialog(*services_.games, fontScale_, [analysis, holder](const ChessGame& game) {
        if (analysis) analysis->loadGame(game);
        if (*holder) (*holder)->close();
    }, this);
    *holder = picker;
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setWindowModality(Qt::WindowModal);
    picker->open();
}

void AnalysisPaneView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    auto task = controller_->prepareOnShow();
    Q_UNUSED(task);
}

void AnalysisPaneView::contextMenuEvent(QContextMenuEvent* event) {
    if (!services_.games) return QWidget::contextMenuEvent(event);
    QMenu menu(this);
    menu.addAction(tr("Select Game\u2026"), this, &AnalysisPaneView::showGamePicker);
    menu.exec(event->globalPos());
}

void registerAnalysisPaneView(workspace::PaneViewRegistry& registry, AnalysisPaneServices services) {
    registry.registerView(QStringLiteral("analysis"),
                          [services](const workspace::PaneViewRequest&) -> QWidget* { return new AnalysisPaneView(services); });
}

} // namespace velmora::analysispane
