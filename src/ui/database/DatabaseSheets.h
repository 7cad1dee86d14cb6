#pragma once
// The window's sheets that other subsystems own, in their least forms until those exist: the
// storage-format choice of the filtered export, the export progress, the options and progress of the batch jobs, and the opponent
// preparation window (a frame that says what will be prepared; the preparation itself is not
// available yet).
#include <QDialog>
#include <QWidget>

#include <functional>

#include "browser/BatchJobs.h"
#include "database/ChessDatabase.h"

class QLabel;
class QPushButton;

namespace velmora {

class AppState;
class DatabaseWindowController;

class FormatSelectionDialog : public QDialog {
    Q_OBJECT
public:
    FormatSelectionDialog(const ChessDatabase* database, int64_t gameCount, std::function<void(DatabaseFormat)> chosen,
                          QWidget* parent = nullptr);
};

class BatchOptionsDialog : public QDialog {
    Q_OBJECT
public:
    BatchOptionsDialog(BatchJobKind kind, BatchScope scope, int gameCount, std::function<void()> start,
                       QWidget* parent = nullptr);
};

class BatchProgressDialog : public QDialog {
    Q_OBJECT
public:
    BatchProgressDialog(BatchJobKind kind, AppState& appState, std::function<void()> cancel, std::function<void()> dismiss,
                        QWidget* parent = nullptr);
    void refresh();
    QString statusText() const;
    QString buttonText() const;

private:
    BatchJobKind kind_;
    AppState& appState_;
    QLabel* status_;
    QPushButton* button_;
    std::function<void()> cancel_, dismiss_;
};

class PrepareForOpponentWindow : public QWidget {
    Q_OBJECT
public:
    explicit PrepareForOpponentWindow(DatabaseWindowController& controller, QWidget* parent = nullptr);
    void refresh();
    bool closeRefused() const { return closeRefused_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    DatabaseWindowController& controller_;
    QLabel* summary_;
    bool closeRefused_ = false;
};

}  // namespace velmora
