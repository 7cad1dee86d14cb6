#include "ui/analysis/AnalysisSettingsPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "analysis/AnalysisViewModel.h"
#include "appstate/AppState.h"
#include "engine/EngineManager.h"
#include "ui/analysis/AnalysisPanePalette.h"
#include "ui/analysis/AnalysisPaneText.h"
#include "ui/analysis/PaneSymbols.h"

namespace velmora::analysispane {

namespace {

QLabel* caption(const QString& text, double points, QFont::Weight weight, bool secondary) {
    auto* label = new QLabel(text);
    label->setFont(paneFont(points, 1.0, weight));
    if (secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
        label->setPalette(palette);
    }
    return label;
}

// One step within [lo, hi]; a value already outside is brought to the nearest end.
std::int64_t stepped(std::int64_t value, int by, std::int64_t lo, std::int64_t hi) { return std::clamp(value + by, lo, hi); }

} // namespace

// ----- stepper ----------------------------------------------------------------------------------------

Stepper::Stepper(QWidget* parent) : QWidget(parent), value_(new QLabel), minus_(new QToolButton), plus_(new QToolButton) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(px(6));
    value_->setFont(monospaceFont(13, 1.0));
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value_->setMinimumWidth(px(44));
    minus_->setText(QStringLiteral("\u2212"));
    plus_->setText(QStringLiteral("+"));
    for (QToolButton* button : {minus_, plus_}) {
        button->setAutoRaise(false);
        button->setFixedSize(px(20), px(18));
        button->setFocusPolicy(Qt::TabFocus);
    }
    minus_->setAccessibleName(tr("Decrement"));
    plus_->setAccessibleName(tr("Increment"));
    row->addWidget(value_);
    row->addWidget(minus_);
    row->addWidget(plus_);
    connect(minus_, &QToolButton::clicked, this, &Stepper::decrement);
    connect(plus_, &QToolButton::clicked, this, &Stepper::increment);
}

void Stepper::setActions(std::function<void()> decrement, std::function<void()> increment) {
    decrement_ = std::move(decrement);
    increment_ = std::move(increment);
}
void Stepper::setValueText(const QString& text) { value_->setText(text); }
QString Stepper::valueText() const { return value_->text(); }
void Stepper::setLimits(bool canDecrement, bool canIncrement) {
    minus_->setEnabled(canDecrement);
    plus_->setEnabled(canIncrement);
}
void Stepper::increment() {
    if (plus_->isEnabled() && increment_) increment_();
}
void Stepper::decrement() {
    if (minus_->isEnabled() && decrement_) decrement_();
}

// ----- panel ------------------------------------------------------------------------------------------

