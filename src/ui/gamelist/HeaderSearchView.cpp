#include "ui/gamelist/HeaderSearchView.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/gamelist/ECOFilterSheet.h"
#include "ui/gamelist/GameTableColors.h"
#include "ui/gamelist/MotifSheets.h"

namespace velmora {

namespace {

QLabel* fixedLabel(const QString& text, int width, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFixedWidth(width);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLabel* sectionHeader(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, SheetColors::forPalette(parent->palette()).secondary);
    label->setPalette(p);
    return label;
}

// A circle with three lines, shorter from top to bottom: "filter from a list".
QIcon filterListIcon(const QColor& color)
{
    QPixmap pm(QSize(36, 36));
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2.4));
    p.drawEllipse(QRectF(3, 3, 30, 30));
    p.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(11, 13), QPointF(25, 13));
    p.drawLine(QPointF(13.5, 18), QPointF(22.5, 18));
    p.drawLine(QPointF(16, 23), QPointF(20, 23));
    p.end();
    pm.setDevicePixelRatio(2);
    return QIcon(pm);
}

}  // namespace

HeaderSearchView::HeaderSearchView(SubmitHandler onSubmit, QWidget* parent) : QDialog(parent), onSubmit_(std::move(onSubmit))
{
    setWindowTitle(QStringLiteral("Header search"));
    setFixedWidth(600);
    const HeaderSearchForm initial;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Header search"), this);
    QFont titleFont;
    titleFont.setPixelSize(20);
    title->setFont(titleFont);
    column->addWidget(title);

    auto newField = [this](const QString& name, const QString& placeholder = {}, int width = 0) {
        auto* f = new QLineEdit(this);
        f->setPlaceholderText(placeholder);
        if (width) f->setFixedWidth(width);
        f->setObjectName(name);
        fields_[name] = f;
        return f;
    };
    auto newToggle = [this](const QString& label, bool on) {
        auto* c = new QCheckBox(label, this);
        c->setChecked(on);
        toggles_[label] = c;
        return c;
    };
    auto row = [](std::initializer_list<QWidget*> widgets, bool stretch = false) {
        auto* r = new QHBoxLayout;
        r->setSpacing(8);
        for (QWidget* w : widgets) r->addWidget(w);
        if (stretch) r->addStretch(1);
        return r;
    };
    auto section = [&](const QString& header) {
        auto* box = new QVBoxLayout;
        box->setSpacing(8);
        box->addWidget(sectionHeader(header, this));
        column->addLayout(box);
        return box;
    };

    // Players.
    auto* players = section(QStringLiteral("Players"));
    for (const auto& [label, side] : {std::pair{"White:", QStringLiteral("white")}, std::pair{"Black:", QStringLiteral("black")}})
        players->addLayout(row({fixedLabel(QLatin1String(label), 60, this), newField(side + QStringLiteral("Name")),
                                new QLabel(QStringLiteral("Elo:"), this), newField(side + QStringLiteral("EloMin"), QStringLiteral("min"), 60),
                                new QLabel(QStringLiteral("-"), this), newField(side + QStringLiteral("EloMax"), QStringLiteral("max"), 60)}));
    players->addLayout(row({fixedLabel(QStringLiteral("Either:"), 60, this),
                            newField(QStringLiteral("eitherPlayerName"), QStringLiteral("Magnus Carlsen, Hikaru Nakamura, ..."))}));

    // Event.
    auto* event = section(QStringLiteral("Event"));
    event->addLayout(row({fixedLabel(QStringLiteral("Event:"), 60, this), newField(QStringLiteral("event")),
                          new QLabel(QStringLiteral("Round:"), this), newField(QStringLiteral("round"), {}, 80)}));
    event->addLayout(row({fixedLabel(QStringLiteral("Site:"), 60, this), newField(QStringLiteral("site"))}));
    auto dateRow = [&](const QString& label, QDateEdit*& edit, const QDate& date) {
        auto* w = new QWidget(this);
        auto* r = new QHBoxLayout(w);
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(8);
        edit = new QDateEdit(date, w);
        edit->setCalendarPopup(true);
        edit->setMinimumDate(QDate(100, 1, 1));
        edit->setDisplayFormat(QStringLiteral("d MMM yyyy"));
        r->addWidget(fixedLabel(label, 60, w));
        r->addWidget(edit);
        r->addStretch(1);
        return w;
    };
    event->addWidget(newToggle(QStringLiteral("From date"), initial.useDateFrom));
    dateFromRow_ = dateRow(QStringLiteral("From:"), dateFrom_, initial.dateFrom);
    event->addWidget(dateFromRow_);
    event->addWidget(newToggle(QStringLiteral("To date"), initial.useDateTo));
    dateToRow_ = dateRow(QStringLiteral("To:"), dateTo_, initial.dateTo);
    event->addWidget(dateToRow_);
    // Switching a bound off hides its row but keeps the picked day while the form is open.
    dateFromRow_->setVisible(initial.useDateFrom);
    dateToRow_->setVisible(initial.useDateTo);
    connect(toggles_[QStringLiteral("From date")], &QCheckBox::toggled, dateFromRow_, &QWidget::setVisible);
    connect(toggles_[QStringLiteral("To date")], &QCheckBox::toggled, dateToRow_, &QWidget::setVisible);

    // Game.
    auto* game = section(QStringLiteral("Game"));
    ecoPicker_ = new QToolButton(this);
    ecoPicker_->setAutoRaise(true);
    ecoPicker_->setIcon(filterListIcon(SheetColors::forPalette(palette()).accent));
    ecoPicker_->setIconSize(QSize(18, 18));
    ecoPicker_->setToolTip(QStringLiteral("Select ECO codes from list"));
    ecoPicker_->setAccessibleName(QStringLiteral("Select ECO codes from list"));
    connect(ecoPicker_, &QToolButton::clicked, this, &HeaderSearchView::openECOFilter);
    game->addLayout(row({fixedLabel(QStringLiteral("ECO:"), 60, this), newField(QStringLiteral("ecoCodes"), QStringLiteral("e.g. C65,C67")),
                         ecoPicker_, new QLabel(QStringLiteral("Length:"), this), newField(QStringLiteral("minMoves"), QStringLiteral("min"), 60),
                         new QLabel(QStringLiteral("-"), this), newField(QStringLiteral("maxMoves"), QStringLiteral("max"), 60)}));
    game->addLayout(row({fixedLabel(QStringLiteral("Opening:"), 60, this),
                         newField(QStringLiteral("openingName"), QStringLiteral("e.g. King's Indian, open Berlin"))}));
    game->addLayout(row({new QLabel(QStringLiteral("Results:"), this), newToggle(QStringLiteral("1-0"), initial.includeWhiteWins),
                         newToggle(QStringLiteral("0-1"), initial.includeBlackWins),
                         newToggle(QStringLiteral("\u00bd-\u00bd"), initial.includeDraws), newToggle(QStringLiteral("*"), initial.includeOngoing)},
                        true));

    // Annotations.
    auto* annotations = section(QStringLiteral("Annotations"));
    annotations->addWidget(newToggle(QStringLiteral("Variations"), initial.requireVariations));
    annotations->addLayout(row({fixedLabel(QStringLiteral("Comments:"), 80, this),
                                newField(QStringLiteral("commentsContains"), QStringLiteral("text to find in comments"))}));
    annotations->addLayout(row({fixedLabel(QStringLiteral("Annotator:"), 80, this), newField(QStringLiteral("annotator"))}));

    // Motifs.
    auto* motifs = section(QStringLiteral("Motifs"));
    motifCount_ = new QLabel(this);
    auto* selectMotifs = new QPushButton(QStringLiteral("Select Motifs..."), this);
    selectMotifs->setAutoDefault(false);
    connect(selectMotifs, &QPushButton::clicked, this, &HeaderSearchView::openMotifPicker);
    auto* motifRow = row({new QLabel(QStringLiteral("Selected:"), this), motifCount_});
    motifRow->addStretch(1);
    motifRow->addWidget(selectMotifs);
    motifs->addLayout(motifRow);
    motifCaption_ = new QLabel(this);
    motifCaption_->setWordWrap(true);
    QFont caption;
    caption.setPixelSize(11);
    motifCaption_->setFont(caption);
    motifCaption_->setMaximumHeight(QFontMetrics(caption).lineSpacing() * 2 + 2);
    QPalette captionPalette = motifCaption_->palette();
    captionPalette.setColor(QPalette::WindowText, SheetColors::forPalette(palette()).secondary);
    motifCaption_->setPalette(captionPalette);
    motifs->addWidget(motifCaption_);

    // Buttons.
    reset_ = new QPushButton(QStringLiteral("Reset"), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    reset_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    ok_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(reset_);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(ok_);
    column->addSpacing(4);
    column->addLayout(buttons);
    connect(reset_, &QPushButton::clicked, this, &HeaderSearchView::submitReset);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok_, &QPushButton::clicked, this, &HeaderSearchView::submit);

    updateMotifRow();
}

