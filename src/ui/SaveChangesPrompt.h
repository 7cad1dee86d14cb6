#pragma once
// The card that asks whether to save a modified database before an action goes on. It only shows
// the prompt state of a tracker object and forwards the three answers; the state machine lives in
// the tracker. The tracker is reached through its properties, signals and invokable answers:
// showingSavePrompt, isSavingPromptDatabase, promptDatabaseName, promptFileName; promptChanged(),
// promptSaveFailed(QString); userChoseToSave(), userChoseToDiscard(), userCanceledAction().
#include <QFrame>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace velmora {

class SaveChangesPrompt : public QFrame {
    Q_OBJECT
public:
    explicit SaveChangesPrompt(QObject* tracker, QWidget* parent = nullptr);

    QPushButton* saveButton() const { return save_; }
    QPushButton* discardButton() const { return discard_; }
    QPushButton* cancelButton() const { return cancel_; }
    QString messageText() const;

private slots:
    void refresh();
    void showSaveFailure(const QString& message);

private:
    QPointer<QObject> tracker_;
    QLabel* message_ = nullptr;
    QPushButton* discard_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
    QWidget* progress_ = nullptr;
};

}  // namespace velmora
