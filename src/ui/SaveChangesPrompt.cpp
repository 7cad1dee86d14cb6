#include "ui/SaveChangesPrompt.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/DialogSeams.h"

namespace velmora {

SaveChangesPrompt::SaveChangesPrompt(QObject* tracker, QWidget* parent) : QFrame(parent), tracker_(tracker)
{
    setObjectName(QStringLiteral("SaveChangesPrompt"));
    setFixedWidth(400);
    setStyleSheet(QStringLiteral("#SaveChangesPrompt { background: palette(window); border-radius: 12px; }"));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 84));
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 0);
    setGraphicsEffect(shadow);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(tr("Save Database Changes?"), this);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    title->setAlignment(Qt::AlignCenter);
    message_ = new QLabel(this);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    message_->setTextFormat(Qt::PlainText);

    discard_ = new QPushButton(tr("Don't Save"), this);
    cancel_ = new QPushButton(tr("Cancel"), this);
    save_ = new QPushButton(tr("Save"), this);
    save_->setDefault(true);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    buttons->addStretch();
    buttons->addWidget(discard_);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    buttons->addStretch();
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Escape), discard_, [this] { discard_->click(); });
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), save_, [this] { save_->click(); });

    progress_ = new QWidget(this);
    auto* progressLayout = new QHBoxLayout(progress_);
    auto* bar = new QProgressBar(progress_);
    bar->setRange(0, 0);
    bar->setMaximumWidth(60);
    progressLayout->addStretch();
    progressLayout->addWidget(bar);
    progressLayout->addWidget(new QLabel(tr("Saving..."), progress_));
    progressLayout->addStretch();

    layout->addWidget(icon);
    layout->addWidget(title);
    layout->addWidget(message_);
    layout->addLayout(buttons);
    layout->addWidget(progress_);

    auto answer = [this](const char* method) {
        if (tracker_) QMetaObject::invokeMethod(tracker_, method);
    };
    connect(discard_, &QPushButton::clicked, this, [answer] { answer("userChoseToDiscard"); });
    connect(cancel_, &QPushButton::clicked, this, [answer] { answer("userCanceledAction"); });
    connect(save_, &QPushButton::clicked, this, [answer] { answer("userChoseToSave"); });
    if (tracker_) {
        connect(tracker_, SIGNAL(promptChanged()), this, SLOT(refresh()));
        connect(tracker_, SIGNAL(promptSaveFailed(QString)), this, SLOT(showSaveFailure(QString)));
    }
    refresh();
}

QString SaveChangesPrompt::messageText() const { return message_->text(); }

void SaveChangesPrompt::refresh()
{
    const bool showing = tracker_ && tracker_->property("showingSavePrompt").toBool() &&
                         !tracker_->property("promptDatabaseName").toString().isNull();
    const bool saving = tracker_ && tracker_->property("isSavingPromptDatabase").toBool();
    if (showing) {
        message_->setText(tr("The Database \"%1\" has unsaved changes. Do you want to save them before continuing?\nLocation: %2")
                              .arg(tracker_->property("promptDatabaseName").toString(),
                                   tracker_->property("promptFileName").toString()));
    }
    for (QPushButton* b : {discard_, cancel_, save_}) b->setEnabled(!saving);
    progress_->setVisible(saving);
    setVisible(showing);
    if (showing) raise();
}

void SaveChangesPrompt::showSaveFailure(const QString& message)
{
    DialogSeams::AlertRequest alert;
    alert.icon = QMessageBox::Critical;
    alert.messageText = tr("Could not save database");
    alert.informativeText = tr("Error: ") + message;
    alert.buttons = {tr("OK")};
    DialogSeams::showAlert(alert, window());
}

}  // namespace velmora