AnalysisSettingsPanel::AnalysisSettingsPanel(AppState& appState, AnalysisViewModel& analysis, EngineManager& engines,
                                             Callbacks callbacks, QWidget* parent)
    : QWidget(parent), app_(appState), analysis_(analysis), engines_(engines), callbacks_(std::move(callbacks)) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(px(20), px(16), px(20), px(12));
    header->addWidget(caption(tr("Analysis Settings"), 16, QFont::DemiBold, false));
    header->addStretch(1);
    close_ = new QToolButton;
    close_->setAutoRaise(true);
    close_->setIcon(symbolIcon(PaneSymbol::xmarkCircle, palette().color(QPalette::PlaceholderText), px(18)));
    close_->setIconSize(QSize(px(18), px(18)));
    close_->setAccessibleName(tr("Close"));
    connect(close_, &QToolButton::clicked, this, [this] {
        if (callbacks_.onClose) callbacks_.onClose();
        else if (QWidget* top = window()) top->close();
    });
    header->addWidget(close_);
    outer->addLayout(header);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet(QStringLiteral("color: palette(mid);"));
    outer->addWidget(divider);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget;
    auto* cards = new QVBoxLayout(content);
    cards->setContentsMargins(px(20), px(16), px(20), px(16));
    cards->setSpacing(px(20));

    // Engine.
    QVBoxLayout* engineBody = nullptr;
    cards->addWidget(card(tr("Engine"), engineBody));
    engineBody->setSpacing(px(8));
    engineBody->addWidget(caption(tr("Select Engine"), 12, QFont::Medium, true));
    engineMenu_ = new QComboBox;
    engineMenu_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    engineMenu_->setAccessibleName(tr("Engine"));
    engineBody->addWidget(engineMenu_);
    sortByScore_ = new QCheckBox(tr("Sort by Score"));
    preferStockfish_ = new QCheckBox(tr("Prefer Stockfish for PDF Diagram Puzzles"));
    preferStockfish_->setToolTip(
        tr("When both Lc0 and Stockfish are installed, PDF diagram puzzle analysis will use Stockfish."));
    for (QCheckBox* toggle : {sortByScore_, preferStockfish_}) {
        toggle->setFont(paneFont(13, 1.0));
        engineBody->addWidget(toggle);
    }
    connect(engineMenu_, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        app_.setAnalysisSelectedEngineID(engineMenu_->itemData(index).toUuid());
    });
    connect(sortByScore_, &QCheckBox::toggled, this, [this](bool on) { analysis_.setSortByScore(on); });
    connect(preferStockfish_, &QCheckBox::toggled, this,
            [this](bool on) { app_.setAnalysisPreferStockfishForDiagramPuzzles(on); });

    // Search.
    QVBoxLayout* searchBody = nullptr;
    cards->addWidget(card(tr("Search"), searchBody));
    searchBody->setSpacing(px(16));
    Stepper* threads = addStepper(QStringLiteral("threads"));
    threads->setActions([this] { analysis_.setThreads(int(stepped(analysis_.threads(), -1, 1, 128))); },
                        [this] { analysis_.setThreads(int(stepped(analysis_.threads(), 1, 1, 128))); });
    searchBody->addWidget(settingRow(tr("Threads"), QStringLiteral("1-128"), threads));
    auto* hashControl = new QWidget;
    auto* hashRow = new QHBoxLayout(hashControl);
    hashRow->setContentsMargins(0, 0, 0, 0);
    hashRow->setSpacing(px(8));
    hashField_ = new QLineEdit;
    hashField_->setFixedWidth(px(76));
    hashField_->setAlignment(Qt::AlignRight);
    hashField_->setAccessibleName(tr("Hash (MB)"));
    connect(hashField_, &QLineEdit::editingFinished, this, &AnalysisSettingsPanel::commitHashField);
    Stepper* hash = addStepper(QStringLiteral("hash"));
    hash->setActions([this] { setDraftHash(stepped(draftHashMB_, -1, 1, 8192)); },
                     [this] { setDraftHash(stepped(draftHashMB_, 1, 1, 8192)); });
    hashRow->addWidget(hashField_);
    hashRow->addWidget(hash);
    searchBody->addWidget(settingRow(tr("Hash (MB)"), QStringLiteral("1-8192"), hashControl));
    Stepper* depth = addStepper(QStringLiteral("depth"));
    depth->setActions([this] { analysis_.setEngineDepth(int(stepped(analysis_.engineDepth(), -1, 1, 999))); },
                      [this] { analysis_.setEngineDepth(int(stepped(analysis_.engineDepth(), 1, 1, 999))); });
    searchBody->addWidget(settingRow(tr("Depth Limit"), QStringLiteral("1-999"), depth));
    Stepper* time = addStepper(QStringLiteral("time"));
    time->setActions([this] { analysis_.setEngineTimeSeconds(int(stepped(analysis_.engineTimeSeconds(), -1, 0, 300))); },
                     [this] { analysis_.setEngineTimeSeconds(int(stepped(analysis_.engineTimeSeconds(), 1, 0, 300))); });
    searchBody->addWidget(settingRow(tr("Time Limit"), QStringLiteral("0-300"), time));

    // Filters.
    QVBoxLayout* filterBody = nullptr;
    cards->addWidget(card(tr("Filters"), filterBody));
    filterBody->setSpacing(px(16));
    filterBody->addWidget(filterGroup(tr("White"), true));
    filterBody->addWidget(filterGroup(tr("Black"), false));
    cards->addStretch(1);

    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // Values changed elsewhere show at once.
    for (auto signal : {&AnalysisViewModel::threadsChanged, &AnalysisViewModel::engineDepthChanged,
                        &AnalysisViewModel::engineTimeSecondsChanged, &AnalysisViewModel::sortByScoreChanged})
        connect(&analysis_, signal, this, &AnalysisSettingsPanel::refresh);
    connect(&app_, &AppState::propertyChanged, this, [this](const QString& name) {
        if (name == QLatin1String("analysisSelectedEngineID")) refreshEngines();
        else refresh();
    });
    connect(&engines_, &EngineManager::enginesChanged, this, &AnalysisSettingsPanel::refreshEngines);
    refreshEngines();
    refresh();
}

