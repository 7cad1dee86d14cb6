#pragma once
// The analysis pane's rules without widgets: the header's figures and engine name, the engine
// chosen when the pane is shown, the body's layout choice, the score colours, the tablebase
// verdict, and the settings panel's labels and centipawn-filter steps.
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <vector>

#include "chess/ChessTypes.h"
#include "engine/EngineConfig.h"
#include "engine/EnginePVLine.h"
#include "engine/TablebaseRecords.h"

namespace velmora::analysispane {

// ----- header ---------------------------------------------------------------------------------------

// The locale's short compact form: 1234567 reads "1.2M" in English.
QString compactCount(std::int64_t value);
QString depthText(std::int64_t depth);   // "D24"
QString nodesText(std::int64_t nodes);   // "1.2M"
QString speedText(std::int64_t nps);     // "850K/s"

// The analysis engine's trimmed name, else the selected registered engine's trimmed name, else none.
std::optional<QString> headerEngineName(const std::string& engineDisplayName, const std::optional<QUuid>& selectedID,
                                        const std::vector<EngineConfig>& engines);

// The engine chosen when the pane is shown: the stored choice while it names a registered engine,
// else the default engine when registered, else the first engine, else none.
std::optional<QUuid> engineChosenOnShow(const std::optional<QUuid>& stored, const std::optional<QUuid>& defaultID,
                                        const std::vector<EngineConfig>& engines);
const EngineConfig* findEngine(const std::vector<EngineConfig>& engines, const std::optional<QUuid>& id);

// ----- body -----------------------------------------------------------------------------------------

enum class BodyMessage { none, error, analysing, idleHint };

struct BodyInputs {
    bool liveGame = false;
    bool hasTablebaseResult = false;
    std::size_t tablebaseMoveCount = 0;  // 0 also when there is no probe
    bool hasLines = false;
    bool isStale = false;
    bool hasError = false;
    bool isAnalyzing = false;
};

// What the body shows, top to bottom.
struct BodyLayout {
    bool banner = false;
    bool tablebaseStatus = false;
    bool tablebaseMoves = false;
    bool staleNotice = false;
    bool lines = false;
    BodyMessage message = BodyMessage::none;
    bool operator==(const BodyLayout&) const = default;
};
BodyLayout bodyLayout(const BodyInputs& in);

inline const QString idleHintText = QStringLiteral("Click 'Go' to analyze position");
inline const QString analysingText = QStringLiteral("Analyzing...");
inline const QString staleText = QStringLiteral("Updating analysis...");
inline const QString liveBannerTitle = QStringLiteral("Live Lichess Fair Play");
inline const QString liveBannerText =
    QStringLiteral("Analysis, explorer, tablebases, and AI assistance are disabled during a live Lichess game.");

// How a score is coloured: good for White (green), good for Black (red) or level (primary text).
// A mate of 0 counts as Black's.
enum class ScoreTone { white, black, level };
ScoreTone scoreTone(const EngineScore& score);

// Evaluation column width: max(60·s·e, 60); the evaluation text at least max(40·s·e, 40).
double evaluationColumnWidth(double fontScale, double columnScale);
double evaluationTextWidth(double fontScale, double columnScale);

// ----- tablebase ------------------------------------------------------------------------------------

// "White wins (DTM: 23)", "Black loses (DTM: -12)", "Draw".
QString tablebaseStatusText(const TablebaseResult& result, ChessColor sideToMove);
// min(24 · moves, 160) points.
int tablebaseMovesListHeight(std::size_t moves);

// ----- settings panel -------------------------------------------------------------------------------

// The 24 centipawn-filter steps; 9999 shows every line.
const std::vector<std::int64_t>& centipawnFilterSteps();
// The next step (9999 wraps to 0; a value that is no step goes to 5) and the previous one (0
// wraps to 9999; a value that is no step goes to 9999).
std::int64_t centipawnFilterIncrement(std::int64_t value);
std::int64_t centipawnFilterDecrement(std::int64_t value);
QString centipawnFilterLabel(std::int64_t value);  // "±50cp", "∞" from 9999
QString depthLimitLabel(std::int64_t depth);       // "∞" at 999
QString timeLimitLabel(std::int64_t seconds);      // "∞" at 0, else "30s"

} // namespace velmora::analysispane
