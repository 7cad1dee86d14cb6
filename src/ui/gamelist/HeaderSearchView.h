#pragma once
// The header search form: players, ratings, event, site, round, a date range, ECO codes (typed or
// picked), opening, results, length, variations, comment text, annotator and motifs. "OK" hands
// the search payload to the creator, "Reset" the reset payload, "Cancel" nothing. It never filters
// and never posts anything itself.
#include <QDialog>

#include <functional>
#include <map>
#include <set>

#include "gamelist/HeaderSearchPayload.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace velmora {

class ECOFilterSheet;
class MotifSelectionSheet;

class HeaderSearchView : public QDialog {
    Q_OBJECT
public:
    using SubmitHandler = std::function<void(const QVariantMap&)>;

    explicit HeaderSearchView(SubmitHandler onSubmit, QWidget* parent = nullptr);

    // The form's values as they stand.
    HeaderSearchForm form() const;
    const std::set<MotifInstance::Motif>& selectedMotifs() const { return selectedMotifs_; }

    void submit();
    void submitReset();
    // The child pickers, opened window-modal over the form.
    ECOFilterSheet* openECOFilter();
    MotifSelectionSheet* openMotifPicker();

    // The fields by their form names ("whiteName", "whiteEloMin", "ecoCodes", ...).
    QLineEdit* field(const QString& name) const;
    // The switches: "From date", "To date", "1-0", "0-1", "½-½", "*", "Variations".
    QCheckBox* toggle(const QString& label) const;
    QDateEdit* dateFromEdit() const { return dateFrom_; }
    QDateEdit* dateToEdit() const { return dateTo_; }
    QLabel* motifCountLabel() const { return motifCount_; }
    QLabel* motifCaptionLabel() const { return motifCaption_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* resetButton() const { return reset_; }
    QPushButton* cancelButton() const { return cancel_; }
    QToolButton* ecoPickerButton() const { return ecoPicker_; }

private:
    void updateMotifRow();

    SubmitHandler onSubmit_;
    std::set<MotifInstance::Motif> selectedMotifs_;
    std::map<QString, QLineEdit*> fields_;
    std::map<QString, QCheckBox*> toggles_;
    QDateEdit* dateFrom_;
    QDateEdit* dateTo_;
    QWidget* dateFromRow_;
    QWidget* dateToRow_;
    QLabel* motifCount_;
    QLabel* motifCaption_;
    QToolButton* ecoPicker_;
    QPushButton* ok_;
    QPushButton* reset_;
    QPushButton* cancel_;
};

}  // namespace velmora
