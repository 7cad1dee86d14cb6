#include "ui/analysis/AnalysisPaneText.h"

#include <QLocale>

#include <unicode/numberformatter.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace velmora::analysispane {

QString compactCount(std::int64_t value) {
    static std::mutex mutex;
    static std::map<QString, icu::number::LocalizedNumberFormatter> formatters;
    const QString localeName = QLocale().name();
    std::lock_guard lock(mutex);
    auto it = formatters.find(localeName);
    if (it == formatters.end())
        it = formatters
                 .emplace(localeName, icu::number::NumberFormatter::withLocale(icu::Locale(localeName.toUtf8().constData()))
                                          .notation(icu::number::Notation::compactShort()))
                 .first;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = it->second.formatInt(value, status).toString(status);
    if (U_FAILURE(status)) return QString::number(value);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString depthText(std::int64_t depth) { return QStringLiteral("D") + QString::number(depth); }
QString nodesText(std::int64_t nodes) { return compactCount(nodes); }
QString speedText(std::int64_t nps) { return compactCount(nps) + QStringLiteral("/s"); }

const EngineConfig* findEngine(const std::vector<EngineConfig>& engines, const std::optional<QUuid>& id) {
    if (!id) return nullptr;
    auto it = std::find_if(engines.begin(), engines.end(), [&](const EngineConfig& e) { return e.id == *id; });
    return it == engines.end() ? nullptr : &*it;
}

std::optional<QString> headerEngineName(const std::string& engineDisplayName, const std::optional<QUuid>& selectedID,
                                        const std::vector<EngineConfig>& engines) {
    const QString name = QString::fromStdString(engineDisplayName).trimmed();
    if (!name.isEmpty()) return name;
    if (const EngineConfig* selected = findEngine(engines, selectedID)) {
        const QString fallback = QString::fromStdString(selected->displayName).trimmed();
        if (!fallback.isEmpty()) return fallback;
    }
    return std::nullopt;
}

std::optional<QUuid> engineChosenOnShow(const std::optional<QUuid>& stored, const std::optional<QUuid>& defaultID,
                                        const std::vector<EngineConfig>& engines) {
    if (findEngine(engines, stored)) return stored;
    if (findEngine(engines, defaultID)) return defaultID;
    if (!engines.empty()) return engines.front().id;
    return std::nullopt;
}

BodyLayout bodyLayout(const BodyInputs& in) {
    BodyLayout out;
    out.banner = in.liveGame;
    out.tablebaseStatus = !in.liveGame && in.hasTablebaseResult;
    out.tablebaseMoves = out.tablebaseStatus && in.tablebaseMoveCount > 0;
    if (in.hasLines) {
        out.lines = !in.liveGame;
        out.staleNotice = out.lines && in.isStale;
    } else if (in.hasError) {
        out.message = BodyMessage::error;
    } else if (in.isAnalyzing) {
        out.message = BodyMessage::analysing;
    } else if (!in.liveGame) {
        out.message = BodyMessage::idleHint;
    }
    return out;
}

ScoreTone scoreTone(const EngineScore& score) {
    if (score.kind == EngineScore::Kind::mate) return score.value > 0 ? ScoreTone::white : ScoreTone::black;
    if (score.value > 0) return ScoreTone::white;
    if (score.value < 0) return ScoreTone::black;
    return ScoreTone::level;
}

double evaluationColumnWidth(double fontScale, double columnScale) { return std::max(60.0 * fontScale * columnScale, 60.0); }
double evaluationTextWidth(double fontScale, double columnScale) { return std::max(40.0 * fontScale * columnScale, 40.0); }

QString tablebaseStatusText(const TablebaseResult& result, ChessColor sideToMove) {
    if (result.outcome == TablebaseOutcome::draw) return QStringLiteral("Draw");
    const QString side = sideToMove == ChessColor::black ? QStringLiteral("Black") : QStringLiteral("White");
    const QString verb = result.outcome == TablebaseOutcome::win ? QStringLiteral(" wins") : QStringLiteral(" loses");
    if (!result.dtm) return side + verb;
    return side + verb + QStringLiteral(" (DTM: ") + QString::number(*result.dtm) + QLatin1Char(')');
}

int tablebaseMovesListHeight(std::size_t moves) {
    return static_cast<int>(std::min<std::size_t>(std::min<std::size_t>(moves, 7) * 24, 160));
}

const std::vector<std::int64_t>& centipawnFilterSteps() {
    static const std::vector<std::int64_t> steps = {0,  1,  2,  3,  4,  5,   10,  15,  20,  25,  30,   40,
                                                    50, 60, 70, 80, 90, 100, 200, 300, 400, 500, 1000, 9999};
    return steps;
}

std::int64_t centipawnFilterIncrement(std::int64_t value) {
    const auto& steps = centipawnFilterSteps();
    auto it = std::find(steps.begin(), steps.end(), value);
    if (it == steps.end()) return 5;
    return steps[static_cast<std::size_t>(it - steps.begin() + 1) % steps.size()];
}

std::int64_t centipawnFilterDecrement(std::int64_t value) {
    const auto& steps = centipawnFilterSteps();
    auto it = std::find(steps.begin(), steps.end(), value);
    if (it == steps.end() || it == steps.begin()) return 9999;
    return *(it - 1);
}

QString centipawnFilterLabel(std::int64_t value) {
    if (value >= 9999) return QStringLiteral("\u221E");
    return QStringLiteral("\u00B1") + QString::number(value) + QStringLiteral("cp");
}

QString depthLimitLabel(std::int64_t depth) { return depth == 999 ? QStringLiteral("\u221E") : QString::number(depth); }

QString timeLimitLabel(std::int64_t seconds) {
    return seconds == 0 ? QStringLiteral("\u221E") : QString::number(seconds) + QLatin1Char('s');
}

} // namespace velmora::analysispane
