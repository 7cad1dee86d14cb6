#pragma once
// The motifs as the motif pickers list them: by catalog group, and within a group by display name
// compared without regard to letter case in the user's locale (ICU collation); the working
// selection of a picker; the scope of the motif filter and how it reaches the game list.
#include <QString>
#include <QStringList>

#include <map>
#include <set>
#include <vector>

#include "browser/DatabaseViewModel.h"
#include "model/MotifCatalog.h"

namespace velmora {

using Motif = MotifInstance::Motif;

namespace MotifCatalog {
// Each group's motifs in catalog order; a group without motifs has no entry. Built afresh on
// every call (the collation follows the current locale).
std::map<Group, std::vector<Motif>> groupedMotifs();
}  // namespace MotifCatalog

QString displayName(Motif motif);
QString rawName(Motif motif);

struct MotifSection {
    MotifCatalog::Group group;
    QString title;
    std::vector<Motif> motifs;
};
// The groups in their order, each with at least one motif: "Imbalances" never appears.
std::vector<MotifSection> motifSections();

// The on/off state of a picker's switches.
class MotifWorkingSet {
public:
    explicit MotifWorkingSet(std::set<Motif> initial = {}) : selected_(std::move(initial)) {}
    bool isOn(Motif m) const { return selected_.count(m) != 0; }
    void set(Motif m, bool on);
    void clear() { selected_.clear(); }
    const std::set<Motif>& selected() const { return selected_; }

private:
    std::set<Motif> selected_;
};

// The scope of the motif filter sheet: raw values "All games" and "Current filter".
enum class MotifFilterScope { all, current };
inline constexpr MotifFilterScope kAllMotifFilterScopes[] = {MotifFilterScope::all, MotifFilterScope::current};
QString rawValue(MotifFilterScope scope);
DatabaseViewModel::MotifFilterMode viewModelMode(MotifFilterScope scope);
// The persisted names the game list filters by.
std::vector<std::string> motifRawNames(const std::vector<Motif>& motifs);

}  // namespace velmora
