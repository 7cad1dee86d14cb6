#include "ui/analysis/AppStateAnalysisSettings.h"

#include <cmath>
#include <map>

#include "appstate/AppState.h"

namespace velmora::analysispane {

AppStateAnalysisSettings::AppStateAnalysisSettings(AppState& appState, QObject* parent)
    : AnalysisAppState(parent), app_(&appState) {
    connect(&appState, &AppState::propertyChanged, this, [this](const QString& name) {
        static const std::map<QString, const char*> keys = {
            {QStringLiteral("multiPVValueWhite"), multiPVWhiteKey},
            {QStringLiteral("multiPVValueBlack"), multiPVBlackKey},
            {QStringLiteral("centipawnFilterWhite"), cpFilterWhiteKey},
            {QStringLiteral("centipawnFilterBlack"), cpFilterBlackKey},
            {QStringLiteral("showBestMoveArrows"), showBestMoveArrowsKey},
            {QStringLiteral("analysisShowTablebaseHints"), showTablebaseHintsKey},
            {QStringLiteral("analysisArrowClearSeconds"), arrowClearSecondsKey},
        };
        if (auto it = keys.find(name); it != keys.end()) emit settingChanged(QString::fromLatin1(it->second));
    });
}

int AppStateAnalysisSettings::multiPVValueWhite() const { return app_ ? app_->multiPVValueWhite() : 3; }
int AppStateAnalysisSettings::multiPVValueBlack() const { return app_ ? app_->multiPVValueBlack() : 3; }
int AppStateAnalysisSettings::centipawnFilterWhite() const { return app_ ? app_->centipawnFilterWhite() : 100; }
int AppStateAnalysisSettings::centipawnFilterBlack() const { return app_ ? app_->centipawnFilterBlack() : 100; }
bool AppStateAnalysisSettings::showBestMoveArrows() const { return app_ && app_->showBestMoveArrows(); }
bool AppStateAnalysisSettings::analysisShowTablebaseHints() const { return !app_ || app_->analysisShowTablebaseHints(); }
double AppStateAnalysisSettings::analysisArrowClearSeconds() const {
    const double seconds = app_ ? app_->analysisArrowClearSeconds() : 2.0;
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}
bool AppStateAnalysisSettings::isLiveLichessGameInProgress() const { return app_ && app_->isLiveLichessGameInProgress(); }
bool AppStateAnalysisSettings::trainingIsActive() const { return app_ && app_->trainingIsActive(); }
std::optional<ChessSquare> AppStateAnalysisSettings::bestMoveFrom() const {
    return app_ ? app_->bestMoveFrom() : std::nullopt;
}
std::optional<ChessSquare> AppStateAnalysisSettings::bestMoveTo() const { return app_ ? app_->bestMoveTo() : std::nullopt; }
void AppStateAnalysisSettings::setBestMoveFrom(std::optional<ChessSquare> square) {
    if (app_) app_->setBestMoveFrom(square);
}
void AppStateAnalysisSettings::setBestMoveTo(std::optional<ChessSquare> square) {
    if (app_) app_->setBestMoveTo(square);
}

} // namespace velmora::analysispane
