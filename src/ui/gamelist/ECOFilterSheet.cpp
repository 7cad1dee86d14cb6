#include "ui/gamelist/ECOFilterSheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/gamelist/FlowLayout.h"

namespace velmora {

namespace {

QFont captionFont(QFont::Weight weight = QFont::Normal)
{
    QFont f;
    f.setPixelSize(11);
    f.setWeight(weight);
    return f;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette p = line->palette();
    p.setColor(QPalette::WindowText, SheetColors::forPalette(parent->palette()).secondary);
    line->setPalette(p);
    return line;
}

QLabel* secondaryLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(captionFont());
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, SheetColors::forPalette(parent->palette()).secondary);
    label->setPalette(p);
    return label;
}

QPushButton* smallButton(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setFont(captionFont());
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// ---- ECOButton --------------------------------------------------------------------------------

ECOButton::ECOButton(const QString& code, QWidget* parent) : QAbstractButton(parent), code_(code)
{
    setFont(captionFont(QFont::Medium));
    setText(code);
    setFocusPolicy(Qt::NoFocus);
    const QFontMetrics fm(font());
    hint_ = QSize(fm.horizontalAdvance(code) + 16, fm.height() + 8);
}

QSize ECOButton::sizeHint() const { return hint_; }

void ECOButton::setState(bool selected, bool inManualEntry)
{
    const bool before = isHighlighted();
    selected_ = selected;
    inManualEntry_ = inManualEntry;
    if (before != isHighlighted()) update();
}

void ECOButton::paintEvent(QPaintEvent*)
{
    const SheetColors c = SheetColors::forPalette(palette());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor background = c.accent;
    QColor text = Qt::white;
    if (!isHighlighted()) {
        background = c.secondary;
        background.setAlphaF(c.secondary.alphaF() * 0.2f);
        text = c.primary;
    }
    if (isDown()) background = background.darker(115);
    p.setPen(Qt::NoPen);
    p.setBrush(background);
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    p.setPen(text);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, code_);
}

// ---- ECOCategorySection -----------------------------------------------------------------------

ECOCategorySection::ECOCategorySection(const ECOCategory& category, ECOSelection& selection, QWidget* parent)
    : QWidget(parent), category_(category), selection_(selection)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    headerButton_ = new QToolButton(this);
    headerButton_->setAutoRaise(true);
    headerButton_->setCursor(Qt::PointingHandCursor);
    headerButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* headerRow = new QHBoxLayout(headerButton_);
    headerRow->setContentsMargins(2, 2, 2, 2);
    chevron_ = secondaryLabel(QString(), headerButton_);
    auto* name = new QLabel(category.name, headerButton_);
    QFont nameFont;
    nameFont.setPixelSize(13);
    nameFont.setWeight(QFont::Medium);
    name->setFont(nameFont);
    count_ = secondaryLabel(QString(), headerButton_);
    headerRow->addWidget(chevron_);
    headerRow->addWidget(name);
    headerRow->addStretch(1);
    headerRow->addWidget(count_);
    headerButton_->setMinimumHeight(name->sizeHint().height() + 6);
    for (QLabel* l : {chevron_, name, count_}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(headerButton_, &QToolButton::clicked, this, [this] { setExpanded(!expanded_); });
    column->addWidget(headerButton_);

    body_ = new QWidget(this);
    auto* bodyColumn = new QVBoxLayout(body_);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(4);

    auto* rangeRow = new QHBoxLayout;
    rangeRow->setSpacing(8);
    rangeRow->setContentsMargins(0, 0, 0, 4);
    rangeFrom_ = new QLineEdit(QStringLiteral("00"), body_);
    rangeTo_ = new QLineEdit(QStringLiteral("99"), body_);
    rangeFrom_->setPlaceholderText(QStringLiteral("00"));
    rangeTo_->setPlaceholderText(QStringLiteral("99"));
    for (QLineEdit* field : {rangeFrom_, rangeTo_}) {
        field->setFixedWidth(40);
        field->setAlignment(Qt::AlignCenter);
        connect(field, &QLineEdit::textChanged, this, [this, field](const QString& text) {
            const QString valid = ECORules::validateRangeInput(text);
            if (valid != text) {
                const QSignalBlocker block(field);
                field->setText(valid);
            }
            updateRangeButtons();
        });
    }
    addRange_ = smallButton(QStringLiteral("Add Range"), body_);
    clearRange_ = smallButton(QStringLiteral("Clear"), body_);
    connect(addRange_, &QPushButton::clicked, this, [this] {
        selection_.insert(ECORules::rangeCodes(category_.letter, rangeFrom_->text(), rangeTo_->text()));
        emit selectionChanged();
    });
    connect(clearRange_, &QPushButton::clicked, this, [this] {
        selection_.remove(ECORules::rangeCodes(category_.letter, rangeFrom_->text(), rangeTo_->text()));
        emit selectionChanged();
    });
    rangeRow->addWidget(secondaryLabel(QStringLiteral("Range:"), body_));
    rangeRow->addWidget(rangeFrom_);
    rangeRow->addWidget(secondaryLabel(QStringLiteral("to"), body_));
    rangeRow->addWidget(rangeTo_);
    rangeRow->addWidget(addRange_);
    rangeRow->addWidget(clearRange_);
    rangeRow->addStretch(1);
    bodyColumn->addLayout(rangeRow);

    auto* chipArea = new QWidget(body_);
    auto* flow = new FlowLayout(chipArea, 4);
    chips_.reserve(size_t(category.codes.size()));
    for (const QString& code : category.codes) {
        auto* chip = new ECOButton(code, chipArea);
        connect(chip, &QAbstractButton::clicked, this, [this, code] {
            selection_.toggle(code);
            emit selectionChanged();
        });
        flow->addWidget(chip);
        chips_.push_back(chip);
    }
    bodyColumn->addWidget(chipArea);
    column->addWidget(body_);
    setExpanded(true);
}

