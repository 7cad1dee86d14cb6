#include "trees/OpeningTreeAnalysis.h"

#include <algorithm>
#include <charconv>

#include "books/FenKey.h"
#include "platform/UserDefaults.h"

namespace velmora {

namespace {

int64_t setting(const UserDefaults& d, const char* key, int64_t fallback, int64_t lo, int64_t hi) {
    const QString k = QString::fromLatin1(key);
    if (!d.contains(k)) return fallback;
    const QVariant v = d.object(k);
    int64_t value = 0;
    switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int: value = v.toLongLong(); break;
        case QMetaType::Double: {
            const double x = v.toDouble();
            value = x >= 9.2e18 ? INT64_MAX : x <= -9.2e18 ? INT64_MIN : x == x ? int64_t(x) : 0;
            break;
        }
        case QMetaType::Bool: value = v.toBool() ? 1 : 0; break;
        case QMetaType::QString: {
            bool ok = false;
            value = v.toString().trimmed().toLongLong(&ok);
            if (!ok) value = 0;
            break;
        }
        default: value = 0;
    }
    return std::clamp(value, lo, hi);
}

bool firstFourEqual(std::string_view a, std::string_view b) {
    std::string x, y;
    return FenKey::leadingFields(a, 4, x) && FenKey::leadingFields(b, 4, y) && x == y;
}

}  // namespace

namespace OpeningTreeAnalysisDefaults {

int64_t depth(const UserDefaults& d) { return setting(d, kDepthKey, 20, 1, 40); }
int64_t minAnalysisNodes(const UserDefaults& d) { return setting(d, kMinNodesKey, 100000, 0, 10000000); }
int64_t timeSeconds(const UserDefaults& d) { return setting(d, kTimeKey, 5, 0, 300); }

std::string chatEvaluationInstruction(const UserDefaults& d) {
    const int64_t depthValue = depth(d), t = timeSeconds(d), n = minAnalysisNodes(d);
    const std::string ms = std::to_string(t * 1000);
    if (n < 1 && t < 1) return "evaluate_position with depth=" + std::to_string(depthValue) + " and multipv=3";
    if (n < 1) return "evaluate_position with timeMs=" + ms + ", depth=" + std::to_string(depthValue) + ", and multipv=3";
    if (t < 1) return "evaluate_position with minNodes=" + std::to_string(n) + " and multipv=3";
    return "evaluate_position with timeMs=" + ms + ", minNodes=" + std::to_string(n) + ", and multipv=3";
}

}  // namespace OpeningTreeAnalysisDefaults

namespace OpeningTreeAnalysisReusePolicy {

bool positionsMatch(const std::optional<std::string>& a, std::string_view b) { return a && firstFourEqual(*a, b); }

bool canReuse(std::string_view targetFEN, std::string_view snapshotFEN, bool hasLines, int64_t snapshotNodes,
              int64_t minimumNodes, const std::optional<std::string>& searchFEN, bool isSearching) {
    if (isSearching && positionsMatch(searchFEN, targetFEN)) return true;
    if (!hasLines) return false;
    if (!firstFourEqual(snapshotFEN, targetFEN)) return false;
    return snapshotNodes >= std::max<int64_t>(minimumNodes, 0);
}

}  // namespace OpeningTreeAnalysisReusePolicy

int64_t openingTreePly(std::string_view fen) {
    if (FenKey::fieldCount(fen) < 6) return 0;
    const std::string_view moveText = *FenKey::field(fen, 5);
    int64_t move = 0;
    const auto [p, ec] = std::from_chars(moveText.data(), moveText.data() + moveText.size(), move);
    if (ec != std::errc() || p != moveText.data() + moveText.size() || move <= 0) return 0;
    return 2 * (move - 1) + (FenKey::field(fen, 1) == std::optional<std::string_view>("b") ? 1 : 0);
}

}  // namespace velmora
