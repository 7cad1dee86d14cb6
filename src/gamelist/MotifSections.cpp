#include "gamelist/MotifSections.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace velmora {

namespace MotifCatalog {

std::map<Group, std::vector<Motif>> groupedMotifs()
{
    // The "C" locale maps to en_US_POSIX, whose collation is code-point order: use the root order.
    icu::Locale locale = icu::Locale::getDefault();
    if (std::string_view(locale.getVariant()) == "POSIX") locale = icu::Locale::getRoot();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status)) collator.reset();
    // Secondary strength: letter case is ignored, accents are not.
    if (collator) collator->setStrength(icu::Collator::SECONDARY);
    auto less = [&](Motif a, Motif b) {
        const std::string_view na = MotifMetadata::forMotif(a).name, nb = MotifMetadata::forMotif(b).name;
        if (!collator) return na < nb;
        UErrorCode st = U_ZERO_ERROR;
        const auto r = collator->compareUTF8(icu::StringPiece(na.data(), int32_t(na.size())),
                                             icu::StringPiece(nb.data(), int32_t(nb.size())), st);
        return U_SUCCESS(st) ? r == UCOL_LESS : na < nb;
    };
    std::map<Group, std::vector<Motif>> out;
    for (Motif m : MotifInstance::allMotifs()) out[groupOf(m)].push_back(m);
    for (auto& [group, motifs] : out) std::stable_sort(motifs.begin(), motifs.end(), less);
    return out;
}

}  // namespace MotifCatalog

QString displayName(Motif motif)
{
    const std::string_view n = MotifMetadata::forMotif(motif).name;
    return QString::fromUtf8(n.data(), qsizetype(n.size()));
}

QString rawName(Motif motif)
{
    const std::string_view n = MotifInstance::rawValue(motif);
    return QString::fromLatin1(n.data(), qsizetype(n.size()));
}

std::vector<MotifSection> motifSections()
{
    const auto grouped = MotifCatalog::groupedMotifs();
    std::vector<MotifSection> out;
    for (MotifCatalog::Group g : MotifCatalog::kAllGroups) {
        const auto it = grouped.find(g);
        if (it == grouped.end() || it->second.empty()) continue;
        const std::string_view title = MotifCatalog::rawValue(g);
        out.push_back({g, QString::fromUtf8(title.data(), qsizetype(title.size())), it->second});
    }
    return out;
}

void MotifWorkingSet::set(Motif m, bool on)
{
    if (on)
        selected_.insert(m);
    else
        selected_.erase(m);
}

QString rawValue(MotifFilterScope scope)
{
    return scope == MotifFilterScope::all ? QStringLiteral("All games") : QStringLiteral("Current filter");
}

DatabaseViewModel::MotifFilterMode viewModelMode(MotifFilterScope scope)
{
    return scope == MotifFilterScope::all ? DatabaseViewModel::MotifFilterMode::allGames
                                          : DatabaseViewModel::MotifFilterMode::currentFilter;
}

std::vector<std::string> motifRawNames(const std::vector<Motif>& motifs)
{
    std::vector<std::string> out;
    out.reserve(motifs.size());
    for (Motif m : motifs) out.emplace_back(MotifInstance::rawValue(m));
    return out;
}

}  // namespace velmora
