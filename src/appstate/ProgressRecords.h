#pragma once
// Progress of the long analysis jobs that work on positions and games, and the result of the last
// on-demand analysis of the board position. Kept in memory only.
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include "chess/Coding.h"
#include "chess/Uuid.h"
#include "model/MotifInstance.h"
#include "model/PositionFeatures.h"

namespace velmora {

struct FeatureAnalysisProgress {
    enum class Status { running, saving, completed, failed };
    QString gameID;
    int totalPlies = 0;
    int completedPlies = 0;
    QDateTime startedAt;
    QDateTime lastUpdated;
    Status status = Status::running;
    std::optional<QString> error;
    bool useEngine = false;
    std::optional<int> depth;
    std::optional<int> multiPV;

    friend bool operator==(const FeatureAnalysisProgress&, const FeatureAnalysisProgress&) = default;
    JSON toJSON() const;
    static FeatureAnalysisProgress fromJSON(const JSON& j);  // throws DecodingError
};

struct CurrentPositionFeatureAnalysisProgress {
    enum class Status { running, completed, failed };
    QString fen;
    int ply = 0;
    QDateTime startedAt;
    QDateTime lastUpdated;
    Status status = Status::running;
    std::optional<QString> error;
    bool useEngine = false;
    std::optional<int> depth;
    std::optional<int> multiPV;

    friend bool operator==(const CurrentPositionFeatureAnalysisProgress&,
                           const CurrentPositionFeatureAnalysisProgress&) = default;
};

struct CurrentPositionFeatureSnapshot {
    QString gameID;  // the game's UUID, or "scratch:" + the first four FEN fields ("/" as "-", joined by "_")
    QString fen;
    int ply = 0;
    QDateTime analyzedAt;
    PositionFeatures position;
    std::vector<MotifInstance> motifs;
    std::optional<Uuid> variationID;

    // The identifier of a snapshot taken with no game shown.
    static QString scratchGameID(const QString& fen);
};

enum class BatchJobStatus { running, completed, failed, cancelled };

// The fields the three batch records share.
struct BatchProgressBase {
    int currentGameIndex = 0;
    int totalGames = 0;
    std::optional<QString> currentGameID;
    std::optional<QString> currentGameName;
    QDateTime startedAt;
    QDateTime lastUpdated;
    BatchJobStatus status = BatchJobStatus::running;
    std::optional<QString> error;
    int gamesCompleted = 0;
    int gamesSkipped = 0;
    friend bool operator==(const BatchProgressBase&, const BatchProgressBase&) = default;
};

struct BatchFeatureAnalysisProgress : BatchProgressBase {
    using Status = BatchJobStatus;
    friend bool operator==(const BatchFeatureAnalysisProgress&, const BatchFeatureAnalysisProgress&) = default;
    JSON toJSON() const;
    static BatchFeatureAnalysisProgress fromJSON(const JSON& j);  // throws DecodingError
};

struct BatchRepertoireAnalysisProgress : BatchProgressBase {
    using Status = BatchJobStatus;
    int whitePuzzlesWritten = 0;
    int blackPuzzlesWritten = 0;
    friend bool operator==(const BatchRepertoireAnalysisProgress&, const BatchRepertoireAnalysisProgress&) = default;
    JSON toJSON() const;
    static BatchRepertoireAnalysisProgress fromJSON(const JSON& j);  // throws DecodingError
};

struct BatchAnalysisPuzzleExportProgress : BatchProgressBase {
    using Status = BatchJobStatus;
    int gamesWithoutAnalysis = 0;
    int whitePuzzlesWritten = 0;
    int blackPuzzlesWritten = 0;
    friend bool operator==(const BatchAnalysisPuzzleExportProgress&, const BatchAnalysisPuzzleExportProgress&) = default;
    JSON toJSON() const;
    static BatchAnalysisPuzzleExportProgress fromJSON(const JSON& j);  // throws DecodingError
};

}  // namespace velmora