QWidget* AnalysisSettingsPanel::card(const QString& title, QVBoxLayout*& body) {
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("analysisSettingsCard"));
    QColor fill = palette().color(QPalette::Button);
    fill.setAlphaF(0.3f);
    frame->setStyleSheet(QStringLiteral("#analysisSettingsCard { background: rgba(%1,%2,%3,%4); border-radius: %5px; }")
                             .arg(fill.red()).arg(fill.green()).arg(fill.blue()).arg(fill.alphaF()).arg(px(8)));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(px(16), px(16), px(16), px(16));
    column->setSpacing(px(10));
    column->addWidget(caption(title, 13, QFont::DemiBold, true));
    body = new QVBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    column->addLayout(body);
    return frame;
}

QWidget* AnalysisSettingsPanel::settingRow(const QString& label, const QString& range, QWidget* control) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(px(2));
    texts->addWidget(caption(label, 13, QFont::Medium, false));
    texts->addWidget(caption(range, 10, QFont::Normal, true));
    line->addLayout(texts);
    line->addStretch(1);
    line->addWidget(control);
    return row;
}

QWidget* AnalysisSettingsPanel::filterGroup(const QString& side, bool white) {
    auto* group = new QWidget;
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(px(8));
    column->addWidget(caption(side + QStringLiteral(" Multi-PV"), 12, QFont::Medium, true));
    auto* row = new QHBoxLayout;
    Stepper* mpv = addStepper(white ? QStringLiteral("mpvWhite") : QStringLiteral("mpvBlack"));
    Stepper* filter = addStepper(white ? QStringLiteral("filterWhite") : QStringLiteral("filterBlack"));
    if (white) {
        mpv->setActions([this] { app_.setMultiPVValueWhite(stepped(app_.multiPVValueWhite(), -1, 1, 10)); },
                        [this] { app_.setMultiPVValueWhite(stepped(app_.multiPVValueWhite(), 1, 1, 10)); });
        filter->setActions([this] { app_.setCentipawnFilterWhite(centipawnFilterDecrement(app_.centipawnFilterWhite())); },
                           [this] { app_.setCentipawnFilterWhite(centipawnFilterIncrement(app_.centipawnFilterWhite())); });
    } else {
        mpv->setActions([this] { app_.setMultiPVValueBlack(stepped(app_.multiPVValueBlack(), -1, 1, 10)); },
                        [this] { app_.setMultiPVValueBlack(stepped(app_.multiPVValueBlack(), 1, 1, 10)); });
        filter->setActions([this] { app_.setCentipawnFilterBlack(centipawnFilterDecrement(app_.centipawnFilterBlack())); },
                           [this] { app_.setCentipawnFilterBlack(centipawnFilterIncrement(app_.centipawnFilterBlack())); });
    }
    row->addWidget(mpv);
    row->addStretch(1);
    row->addWidget(caption(tr("Filter"), 12, QFont::Medium, true));
    row->addWidget(filter);
    column->addLayout(row);
    return group;
}

