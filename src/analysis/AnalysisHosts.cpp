#include "analysis/AnalysisHosts.h"

#include <algorithm>
#include <cmath>

#include "platform/UserDefaults.h"

namespace velmora {

UserDefaultsAnalysisAppState::UserDefaultsAnalysisAppState(UserDefaults* defaults, QObject* parent)
    : AnalysisAppState(parent), defaults_(defaults) {
    connect(&this->defaults(), &UserDefaults::changed, this, [this](const QString& key) {
        static const QString keys[] = {multiPVWhiteKey, multiPVBlackKey,       cpFilterWhiteKey,     cpFilterBlackKey,
                                       showBestMoveArrowsKey, showTablebaseHintsKey, arrowClearSecondsKey};
        if (std::find(std::begin(keys), std::end(keys), key) != std::end(keys)) emit settingChanged(key);
    });
}

UserDefaults& UserDefaultsAnalysisAppState::defaults() const {
    return defaults_ ? *defaults_ : UserDefaults::standard();
}

// Same defaults and ranges as the application's settings.
int UserDefaultsAnalysisAppState::multiPVValueWhite() const {
    return static_cast<int>(std::clamp<qint64>(defaults().integer(multiPVWhiteKey, 3), 1, 10));
}
int UserDefaultsAnalysisAppState::multiPVValueBlack() const {
    return static_cast<int>(std::clamp<qint64>(defaults().integer(multiPVBlackKey, 3), 1, 10));
}
int UserDefaultsAnalysisAppState::centipawnFilterWhite() const {
    return static_cast<int>(std::clamp<qint64>(defaults().integer(cpFilterWhiteKey, 100), 0, 9999));
}
int UserDefaultsAnalysisAppState::centipawnFilterBlack() const {
    return static_cast<int>(std::clamp<qint64>(defaults().integer(cpFilterBlackKey, 100), 0, 9999));
}
bool UserDefaultsAnalysisAppState::showBestMoveArrows() const { return defaults().boolValue(showBestMoveArrowsKey, false); }
bool UserDefaultsAnalysisAppState::analysisShowTablebaseHints() const {
    return defaults().boolValue(showTablebaseHintsKey, true);
}
double UserDefaultsAnalysisAppState::analysisArrowClearSeconds() const {
    const double seconds = defaults().doubleValue(arrowClearSecondsKey, 2.0);
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

} // namespace velmora
