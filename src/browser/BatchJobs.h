#pragma once
// The three batch jobs the database window starts (feature analysis, repertoire scan, puzzle
// export), in the least form until the batch-analysis subsystem exists: each walks the games of
// its scope, keeps its progress record in the application store up to date, stops at its next
// game once either cancel flag is set, and ends by saying that the analysis itself is not
// available yet (every game counted as skipped). Nothing is analysed and nothing is written.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

class AppState;

enum class BatchJobKind { featureAnalysis, repertoireAnalysis, puzzleExport };
enum class BatchScope { currentFilter, entireDatabase, activeGame };
QString title(BatchJobKind kind);  // "Batch feature analysis", ...

struct BatchJobOptions {
    BatchScope scope = BatchScope::currentFilter;
};

struct BatchJobProgress {
    int currentGameIndex = 0;
    int totalGames = 0;
    int gamesCompleted = 0;
    int gamesSkipped = 0;
    QString status;
};

class BatchJob : public QObject {
    Q_OBJECT
public:
    BatchJob(BatchJobKind kind, AppState& appState, QObject* parent = nullptr);
    BatchJobKind kind() const { return kind_; }
    bool cancelRequested = false;
    // Walks `gameCount` games of the scope; `done` runs when the walk has ended.
    void run(BatchJobOptions options, int gameCount, std::function<void(const BatchJobProgress&)> onProgress,
             std::function<void()> done = {});
    bool isRunning() const { return running_; }

private:
    void step();
    bool cancelled() const;
    void write(int index, int total, int skipped, int status, const std::optional<QString>& error);

    BatchJobKind kind_;
    QPointer<AppState> appState_;
    BatchJobOptions options_;
    int total_ = 0;
    int index_ = 0;
    bool running_ = false;
    std::function<void(const BatchJobProgress&)> onProgress_;
    std::function<void()> done_;
};

}  // namespace velmora
