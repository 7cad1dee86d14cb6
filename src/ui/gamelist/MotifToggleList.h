#pragma once
// The motifs as a list of switches under their catalog group titles, over a working set: the
// switches edit the set, nothing else. Both motif pickers show it.
#include <QListWidget>

#include "gamelist/MotifSections.h"

namespace velmora {

class MotifToggleList : public QListWidget {
    Q_OBJECT
public:
    explicit MotifToggleList(MotifWorkingSet& working, QWidget* parent = nullptr);

    // The switches show the working set again (after "Clear All").
    void refresh();
    // The group titles shown, in order.
    QStringList sectionTitles() const;
    // The switch of a motif.
    QListWidgetItem* itemFor(Motif motif) const;
    int motifCount() const { return int(motifItems_.size()); }

private:
    MotifWorkingSet& working_;
    std::vector<std::pair<Motif, QListWidgetItem*>> motifItems_;
    bool refreshing_ = false;
};

}  // namespace velmora