QLineEdit* HeaderSearchView::field(const QString& name) const
{
    const auto it = fields_.find(name);
    return it == fields_.end() ? nullptr : it->second;
}

QCheckBox* HeaderSearchView::toggle(const QString& label) const
{
    const auto it = toggles_.find(label);
    return it == toggles_.end() ? nullptr : it->second;
}

HeaderSearchForm HeaderSearchView::form() const
{
    HeaderSearchForm f;
    auto text = [this](const char* name) { return field(QLatin1String(name))->text(); };
    auto on = [this](const QString& label) { return toggle(label)->isChecked(); };
    f.whiteName = text("whiteName");
    f.blackName = text("blackName");
    f.eitherPlayerName = text("eitherPlayerName");
    f.whiteEloMin = text("whiteEloMin");
    f.whiteEloMax = text("whiteEloMax");
    f.blackEloMin = text("blackEloMin");
    f.blackEloMax = text("blackEloMax");
    f.event = text("event");
    f.site = text("site");
    f.round = text("round");
    f.useDateFrom = on(QStringLiteral("From date"));
    f.useDateTo = on(QStringLiteral("To date"));
    f.dateFrom = dateFrom_->date();
    f.dateTo = dateTo_->date();
    f.ecoCodes = text("ecoCodes");
    f.openingName = text("openingName");
    f.includeWhiteWins = on(QStringLiteral("1-0"));
    f.includeBlackWins = on(QStringLiteral("0-1"));
    f.includeDraws = on(QStringLiteral("\u00bd-\u00bd"));
    f.includeOngoing = on(QStringLiteral("*"));
    f.minMoves = text("minMoves");
    f.maxMoves = text("maxMoves");
    f.requireVariations = on(QStringLiteral("Variations"));
    f.commentsContains = text("commentsContains");
    f.annotator = text("annotator");
    f.selectedMotifs = selectedMotifs_;
    return f;
}

