#include "ui/notation/PaneHeader.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QResizeEvent>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/notation/NotationDocument.h"

namespace velmora::notation {

namespace {

QString html(const std::string& s) { return QString::fromStdString(s).toHtmlEscaped(); }

QString playerHTML(const std::vector<std::string>& parts, const std::optional<std::int64_t>& elo, double scale) {
    std::string name;
    for (const auto& p : parts) name += (name.empty() ? "" : " ") + p;
    if (name.empty()) name = "Unknown";
    // One player never breaks across lines; the line may break between the two.
    QString out = QStringLiteral("<span style=\"white-space:nowrap;\"><span style=\"font-size:%1pt; font-weight:600;\">%2</span>")
                      .arg(12 * scale)
                      .arg(html(name));
    if (elo)
        out += QStringLiteral("&nbsp;<span style=\"font-size:%1pt; color:palette(placeholder-text);\">(%2)</span>")
                   .arg(9 * scale)
                   .arg(*elo);
    return out + QStringLiteral("</span>");
}

// A speech bubble with text lines, drawn for the card's icon.
QIcon bubbleIcon(const QColor& ink) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(ink, 2.2);
    p.setPen(pen);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(3, 4, 26, 18), 5, 5);
    bubble.moveTo(9, 22);
    bubble.lineTo(8, 29);
    bubble.lineTo(15, 22);
    p.drawPath(bubble.simplified());
    p.drawLine(QPointF(9, 10.5), QPointF(23, 10.5));
    p.drawLine(QPointF(9, 15.5), QPointF(19, 15.5));
    return QIcon(pm);
}

}  // namespace

// ---- header ---------------------------------------------------------------------------------------

PaneHeader::PaneHeader(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    players_ = new QLabel(this);
    players_->setTextFormat(Qt::RichText);
    players_->setWordWrap(true);
    players_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    introMenu_ = new QToolButton(this);
    introMenu_->setText(QStringLiteral("\u22EF"));
    introMenu_->setStyleSheet(QStringLiteral("QToolButton { padding: 0 4px; } QToolButton::menu-indicator { image: none; width: 0; }"));
    introMenu_->setToolTip(QStringLiteral("Intro comment"));
    introMenu_->setPopupMode(QToolButton::InstantPopup);
    introMenu_->setAutoRaise(true);
    introMenu_->setMenu(new QMenu(introMenu_));
    top->addWidget(players_, 1);
    top->addWidget(introMenu_, 0, Qt::AlignTop);
    column->addLayout(top);
    opening_ = new QLabel(this);
    opening_->setWordWrap(true);
    opening_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    opening_->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(opening_);
    jobs_ = new QLabel(this);
    jobs_->setForegroundRole(QPalette::PlaceholderText);
    jobs_->hide();
    column->addWidget(jobs_);

    variationRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(variationRow_);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(6);
    auto* badge = new QLabel(QStringLiteral("VAR"), variationRow_);
    badge->setObjectName(QStringLiteral("variationBadge"));
    badge->setStyleSheet(QStringLiteral("QLabel#variationBadge { background: rgba(255, 204, 0, 0.2); border-radius: 4px; padding: 4px; }"));
    mainline_ = new QPushButton(QStringLiteral("Mainline"), variationRow_);
    mainline_->setToolTip(QStringLiteral("Back to the main line at this variation's branch point"));
    connect(mainline_, &QPushButton::clicked, this, [this] {
        if (onExitVariation) onExitVariation();
    });
    row->addWidget(badge);
    row->addWidget(mainline_);
    row->addStretch(1);
    column->addWidget(variationRow_);
    variationRow_->hide();
}

void PaneHeader::setPlayers(const std::optional<Players>& p, double scale) {
    if (!p) {
        players_->setText(QStringLiteral("<span style=\"font-size:%1pt; font-weight:600;\">Analysis board</span>").arg(12 * scale));
        return;
    }
    QString line = playerHTML(p->white, p->whiteElo, scale) + QStringLiteral(" &nbsp;\u2013&nbsp; ") +
                   playerHTML(p->black, p->blackElo, scale);
    if (!p->result.empty() && p->result != "*")
        line += QStringLiteral(" &nbsp;<span style=\"font-size:%1pt; color:palette(placeholder-text);\">%2</span>")
                    .arg(10 * scale)
                    .arg(html(p->result));
    players_->setText(line);
}

