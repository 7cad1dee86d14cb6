#include "ui/gamelist/MotifSheets.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/gamelist/GameTableColors.h"
#include "ui/gamelist/MotifToggleList.h"

namespace velmora {

namespace {

QLabel* titleLabel(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f;
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    label->setFont(f);
    return label;
}

QHBoxLayout* buttonRow(QPushButton* leading, std::initializer_list<QPushButton*> trailing)
{
    auto* row = new QHBoxLayout;
    row->addWidget(leading);
    row->addStretch(1);
    for (QPushButton* b : trailing) row->addWidget(b);
    for (QPushButton* b : trailing) b->setAutoDefault(false);
    leading->setAutoDefault(false);
    return row;
}

}  // namespace

MotifSelectionSheet::MotifSelectionSheet(std::set<Motif> selected, std::function<void(const std::set<Motif>&)> done,
                                         QWidget* parent)
    : QDialog(parent), working_(std::move(selected)), onDone_(std::move(done))
{
    setWindowTitle(QStringLiteral("Select Motifs"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* title = titleLabel(QStringLiteral("Select Motifs"), 15, QFont::DemiBold, this);
    title->setAlignment(Qt::AlignCenter);
    title->setContentsMargins(12, 12, 12, 12);
    column->addWidget(title);

    list_ = new MotifToggleList(working_, this);
    list_->setMinimumSize(400, 400);
    list_->setFrameShape(QFrame::NoFrame);
    column->addWidget(list_, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);

    clearAll_ = new QPushButton(QStringLiteral("Clear All"), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    done_ = new QPushButton(QStringLiteral("Done"), this);
    auto* buttons = buttonRow(clearAll_, {cancel_, done_});
    done_->setDefault(true);
    buttons->setContentsMargins(12, 12, 12, 12);
    column->addLayout(buttons);

    connect(clearAll_, &QPushButton::clicked, this, [this] {
        working_.clear();
        list_->refresh();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(done_, &QPushButton::clicked, this, [this] {
        if (onDone_) onDone_(working_.selected());
        accept();
    });
}

MotifFilterView::MotifFilterView(SubmitHandler onSubmit, QWidget* parent) : QDialog(parent), onSubmit_(std::move(onSubmit))
{
    setWindowTitle(QStringLiteral("Filter by Motifs"));
    setFixedWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    column->addWidget(titleLabel(QStringLiteral("Filter by Motifs"), 20, QFont::Normal, this));
    auto* help = new QLabel(QStringLiteral("Show only games that contain at least one of the selected motifs. Games "
                                           "without analyzed features will not match."),
                            this);
    help->setWordWrap(true);
    QFont footnote;
    footnote.setPixelSize(11);
    help->setFont(footnote);
    QPalette helpPalette = help->palette();
    helpPalette.setColor(QPalette::WindowText, SheetColors::forPalette(palette()).secondary);
    help->setPalette(helpPalette);
    column->addWidget(help);

    // "Scope": two segments.
    column->addWidget(titleLabel(QStringLiteral("Scope"), 12, QFont::DemiBold, this));
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    scope_ = new QButtonGroup(this);
    scope_->setExclusive(true);
    for (Mode m : kAllMotifFilterScopes) {
        auto* b = new QPushButton(rawValue(m), this);
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setChecked(m == mode_);
        b->setAccessibleName(QStringLiteral("Scope: ") + rawValue(m));
        scope_->addButton(b, int(m));
        segments->addWidget(b);
    }
    segments->addStretch(1);
    connect(scope_, &QButtonGroup::idClicked, this, [this](int id) { mode_ = Mode(id); });
    column->addLayout(segments);

    column->addWidget(titleLabel(QStringLiteral("Motifs"), 12, QFont::DemiBold, this));
    list_ = new MotifToggleList(working_, this);
    list_->setMinimumHeight(260);
    list_->setMaximumHeight(360);
    column->addWidget(list_);

    reset_ = new QPushButton(QStringLiteral("Reset"), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    apply_ = new QPushButton(QStringLiteral("Apply"), this);
    column->addLayout(buttonRow(reset_, {cancel_, apply_}));
    apply_->setDefault(true);

    connect(reset_, &QPushButton::clicked, this, [this] {
        working_.clear();
        submit({});
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, [this] {
        submit(std::vector<Motif>(working_.selected().begin(), working_.selected().end()));
    });
}

void MotifFilterView::setMode(Mode mode)
{
    mode_ = mode;
    if (auto* b = scope_->button(int(mode))) b->setChecked(true);
}

QPushButton* MotifFilterView::scopeButton(Mode mode) const { return qobject_cast<QPushButton*>(scope_->button(int(mode))); }

void MotifFilterView::submit(std::vector<Motif> motifs)
{
    if (onSubmit_) onSubmit_(motifs, mode_);
    accept();
}

}  // namespace velmora