void HeaderSearchView::submit()
{
    const QVariantMap payload = HeaderSearch::searchPayload(form());
    if (onSubmit_) onSubmit_(payload);
    accept();
}

void HeaderSearchView::submitReset()
{
    selectedMotifs_.clear();
    updateMotifRow();
    if (onSubmit_) onSubmit_(HeaderSearch::resetPayload());
    accept();
}

ECOFilterSheet* HeaderSearchView::openECOFilter()
{
    QLineEdit* eco = field(QStringLiteral("ecoCodes"));
    auto* sheet = new ECOFilterSheet(
        {[eco] { return eco->text(); }, [eco](const QString& text) { eco->setText(text); }},
        [eco](const QStringList& codes) { eco->setText(HeaderSearch::joinedECOCodes(codes)); },
        [eco] { eco->setText(QString()); }, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

MotifSelectionSheet* HeaderSearchView::openMotifPicker()
{
    auto* sheet = new MotifSelectionSheet(
        selectedMotifs_,
        [this](const std::set<MotifInstance::Motif>& chosen) {
            selectedMotifs_ = chosen;
            updateMotifRow();
        },
        this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

void HeaderSearchView::updateMotifRow()
{
    const SheetColors colors = SheetColors::forPalette(palette());
    QPalette p = motifCount_->palette();
    QFont f = motifCount_->font();
    if (selectedMotifs_.empty()) {
        motifCount_->setText(QStringLiteral("None"));
        p.setColor(QPalette::WindowText, colors.secondary);
        f.setBold(false);
    } else {
        motifCount_->setText(HeaderSearch::motifCountText(selectedMotifs_.size()));
        p.setColor(QPalette::WindowText, colors.primary);
        f.setBold(true);
    }
    motifCount_->setPalette(p);
    motifCount_->setFont(f);
    motifCaption_->setText(HeaderSearch::motifCaption(selectedMotifs_));
    motifCaption_->setVisible(!selectedMotifs_.empty());
}

}  // namespace velmora