void PaneHeader::setOpening(const std::optional<std::string>& line) {
    opening_->setVisible(line.has_value());
    opening_->setText(line ? QString::fromStdString(*line) : QString());
}

void PaneHeader::setVariationIndicator(bool inVariation) { variationRow_->setVisible(inVariation); }

void PaneHeader::setJobs(const std::string& line) {
    jobs_->setVisible(!line.empty());
    jobs_->setText(QString::fromStdString(line));
}

void PaneHeader::setIntroMenu(bool hasIntro, IntroCommentDisplayMode mode) {
    introMenu_->setVisible(hasIntro);
    QMenu* menu = introMenu_->menu();
    menu->clear();
    if (!hasIntro) return;
    if (mode == IntroCommentDisplayMode::iconOnly)
        menu->addAction(QStringLiteral("Show Intro Comment"), this, [this] {
            if (onIntroMode) onIntroMode(IntroCommentDisplayMode::preview);
        });
    else
        menu->addAction(QStringLiteral("Hide Intro Comment"), this, [this] {
            if (onIntroMode) onIntroMode(IntroCommentDisplayMode::iconOnly);
        });
    menu->addAction(QStringLiteral("Delete Intro Comment"), this, [this] {
        if (onDeleteIntro) onDeleteIntro();
    });
}

// ---- intro card -----------------------------------------------------------------------------------

IntroCommentCard::IntroCommentCard(QWidget* parent) : QFrame(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("introCard"));
    card_->setStyleSheet(QStringLiteral("QFrame#introCard { background: rgba(127, 127, 127, 0.08);"
                                        " border: 1px solid rgba(127, 127, 127, 0.18); border-radius: 8px; }"));
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(10);
    auto* head = new QHBoxLayout;
    title_ = new QLabel(QStringLiteral("Intro Comment"), card_);
    title_->setForegroundRole(QPalette::PlaceholderText);
    toggle_ = new QPushButton(card_);
    toggle_->setFlat(true);
    toggle_->setCursor(Qt::PointingHandCursor);
    toggle_->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: palette(link); }"));
    connect(toggle_, &QPushButton::clicked, this, [this] {
        if (!onModeChange) return;
        onModeChange(mode_ == IntroCommentDisplayMode::expanded ? IntroCommentDisplayMode::iconOnly : IntroCommentDisplayMode::expanded);
    });
    head->addWidget(title_);
    head->addStretch(1);
    head->addWidget(toggle_);
    column->addLayout(head);
    preview_ = new QLabel(card_);
    preview_->setWordWrap(true);
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    preview_->setTextFormat(Qt::PlainText);
    column->addWidget(preview_);
    sections_ = new QScrollArea(card_);
    sections_->setWidgetResizable(true);
    sections_->setFrameShape(QFrame::NoFrame);
    sections_->setMaximumHeight(260);
    sections_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sections_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget#introSections { background: transparent; }"));
    sectionsBody_ = new QWidget;
    sectionsBody_->setObjectName(QStringLiteral("introSections"));
    sectionsLayout_ = new QVBoxLayout(sectionsBody_);
    sectionsLayout_->setContentsMargins(0, 0, 4, 0);
    sectionsLayout_->setSpacing(12);
    sections_->setWidget(sectionsBody_);
    column->addWidget(sections_);
    outer->addWidget(card_);

    icon_ = new QToolButton(this);
    icon_->setToolTip(QStringLiteral("Show Intro Comment"));
    icon_->setAccessibleName(QStringLiteral("Show Intro Comment"));
    icon_->setIconSize(QSize(16, 16));
    connect(icon_, &QToolButton::clicked, this, [this] {
        if (!onModeChange || !model_) return;
        onModeChange(model_->isExpandable() ? IntroCommentDisplayMode::expanded : IntroCommentDisplayMode::preview);
    });
    outer->addWidget(icon_, 0, Qt::AlignLeft);
}

void IntroCommentCard::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    if (mode_ == IntroCommentDisplayMode::preview && event->size().width() != event->oldSize().width()) updatePreview();
}

