#pragma once
// The database window: one open database with its toolbar (path, recent databases, motifs, tools,
// selected game), the loading state with pause, resume and cancel, the game list, and for a
// binary database the status line with Load More and the paging rows. Embedded in a workspace
// pane of kind "database" or standing alone. Its logic is DatabaseWindowController's; this widget
// shows it, presents the sheets it asks for and answers its alerts through DialogSeams.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "browser/DatabaseWindowController.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QDialog;

namespace velmora {

class AppState;
class FileLoadStatusView;
class GameListView;

class DatabaseWindow : public QWidget, public DatabaseWindowUI {
    Q_OBJECT
public:
    // Answers the number prompt in tests.
    using PromptHandler = std::function<std::optional<QString>(const Alert& question, const QString& prefilled)>;
    static void setPromptHandler(PromptHandler handler);

    DatabaseWindow(AppState& appState, std::optional<QString> paneId, bool embeddedInPane,
                   DatabaseWindowController::Services services = {}, QWidget* parent = nullptr);
    ~DatabaseWindow() override;

    DatabaseWindowController& controller() { return *controller_; }
    DatabaseViewModel& viewModel() { return controller_->viewModel(); }
    bool isEmbeddedInPane() const { return embedded_; }

    // Parts the tests look at.
    QWidget* toolbar() const { return toolbar_; }
    GameListView* gameList() const { return gameList_; }
    bool showsLoadingArea() const;
    QString statusLineText() const;
    QString loadMoreText() const;
    bool showsPagingRows() const;
    QPushButton* button(const QString& name) const;
    QToolButton* menuButton(const QString& name) const;
    QLineEdit* rangeStartField() const { return rangeStart_; }
    QLineEdit* rangeEndField() const { return rangeEnd_; }
    FileLoadStatusView* loadStatusView() const { return loadStatus_; }
    QDialog* openSheet(DatabaseWindowController::Sheet sheet) const;

    // DatabaseWindowUI
    int alert(const Alert& alert) override;
    std::optional<QString> prompt(const Alert& question, const QString& prefilled) override;
    std::optional<QString> savePath(const QString& title, const QString& suggestedName,
                                    const std::optional<QString>& folder, const QString& extension) override;
    void reveal(const QString& path) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildToolbar(QVBoxLayout* layout);
    void buildLoadingArea();
    void buildListArea();
    void connectGameList();
    void refresh();
    void refreshToolbar();
    void refreshStatusBlock();
    void refreshRangeControls();
    void presentSheet(DatabaseWindowController::Sheet sheet, bool showing);
    void showError();
    void fillRecentMenu();
    QFont labelFont() const;

    AppState& appState_;
    bool embedded_;
    std::unique_ptr<DatabaseWindowController> controller_;
    QWidget* toolbar_ = nullptr;
    QLabel* pathLabel_ = nullptr;
    QStackedWidget* areas_ = nullptr;
    QWidget* loadingArea_ = nullptr;
    QLabel* loadingTitle_ = nullptr;
    QLabel* loadingCaption_ = nullptr;
    QWidget* progress_ = nullptr;
    FileLoadStatusView* loadStatus_ = nullptr;
    QVBoxLayout* loadingLayout_ = nullptr;
    QWidget* listArea_ = nullptr;
    GameListView* gameList_ = nullptr;
    QWidget* statusBlock_ = nullptr;
    QLabel* statusLine_ = nullptr;
    QLabel* statusNote_ = nullptr;
    QWidget* rangeRow_ = nullptr;
    QWidget* navigationRow_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* rangeLabel_ = nullptr;
    QLineEdit* rangeStart_ = nullptr;
    QLineEdit* rangeEnd_ = nullptr;
    std::map<QString, QPushButton*> buttons_;
    std::map<QString, QToolButton*> menus_;
    std::map<DatabaseWindowController::Sheet, QPointer<QDialog>> sheets_;
    bool syncingSelection_ = false;
    bool errorPending_ = false;
};

// Replaces the "database" pane kind's placeholder by the database window.
namespace workspace {
class PaneViewRegistry;
}
void registerDatabasePaneView(workspace::PaneViewRegistry& registry, AppState& appState,
                              DatabaseWindowController::Services services = {});

}  // namespace velmora
