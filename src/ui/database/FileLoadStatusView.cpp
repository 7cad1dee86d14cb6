#include "ui/database/FileLoadStatusView.h"

#include <QFontDatabase>
#include <QVBoxLayout>

namespace velmora {

FileLoadStatusView::FileLoadStatusView(std::shared_ptr<FileLoadWatch> activity, QWidget* parent)
    : QWidget(parent), activity_(std::move(activity)), status_(new QLabel(this)), warning_(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (QLabel* l : {status_, warning_}) {
        l->setAlignment(Qt::AlignCenter);
        QFont f = l->font();
        f.setPointSizeF(f.pointSizeF() * 0.85);
        l->setFont(f);
        layout->addWidget(l);
    }
    status_->setForegroundRole(QPalette::PlaceholderText);
    warning_->setStyleSheet(QStringLiteral("color: rgb(255, 149, 0);"));
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &FileLoadStatusView::refresh);
    timer_.start();
    refresh();
}

std::pair<QString, QString> FileLoadStatusView::lines(const FileLoadWatch::Snapshot& s)
{
    const QString status = QString::fromStdString(s.phase) + QStringLiteral(" (") + QString::number(s.elapsedSeconds) + QStringLiteral("s)");
    const QString warning = s.idleSeconds >= 15 ? QStringLiteral("⚠ No progress for ") + QString::number(s.idleSeconds) +
                                                      QStringLiteral("s. Loading may be stalled.")
                                                : QString();
    return {status, warning};
}

void FileLoadStatusView::refresh()
{
    if (!activity_) return;
    const auto [status, warning] = lines(activity_->snapshot());
    status_->setText(status);
    warning_->setText(warning);
    warning_->setVisible(!warning.isEmpty());
}

QString FileLoadStatusView::statusText() const { return status_->text(); }
QString FileLoadStatusView::warningText() const { return warning_->isVisible() ? warning_->text() : QString(); }

}  // namespace velmora