// At most three lines at the card's width, the third ending in an ellipsis when the text goes on.
void IntroCommentCard::updatePreview() {
    const int width = std::max(60, this->width() - 2 * 10 - 2);
    const QFont font = preview_->font();
    const QFontMetricsF fm(font);
    QString shown;
    QStringList paragraphs = fullPreview_.split(QLatin1Char('\n'));
    int lines = 0;
    for (int p = 0; p < paragraphs.size() && lines < 3; ++p) {
        QTextLayout layout(paragraphs[p], font);
        layout.beginLayout();
        QList<QPair<int, int>> spans;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            spans.append({line.textStart(), line.textLength()});
        }
        layout.endLayout();
        if (spans.isEmpty()) spans.append({0, 0});
        for (int i = 0; i < spans.size() && lines < 3; ++i, ++lines) {
            const bool last = lines == 2 && (i + 1 < spans.size() || p + 1 < paragraphs.size());
            QString piece = paragraphs[p].mid(spans[i].first, spans[i].second);
            if (last) piece = fm.elidedText(paragraphs[p].mid(spans[i].first).trimmed() + QStringLiteral(" \u2026"), Qt::ElideRight, width);
            if (!shown.isEmpty()) shown += (i == 0 ? QStringLiteral("\n") : QString());
            shown += piece;
        }
    }
    preview_->setText(shown.trimmed());
    preview_->updateGeometry();
}

void IntroCommentCard::clearSections() {
    while (QLayoutItem* item = sectionsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void IntroCommentCard::show(const IntroCommentPresentationModel& model, IntroCommentDisplayMode mode, double scale, double pgnScale) {
    model_ = model;
    mode_ = mode;
    icon_->setIcon(bubbleIcon(palette().color(QPalette::WindowText)));
    const bool iconOnly = mode == IntroCommentDisplayMode::iconOnly;
    card_->setVisible(!iconOnly);
    icon_->setVisible(iconOnly);
    if (iconOnly) return;

    QFont small = font();
    small.setPointSizeF(9 * scale);
    title_->setFont(small);
    toggle_->setFont(small);
    QFont body = font();
    body.setPointSizeF(10 * scale);
    const bool expanded = mode == IntroCommentDisplayMode::expanded;
    toggle_->setVisible(expanded || model.isExpandable());
    toggle_->setText(expanded ? QStringLiteral("Show Less") : QStringLiteral("Show More"));
    toggle_->setToolTip(expanded ? QStringLiteral("Collapse the intro comment to an icon") : QString());
    preview_->setVisible(!expanded);
    sections_->setVisible(expanded);
    if (!expanded) {
        preview_->setFont(body);
        fullPreview_ = QString::fromStdString(model.preview);
        updatePreview();
        return;
    }
    clearSections();
    for (const auto& section : model.sections) {
        auto* box = new QWidget(sectionsBody_);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        auto* heading = new QLabel(QString::fromStdString(section.title), box);
        QFont bold = body;
        bold.setWeight(QFont::DemiBold);
        heading->setFont(bold);
        column->addWidget(heading);
        for (const auto& block : section.blocks) {
            auto* textLabel = new QLabel(QString::fromStdString(block.text), box);
            textLabel->setWordWrap(true);
            textLabel->setTextFormat(Qt::PlainText);
            textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
            textLabel->setFont(body);
            if (block.kind == IntroCommentBlockData::Kind::moveLine) {
                textLabel->setFont(notationFont(9.5 * pgnScale, false));
                textLabel->setObjectName(QStringLiteral("introMoveLine"));
                textLabel->setStyleSheet(QStringLiteral("QLabel#introMoveLine { background: rgba(127, 127, 127, 0.12);"
                                                        " border-radius: 8px; padding: 6px 8px; }"));
                column->addWidget(textLabel);
            } else if (block.kind == IntroCommentBlockData::Kind::bullet) {
                auto* row = new QHBoxLayout;
                row->setSpacing(6);
                auto* dot = new QLabel(QStringLiteral("\u2022"), box);
                dot->setFont(body);
                dot->setForegroundRole(QPalette::PlaceholderText);
                row->addWidget(dot, 0, Qt::AlignTop);
                row->addWidget(textLabel, 1);
                column->addLayout(row);
            } else {
                column->addWidget(textLabel);
            }
        }
        sectionsLayout_->addWidget(box);
        box->show();  // counted by the size below at once
    }
    sectionsLayout_->addStretch(1);
    // As high as the sections, up to 260 points; the rest scrolls.
    sectionsBody_->setFixedWidth(std::max(60, this->width() - 24));
    sectionsBody_->adjustSize();
    sections_->setFixedHeight(std::min(260, sectionsBody_->sizeHint().height() + 2));
    sectionsBody_->setMinimumWidth(0);
    sectionsBody_->setMaximumWidth(QWIDGETSIZE_MAX);
}

}  // namespace velmora::notation