Stepper* AnalysisSettingsPanel::addStepper(const QString& name) {
    auto* stepper = new Stepper;
    stepper->setObjectName(name);
    steppers_[name] = stepper;
    return stepper;
}

Stepper* AnalysisSettingsPanel::stepper(const QString& name) const {
    auto it = steppers_.find(name);
    return it == steppers_.end() ? nullptr : it->second;
}

void AnalysisSettingsPanel::refreshEngines() {
    const QSignalBlocker block(engineMenu_);
    engineMenu_->clear();
    for (const EngineConfig& engine : engines_.engines())
        engineMenu_->addItem(QString::fromStdString(engine.displayName), engine.id);
    // A choice that names no engine shows no selection and is left as it is.
    const auto selected = app_.analysisSelectedEngineID();
    engineMenu_->setCurrentIndex(selected ? engineMenu_->findData(*selected) : -1);
}

void AnalysisSettingsPanel::refresh() {
    auto show = [this](const char* name, const QString& text, bool down, bool up) {
        Stepper* s = stepper(QString::fromLatin1(name));
        s->setValueText(text);
        s->setLimits(down, up);
    };
    const std::int64_t threads = analysis_.threads(), depth = analysis_.engineDepth(), time = analysis_.engineTimeSeconds();
    show("threads", QString::number(threads), threads > 1, threads < 128);
    show("hash", QString::number(draftHashMB_), draftHashMB_ > 1, draftHashMB_ < 8192);
    show("depth", depthLimitLabel(depth), depth > 1, depth < 999);
    show("time", timeLimitLabel(time), time > 0, time < 300);
    const std::int64_t mpvWhite = app_.multiPVValueWhite(), mpvBlack = app_.multiPVValueBlack();
    show("mpvWhite", QString::number(mpvWhite), mpvWhite > 1, mpvWhite < 10);
    show("mpvBlack", QString::number(mpvBlack), mpvBlack > 1, mpvBlack < 10);
    show("filterWhite", centipawnFilterLabel(app_.centipawnFilterWhite()), true, true);
    show("filterBlack", centipawnFilterLabel(app_.centipawnFilterBlack()), true, true);
    if (!hashField_->hasFocus()) hashField_->setText(QLocale().toString(static_cast<qlonglong>(draftHashMB_)));
    const QSignalBlocker a(sortByScore_), b(preferStockfish_);
    sortByScore_->setChecked(analysis_.sortByScore());
    preferStockfish_->setChecked(app_.analysisPreferStockfishForDiagramPuzzles());
}

void AnalysisSettingsPanel::setDraftHash(std::int64_t value) {
    draftHashMB_ = value;
    refresh();
}

void AnalysisSettingsPanel::commitHashField() {
    // The field takes any whole number in the locale's form; other text shows the draft again.
    bool ok = false;
    const qlonglong value = QLocale().toLongLong(hashField_->text().trimmed(), &ok);
    if (ok) draftHashMB_ = value;
    hashField_->setText(QLocale().toString(static_cast<qlonglong>(draftHashMB_)));
    refresh();
}

void AnalysisSettingsPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous() || shown_) return;
    shown_ = true;
    draftHashMB_ = analysis_.hashMB();
    threadsWhenShown_ = analysis_.threads();
    refresh();
}

void AnalysisSettingsPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous() || !shown_) return;
    shown_ = false;
    if (hashField_->hasFocus()) commitHashField();
    if (analysis_.hashMB() != draftHashMB_) {
        analysis_.setHashMB(static_cast<int>(std::clamp<std::int64_t>(draftHashMB_, INT32_MIN, INT32_MAX)));
        if (callbacks_.onHashChanged) callbacks_.onHashChanged();
    }
    // A new thread count reaches the engine the same way as the hash size.
    if (analysis_.threads() != threadsWhenShown_ && callbacks_.onThreadsChanged) callbacks_.onThreadsChanged();
}

} // namespace velmora::analysispane