void ECOCategorySection::setExpanded(bool expanded)
{
    expanded_ = expanded;
    body_->setVisible(expanded);
    chevron_->setText(expanded ? QStringLiteral("\u25be") : QStringLiteral("\u25b8"));
}

void ECOCategorySection::refresh(const QSet<QString>& typedCodes)
{
    for (ECOButton* chip : chips_) chip->setState(selection_.contains(chip->code()), typedCodes.contains(chip->code()));
    updateHeader();
    updateRangeButtons();
}

void ECOCategorySection::updateHeader()
{
    count_->setText(QString::number(selection_.countOf(category_.codes)) + QLatin1Char('/') +
                    QString::number(category_.codes.size()));
}

void ECOCategorySection::updateRangeButtons()
{
    addRange_->setEnabled(ECORules::isValidRange(rangeFrom_->text(), rangeTo_->text()));
    clearRange_->setEnabled(selection_.hasCodesInRange(category_.letter, rangeFrom_->text(), rangeTo_->text()));
}

// ---- ECOFilterSheet ---------------------------------------------------------------------------

ECOFilterSheet::Binding ECOFilterSheet::constant(const QString& text)
{
    return {[text] { return text; }, [](const QString&) {}};
}

ECOFilterSheet::ECOFilterSheet(Binding ecoCodes, std::function<void(const QStringList&)> onApply,
                               std::function<void()> onReset, QWidget* parent)
    : QDialog(parent), ecoCodes_(std::move(ecoCodes)), onApply_(std::move(onApply)), onReset_(std::move(onReset))
{
    setWindowTitle(QStringLiteral("Filter by ECO"));
    setMinimumSize(500, 500);
    setMaximumSize(600, 700);
    resize(560, 640);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Title row.
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(16, 14, 16, 14);
    auto* title = new QLabel(QStringLiteral("Filter by ECO"), this);
    QFont titleFont;
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::Bold);
    title->setFont(titleFont);
    titleReset_ = new QPushButton(QStringLiteral("Reset"), this);
    titleReset_->setAutoDefault(false);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    titleRow->addWidget(titleReset_);
    outer->addLayout(titleRow);
    outer->addWidget(divider(this));

    // The scrolling column.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    auto* quickRow = new QHBoxLayout;
    quickRow->setSpacing(8);
    for (const char* letter : {"A", "B", "C", "D", "E"}) {
        auto* b = smallButton(QStringLiteral("All ") + QLatin1String(letter), content);
        connect(b, &QPushButton::clicked, this, [this, l = QString::fromLatin1(letter)] {
            selection_.insert(ECORules::allCodes(l));
            refresh();
        });
        quickButtons_.push_back(b);
        quickRow->addWidget(b);
    }
    auto* semiSlav = smallButton(QStringLiteral("Semi-Slav"), content);
    connect(semiSlav, &QPushButton::clicked, this, [this] {
        selection_.insert(ECORules::semiSlavCodes());
        refresh();
    });
    quickButtons_.push_back(semiSlav);
    quickRow->addWidget(semiSlav);
    quickRow->addStretch(1);
    column->addLayout(quickRow);

    auto* manual = new QVBoxLayout;
    manual->setSpacing(6);
    manual->addWidget(secondaryLabel(QStringLiteral("Or enter ECO codes (comma-separated):"), content));
    manualField_ = new QLineEdit(ecoCodes_.get ? ecoCodes_.get() : QString(), content);
    manualField_->setPlaceholderText(QStringLiteral("e.g., C65,C67,D40,D45"));
    manualField_->setFrame(false);
    manualField_->setTextMargins(8, 8, 8, 8);
    {
        const QColor accent = SheetColors::forPalette(palette()).accent;
        manualField_->setStyleSheet(QStringLiteral("QLineEdit { border: 2px solid rgba(%1,%2,%3,128); border-radius: 8px; }")
                                        .arg(accent.red())
                                        .arg(accent.green())
                                        .arg(accent.blue()));
    }
    connect(manualField_, &QLineEdit::textEdited, this, &ECOFilterSheet::manualEdited);
    manual->addWidget(manualField_);
    column->addLayout(manual);

    summaryRow_ = new QWidget(content);
    auto* summaryLayout = new QHBoxLayout(summaryRow_);
    summaryLayout->setContentsMargins(0, 0, 0, 0);
    summary_ = secondaryLabel(QString(), summaryRow_);
    summaryManual_ = secondaryLabel(QStringLiteral("+ manual entry"), summaryRow_);
    summaryLayout->addWidget(summary_);
    summaryLayout->addWidget(summaryManual_);
    summaryLayout->addStretch(1);
    column->addWidget(summaryRow_);
    column->addWidget(divider(content));

    for (const ECOCategory& category : ECORules::categories()) {
        auto* section = new ECOCategorySection(category, selection_, content);
        connect(section, &ECOCategorySection::selectionChanged, this, &ECOFilterSheet::refresh);
        sections_.push_back(section);
        column->addWidget(section);
    }
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    outer->addWidget(divider(this));

    // Buttons.
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 12, 16, 12);
    buttons->setSpacing(16);
    resetFilter_ = new QPushButton(QStringLiteral("Reset Filter"), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    apply_ = new QPushButton(QStringLiteral("Apply"), this);
    resetFilter_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    apply_->setDefault(true);
    buttons->addWidget(resetFilter_);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(apply_);
    outer->addLayout(buttons);

    connect(titleReset_, &QPushButton::clicked, this, [this] {
        selection_.clear();
        manualField_->setText(QString());
        manualEdited(QString());
    });
    connect(resetFilter_, &QPushButton::clicked, this, [this] {
        if (onReset_) onReset_();
        accept();
    });
    // Escape reaches reject(), which is "Cancel".
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, &ECOFilterSheet::applyECOFilter);
    refresh();
}

