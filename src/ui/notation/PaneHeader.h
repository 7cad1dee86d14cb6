#pragma once
// The top of the notation pane: the players with their ratings, the opening of the shown
// position, the "VAR" row while the board follows a variation, and the intro comment menu; below
// it the intro comment card in its three modes (preview, expanded sections, an icon).
#include <QFrame>
#include <QWidget>

#include <functional>
#include <optional>

#include "notation/IntroComment.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace velmora::notation {

class PaneHeader : public QWidget {
    Q_OBJECT
public:
    struct Players {
        std::vector<std::string> white, black;  // display parts, given names first
        std::optional<std::int64_t> whiteElo, blackElo;
        std::string result;                     // "1-0", "*", …
    };
    explicit PaneHeader(QWidget* parent = nullptr);

    // None: the live header (analysis board).
    void setPlayers(const std::optional<Players>& players, double interfaceScale);
    void setOpening(const std::optional<std::string>& line);
    void setVariationIndicator(bool inVariation);
    // The running AI jobs on the game ("Translating comments 3/10"); empty hides the line.
    void setJobs(const std::string& line);
    // The intro comment menu: offered while the game has an intro comment.
    void setIntroMenu(bool hasIntro, IntroCommentDisplayMode mode);

    std::function<void()> onExitVariation;
    std::function<void(IntroCommentDisplayMode)> onIntroMode;
    std::function<void()> onDeleteIntro;

    QLabel* playersLabel() const { return players_; }
    QLabel* openingLabel() const { return opening_; }
    QLabel* jobsLabel() const { return jobs_; }
    QPushButton* mainlineButton() const { return mainline_; }
    QToolButton* introMenuButton() const { return introMenu_; }

private:
    QLabel* players_;
    QLabel* opening_;
    QLabel* jobs_;
    QWidget* variationRow_;
    QPushButton* mainline_;
    QToolButton* introMenu_;
};

class IntroCommentCard : public QFrame {
    Q_OBJECT
public:
    explicit IntroCommentCard(QWidget* parent = nullptr);
    void show(const IntroCommentPresentationModel& model, IntroCommentDisplayMode mode, double interfaceScale, double pgnScale);

    std::function<void(IntroCommentDisplayMode)> onModeChange;

    QPushButton* toggleButton() const { return toggle_; }
    QToolButton* iconButton() const { return icon_; }
    QLabel* previewLabel() const { return preview_; }
    QScrollArea* sectionsArea() const { return sections_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void clearSections();
    void updatePreview();

    QWidget* card_;
    QLabel* title_;
    QPushButton* toggle_;
    QLabel* preview_;
    QScrollArea* sections_;
    QWidget* sectionsBody_;
    QVBoxLayout* sectionsLayout_;
    QToolButton* icon_;
    std::optional<IntroCommentPresentationModel> model_;
    IntroCommentDisplayMode mode_ = IntroCommentDisplayMode::preview;
    QString fullPreview_;
};

}  // namespace velmora::notation
