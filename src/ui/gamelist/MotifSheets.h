#pragma once
// The two motif pickers. MotifSelectionSheet edits a copy of the header search's motifs and writes
// it back only on "Done". MotifFilterView picks motifs and a scope for the database window's motif
// filter and reports them on "Apply" (or an empty list on "Reset"); both start empty every time.
#include <QDialog>

#include <functional>
#include <set>
#include <vector>

#include "gamelist/MotifSections.h"

class QButtonGroup;
class QPushButton;
class QRadioButton;

namespace velmora {

class MotifToggleList;

class MotifSelectionSheet : public QDialog {
    Q_OBJECT
public:
    // `done` receives the working copy when "Done" is pressed.
    MotifSelectionSheet(std::set<Motif> selected, std::function<void(const std::set<Motif>&)> done,
                        QWidget* parent = nullptr);

    const MotifWorkingSet& working() const { return working_; }
    MotifToggleList* list() const { return list_; }
    QPushButton* clearAllButton() const { return clearAll_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* doneButton() const { return done_; }

private:
    MotifWorkingSet working_;
    std::function<void(const std::set<Motif>&)> onDone_;
    MotifToggleList* list_;
    QPushButton* clearAll_;
    QPushButton* cancel_;
    QPushButton* done_;
};

class MotifFilterView : public QDialog {
    Q_OBJECT
public:
    using Mode = MotifFilterScope;
    using SubmitHandler = std::function<void(const std::vector<Motif>&, Mode)>;

    explicit MotifFilterView(SubmitHandler onSubmit, QWidget* parent = nullptr);

    Mode mode() const { return mode_; }
    void setMode(Mode mode);
    const MotifWorkingSet& working() const { return working_; }
    MotifToggleList* list() const { return list_; }
    QPushButton* scopeButton(Mode mode) const;
    QPushButton* resetButton() const { return reset_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* applyButton() const { return apply_; }

private:
    void submit(std::vector<Motif> motifs);

    MotifWorkingSet working_;
    Mode mode_ = Mode::all;
    SubmitHandler onSubmit_;
    MotifToggleList* list_;
    QButtonGroup* scope_;
    QPushButton* reset_;
    QPushButton* cancel_;
    QPushButton* apply_;
};

}  // namespace velmora
