#pragma once
// The ECO picker: code chips in five collapsible category sections, quick buttons for a whole
// letter or the Semi-Slav group, a range per category, and a field of typed codes that edits the
// caller's text as the user types. "Apply" hands the chosen and typed codes over; "Reset Filter"
// asks the caller to drop its ECO filter; "Cancel" (and Escape) closes without a callback.
#include <QAbstractButton>
#include <QDialog>
#include <QSet>

#include <functional>
#include <vector>

#include "gamelist/EcoRules.h"
#include "ui/gamelist/GameTableColors.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace velmora {

class FlowLayout;

// One code chip; highlighted when chosen or typed (the look does not tell which).
class ECOButton : public QAbstractButton {
    Q_OBJECT
public:
    ECOButton(const QString& code, QWidget* parent = nullptr);
    const QString& code() const { return code_; }
    void setState(bool selected, bool inManualEntry);
    bool isSelected() const { return selected_; }
    bool isHighlighted() const { return selected_ || inManualEntry_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString code_;
    bool selected_ = false;
    bool inManualEntry_ = false;
    QSize hint_;
};

class ECOCategorySection : public QWidget {
    Q_OBJECT
public:
    ECOCategorySection(const ECOCategory& category, ECOSelection& selection, QWidget* parent = nullptr);

    // The chips' states, after the selection or the typed codes changed.
    void refresh(const QSet<QString>& typedCodes);
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    const ECOCategory& category() const { return category_; }

    QToolButton* headerButton() const { return headerButton_; }
    QLineEdit* rangeFrom() const { return rangeFrom_; }
    QLineEdit* rangeTo() const { return rangeTo_; }
    QPushButton* addRangeButton() const { return addRange_; }
    QPushButton* clearRangeButton() const { return clearRange_; }
    ECOButton* chip(int i) const { return chips_[size_t(i)]; }
    QLabel* countLabel() const { return count_; }

signals:
    // The section changed the selection.
    void selectionChanged();

private:
    void updateHeader();
    void updateRangeButtons();

    ECOCategory category_;
    ECOSelection& selection_;
    bool expanded_ = true;
    QToolButton* headerButton_;
    QLabel* chevron_;
    QLabel* count_;
    QWidget* body_;
    QLineEdit* rangeFrom_;
    QLineEdit* rangeTo_;
    QPushButton* addRange_;
    QPushButton* clearRange_;
    std::vector<ECOButton*> chips_;
};

class ECOFilterSheet : public QDialog {
    Q_OBJECT
public:
    // The caller's text of typed codes; a binding whose set ignores writes keeps the field at its
    // text (the database window's).
    struct Binding {
        std::function<QString()> get;
        std::function<void(const QString&)> set;
    };
    static Binding constant(const QString& text = {});

    ECOFilterSheet(Binding ecoCodes, std::function<void(const QStringList&)> onApply, std::function<void()> onReset,
                   QWidget* parent = nullptr);

    const ECOSelection& selection() const { return selection_; }
    QString manualText() const;

    QPushButton* quickButton(const QString& label) const;
    QLineEdit* manualField() const { return manualField_; }
    QLabel* summaryLabel() const { return summary_; }
    QPushButton* titleResetButton() const { return titleReset_; }
    QPushButton* resetFilterButton() const { return resetFilter_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* applyButton() const { return apply_; }
    ECOCategorySection* section(int i) const { return sections_[size_t(i)]; }

    void applyECOFilter();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void manualEdited(const QString& text);
    void refresh();

    Binding ecoCodes_;
    std::function<void(const QStringList&)> onApply_;
    std::function<void()> onReset_;
    ECOSelection selection_;
    QLineEdit* manualField_;
    QLabel* summary_;
    QLabel* summaryManual_;
    QWidget* summaryRow_;
    QPushButton* titleReset_;
    QPushButton* resetFilter_;
    QPushButton* cancel_;
    QPushButton* apply_;
    std::vector<QPushButton*> quickButtons_;
    std::vector<ECOCategorySection*> sections_;
};

}  // namespace velmora
