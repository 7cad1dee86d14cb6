#include "appstate/ProgressRecords.h"

#include <QStringList>

#include "appstate/JsonList.h"

namespace velmora {
namespace {
namespace jr = json_read;

constexpr const char* kFeatureStatuses[] = {"running", "saving", "completed", "failed"};
constexpr const char* kBatchStatuses[] = {"running", "completed", "failed", "cancelled"};

// Time stamps as ISO 8601 text with milliseconds, UTC.
JSON stamp(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs).toStdString(); }
QDateTime readStamp(const JSON& j, const char* key) {
    const QDateTime t = QDateTime::fromString(jr::string(j, key), Qt::ISODateWithMs);
    if (!t.isValid()) throw DecodingError(DecodingError::Kind::dataCorrupted, std::string("not a time stamp: ") + key);
    return t;
}

void putOptional(JSON& j, const char* key, const std::optional<QString>& v) {
    if (v) j[key] = v->toStdString();
}
void putOptional(JSON& j, const char* key, const std::optional<int>& v) {
    if (v) j[key] = *v;
}
std::optional<int> optionalInt(const JSON& j, const char* key) {
    auto v = jr::optionalInteger(j, key);
    if (!v) return std::nullopt;
    return static_cast<int>(*v);
}
int integer(const JSON& j, const char* key) { return static_cast<int>(jr::integer(j, key)); }

void encodeBase(JSON& j, const BatchProgressBase& b) {
    j["currentGameIndex"] = b.currentGameIndex;
    j["totalGames"] = b.totalGames;
    putOptional(j, "currentGameID", b.currentGameID);
    putOptional(j, "currentGameName", b.currentGameName);
    j["startedAt"] = stamp(b.startedAt);
    j["lastUpdated"] = stamp(b.lastUpdated);
    j["status"] = kBatchStatuses[static_cast<int>(b.status)];
    putOptional(j, "error", b.error);
    j["gamesCompleted"] = b.gamesCompleted;
    j["gamesSkipped"] = b.gamesSkipped;
}

void decodeBase(const JSON& j, BatchProgressBase& b) {
    b.currentGameIndex = integer(j, "currentGameIndex");
    b.totalGames = integer(j, "totalGames");
    b.currentGameID = jr::optionalString(j, "currentGameID");
    b.currentGameName = jr::optionalString(j, "currentGameName");
    b.startedAt = readStamp(j, "startedAt");
    b.lastUpdated = readStamp(j, "lastUpdated");
    b.status = jr::enumeration<BatchJobStatus>(j, "status", kBatchStatuses);
    b.error = jr::optionalString(j, "error");
    b.gamesCompleted = integer(j, "gamesCompleted");
    b.gamesSkipped = integer(j, "gamesSkipped");
}

}  // namespace

JSON FeatureAnalysisProgress::toJSON() const {
    JSON j = JSON::object();
    j["gameID"] = gameID.toStdString();
    j["totalPlies"] = totalPlies;
    j["completedPlies"] = completedPlies;
    j["startedAt"] = stamp(startedAt);
    j["lastUpdated"] = stamp(lastUpdated);
    j["status"] = kFeatureStatuses[static_cast<int>(status)];
    putOptional(j, "error", error);
    j["useEngine"] = useEngine;
    putOptional(j, "depth", depth);
    putOptional(j, "multiPV", multiPV);
    return j;
}

FeatureAnalysisProgress FeatureAnalysisProgress::fromJSON(const JSON& j) {
    FeatureAnalysisProgress p;
    p.gameID = jr::string(j, "gameID");
    p.totalPlies = integer(j, "totalPlies");
    p.completedPlies = integer(j, "completedPlies");
    p.startedAt = readStamp(j, "startedAt");
    p.lastUpdated = readStamp(j, "lastUpdated");
    p.status = jr::enumeration<Status>(j, "status", kFeatureStatuses);
    p.error = jr::optionalString(j, "error");
    p.useEngine = jr::boolean(j, "useEngine");
    p.depth = optionalInt(j, "depth");
    p.multiPV = optionalInt(j, "multiPV");
    return p;
}

QString CurrentPositionFeatureSnapshot::scratchGameID(const QString& fen) {
    const QStringList fields = fen.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, 4);
    return QStringLiteral("scratch:") + fields.join(QLatin1Char('_')).replace(QLatin1Char('/'), QLatin1Char('-'));
}

JSON BatchFeatureAnalysisProgress::toJSON() const {
    JSON j = JSON::object();
    encodeBase(j, *this);
    return j;
}

BatchFeatureAnalysisProgress BatchFeatureAnalysisProgress::fromJSON(const JSON& j) {
    BatchFeatureAnalysisProgress p;
    decodeBase(j, p);
    return p;
}

JSON BatchRepertoireAnalysisProgress::toJSON() const {
    JSON j = JSON::object();
    encodeBase(j, *this);
    j["whitePuzzlesWritten"] = whitePuzzlesWritten;
    j["blackPuzzlesWritten"] = blackPuzzlesWritten;
    return j;
}

BatchRepertoireAnalysisProgress BatchRepertoireAnalysisProgress::fromJSON(const JSON& j) {
    BatchRepertoireAnalysisProgress p;
    decodeBase(j, p);
    p.whitePuzzlesWritten = integer(j, "whitePuzzlesWritten");
    p.blackPuzzlesWritten = integer(j, "blackPuzzlesWritten");
    return p;
}

JSON BatchAnalysisPuzzleExportProgress::toJSON() const {
    JSON j = JSON::object();
    encodeBase(j, *this);
    j["gamesWithoutAnalysis"] = gamesWithoutAnalysis;
    j["whitePuzzlesWritten"] = whitePuzzlesWritten;
    j["blackPuzzlesWritten"] = blackPuzzlesWritten;
    return j;
}

BatchAnalysisPuzzleExportProgress BatchAnalysisPuzzleExportProgress::fromJSON(const JSON& j) {
    BatchAnalysisPuzzleExportProgress p;
    decodeBase(j, p);
    p.gamesWithoutAnalysis = integer(j, "gamesWithoutAnalysis");
    p.whitePuzzlesWritten = integer(j, "whitePuzzlesWritten");
    p.blackPuzzlesWritten = integer(j, "blackPuzzlesWritten");
    return p;
}

}  // namespace velmora