QString ECOFilterSheet::manualText() const { return manualField_->text(); }

QPushButton* ECOFilterSheet::quickButton(const QString& label) const
{
    for (QPushButton* b : quickButtons_)
        if (b->text() == label) return b;
    return nullptr;
}

void ECOFilterSheet::manualEdited(const QString& text)
{
    if (ecoCodes_.set) ecoCodes_.set(text);
    // A binding that ignores writes keeps its own text.
    const QString bound = ecoCodes_.get ? ecoCodes_.get() : text;
    if (bound != manualField_->text()) manualField_->setText(bound);
    refresh();
}

void ECOFilterSheet::refresh()
{
    const QString manual = manualText();
    const QStringList typed = ECORules::manualEntryCodes(manual);
    const QSet<QString> typedSet(typed.begin(), typed.end());
    for (ECOCategorySection* s : sections_) s->refresh(typedSet);
    const bool anything = !selection_.isEmpty() || !manual.isEmpty();
    summaryRow_->setVisible(anything);
    summary_->setText(ECORules::summaryText(selection_.size()));
    summaryManual_->setVisible(!manual.isEmpty());
    titleReset_->setEnabled(anything);
    apply_->setEnabled(anything);
}

void ECOFilterSheet::applyECOFilter()
{
    if (!apply_->isEnabled()) return;
    const QStringList codes = selection_.applyList(manualText());
    if (onApply_) onApply_(codes);
    accept();
}

void ECOFilterSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    manualField_->setFocus(Qt::OtherFocusReason);
}

}  // namespace velmora
