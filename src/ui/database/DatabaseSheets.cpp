#include "ui/database/DatabaseSheets.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "appstate/AppState.h"
#include "browser/DatabaseFormats.h"
#include "browser/DatabaseWindowController.h"

namespace velmora {

FormatSelectionDialog::FormatSelectionDialog(const ChessDatabase* database, int64_t gameCount,
                                             std::function<void(DatabaseFormat)> chosen, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Export Filtered Games"));
    auto* layout = new QVBoxLayout(this);
    if (!database) {
        layout->addWidget(new QLabel(QStringLiteral("No database selected"), this));
        auto* close = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
        connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(close);
        return;
    }
    layout->addWidget(new QLabel(QStringLiteral("%1 games from %2").arg(gameCount).arg(database->name), this));
    auto* combo = new QComboBox(this);
    for (DatabaseFormat f : kAllDatabaseFormats) {
        const DatabaseFormatInfo info(f, gameCount);
        combo->addItem(QStringLiteral("%1 — %2, %3").arg(displayName(f), info.estimatedFileSize, info.compatibility), int(f));
    }
    combo->setCurrentIndex(int(DatabaseFormatRecommendation::recommend(gameCount, 0, DatabaseUsage::personalCollection).primaryFormat));
    layout->addWidget(combo);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, [this, combo, chosen] {
        const auto format = DatabaseFormat(combo->currentData().toInt());
        accept();
        chosen(format);
    });
}

BatchOptionsDialog::BatchOptionsDialog(BatchJobKind kind, BatchScope scope, int gameCount, std::function<void()> start,
                                       QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title(kind));
    auto* layout = new QVBoxLayout(this);
    const QString scopeText = scope == BatchScope::currentFilter    ? QStringLiteral("Current filter")
                              : scope == BatchScope::entireDatabase ? QStringLiteral("Entire database")
                                                                    : QStringLiteral("Active game");
    layout->addWidget(new QLabel(QStringLiteral("%1: %2 games selected").arg(scopeText).arg(gameCount), this));
    auto* note = new QLabel(QStringLiteral("The analysis itself is not available yet: a run goes through the games and reports them as skipped."), this);
    note->setWordWrap(true);
    note->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(this);
    auto* startButton = buttons->addButton(kind == BatchJobKind::puzzleExport ? QStringLiteral("Start Export")
                                                                              : QStringLiteral("Start Analysis"),
                                           QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(startButton, &QPushButton::clicked, this, [this, start] {
        accept();
        start();
    });
}

BatchProgressDialog::BatchProgressDialog(BatchJobKind kind, AppState& appState, std::function<void()> cancel,
                                         std::function<void()> dismiss, QWidget* parent)
    : QDialog(parent), kind_(kind), appState_(appState), cancel_(std::move(cancel)), dismiss_(std::move(dismiss))
{
    setWindowTitle(title(kind));
    auto* layout = new QVBoxLayout(this);
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    layout->addWidget(status_);
    button_ = new QPushButton(this);
    layout->addWidget(button_, 0, Qt::AlignRight);
    connect(button_, &QPushButton::clicked, this, [this] {
        if (button_->text() == QLatin1String("Cancel")) cancel_();
        else {
            dismiss_();
            accept();
        }
    });
    connect(&appState_, &AppState::propertyChanged, this, [this](const QString&) { refresh(); });
    refresh();
    resize(420, 140);
}

void BatchProgressDialog::refresh()
{
    auto describe = [this](const auto& record) {
        if (!record) {
            status_->setText(QStringLiteral("Preparing…"));
            button_->setText(QStringLiteral("Close"));
            return;
        }
        QString text = QStringLiteral("%1 / %2 games").arg(record->currentGameIndex + 1).arg(record->totalGames);
        if (record->currentGameName) text += QStringLiteral(" — ") + *record->currentGameName;
        if (record->error) text += QStringLiteral("\n") + *record->error;
        if (record->status == BatchJobStatus::cancelled) text += QStringLiteral("\nCancelled.");
        status_->setText(text);
        button_->setText(record->status == BatchJobStatus::running ? QStringLiteral("Cancel") : QStringLiteral("Close"));
    };
    switch (kind_) {
    case BatchJobKind::featureAnalysis: describe(appState_.batchFeatureAnalysisProgress()); break;
    case BatchJobKind::repertoireAnalysis: describe(appState_.batchRepertoireAnalysisProgress()); break;
    case BatchJobKind::puzzleExport: describe(appState_.batchAnalysisPuzzleExportProgress()); break;
    }
}

QString BatchProgressDialog::statusText() const { return status_->text(); }
QString BatchProgressDialog::buttonText() const { return button_->text(); }

PrepareForOpponentWindow::PrepareForOpponentWindow(DatabaseWindowController& controller, QWidget* parent)
    : QWidget(parent, Qt::Window), controller_(controller)
{
    setWindowTitle(QStringLiteral("Prepare for Opponent"));
    setMinimumSize(880, 640);
    std::optional<QSize> screen;
    if (auto* s = QGuiApplication::primaryScreen()) screen = s->availableGeometry().size();
    resize(OpponentPreparation::preferredWindowSize(screen));
    auto* layout = new QVBoxLayout(this);
    summary_ = new QLabel(this);
    summary_->setWordWrap(true);
    summary_->setAlignment(Qt::AlignCenter);
    layout->addWidget(summary_);
    auto* close = new QPushButton(QStringLiteral("Done"), this);
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, [this] { controller_.setShowing(DatabaseWindowController::Sheet::prepareForOpponent, false); });
    connect(&controller_, &DatabaseWindowController::preparationChanged, this, &PrepareForOpponentWindow::refresh);
    refresh();
}

void PrepareForOpponentWindow::refresh()
{
    const auto& p = controller_.preparation();
    summary_->setText(QStringLiteral("Opponent: %1\n%2 games in this database\nStatus: %3\n\nPreparing for an opponent is not available yet.")
                          .arg(p.opponentName.isEmpty() ? QStringLiteral("(none)") : p.opponentName)
                          .arg(controller_.viewModel().rows().size())
                          .arg(p.status));
}

void PrepareForOpponentWindow::closeEvent(QCloseEvent* event)
{
    // The title bar's close button cannot be disabled everywhere: a running preparation keeps
    // the window open instead.
    if (controller_.preparation().isRunning) {
        closeRefused_ = true;
        event->ignore();
        return;
    }
    event->accept();
    controller_.setShowing(DatabaseWindowController::Sheet::prepareForOpponent, false);
}

}  // namespace velmora
