#include "ui/mainwindow/AppStateWorkspaceEnvironment.h"

#include "appstate/AppState.h"

namespace velmora {

AppStateWorkspaceEnvironment::AppStateWorkspaceEnvironment(AppState& appState, QObject* parent)
    : WorkspaceEnvironment(parent), app_(appState) {
    connect(&app_, &AppState::propertyChanged, this, [this](const QString& name) {
        if (name == QLatin1String("columnCount")) emit columnCountChanged();
        else if (name == QLatin1String("bottomCollapsed")) emit bottomCollapsedChanged();
        else if (name == QLatin1String("bottomHeightFraction")) emit bottomHeightFractionChanged();
        else if (name == QLatin1String("interfaceFontScale")) emit interfaceFontScaleChanged();
        else if (name == QLatin1String("isLayoutInteractionActive")) emit layoutInteractionActiveChanged();
        else if (name == QLatin1String("themeOverrides") || name == QLatin1String("appearanceMode")) emit paletteChanged();
        else if (name == QLatin1String("paneSelectedDatabases") || name == QLatin1String("workingDatabase") ||
                 name == QLatin1String("activeDatabasePaneId"))
            emit databaseSelectionChanged();
    });
    connect(&app_.gameViewModel(), &GameViewModel::currentPlyChanged, this, &WorkspaceEnvironment::currentPlyChanged);
}

int AppStateWorkspaceEnvironment::columnCount() const { return app_.columnCount(); }
void AppStateWorkspaceEnvironment::setColumnCount(int count) { app_.setColumnCount(count); }
bool AppStateWorkspaceEnvironment::bottomCollapsed() const { return app_.bottomCollapsed(); }
void AppStateWorkspaceEnvironment::setBottomCollapsed(bool collapsed) { app_.setBottomCollapsed(collapsed); }
double AppStateWorkspaceEnvironment::bottomHeightFraction() const { return app_.bottomHeightFraction(); }
void AppStateWorkspaceEnvironment::setBottomHeightFraction(double fraction) { app_.setBottomHeightFraction(fraction); }
double AppStateWorkspaceEnvironment::interfaceFontScale() const { return app_.interfaceFontScale(); }
bool AppStateWorkspaceEnvironment::openingBookAutoSwitchTabBySide() const { return app_.openingBookAutoSwitchTabBySide(); }
bool AppStateWorkspaceEnvironment::isLayoutInteractionActive() const { return app_.isLayoutInteractionActive(); }
void AppStateWorkspaceEnvironment::setLayoutInteractionActive(bool active) { app_.setIsLayoutInteractionActive(active); }

WorkspaceEnvironment::ColorScheme AppStateWorkspaceEnvironment::colorScheme() const {
    return app_.effectiveAppearanceMode() == AppearanceMode::dark ? ColorScheme::dark : ColorScheme::light;
}

std::optional<WorkspaceEnvironment::RGBA> AppStateWorkspaceEnvironment::paletteColor(ColorRole role, ColorScheme scheme) const {
    // The user's overrides of the workspace roles, else the workspace's own defaults.
    static const char* names[] = {"background", "panelBackground", "selectionBackground", "textPrimary", "textSecondary",
                                  "iconSecondary"};
    const ThemeOverrides& overrides = app_.themeOverrides();
    const auto& table = scheme == ColorScheme::dark ? overrides.dark : overrides.light;
    if (auto it = table.find(QString::fromLatin1(names[static_cast<int>(role)])); it != table.end())
        return RGBA{it->second.r, it->second.g, it->second.b, it->second.a};
    return DefaultWorkspaceEnvironment::defaultColor(role, scheme);
}

ChessColor AppStateWorkspaceEnvironment::sideToMove() const { return app_.gameViewModel().board().currentPlayer(); }
int AppStateWorkspaceEnvironment::currentPly() const { return app_.gameViewModel().currentPly(); }
bool AppStateWorkspaceEnvironment::hasEngineVsEngineGame() const { return app_.engineVsEngineViewModel() != nullptr; }

std::optional<ChessDatabase> AppStateWorkspaceEnvironment::selectedDatabase(const QString& paneId) const {
    return app_.selectedDatabase(std::optional<QString>(paneId));
}
std::optional<ChessDatabase> AppStateWorkspaceEnvironment::workingDatabase() const { return app_.workingDatabase(); }
std::optional<QString> AppStateWorkspaceEnvironment::activeDatabasePaneId() const { return app_.activeDatabasePaneId(); }
void AppStateWorkspaceEnvironment::setSelectedDatabase(const std::optional<ChessDatabase>& database, const QString& paneId) {
    app_.setSelectedDatabase(database, paneId);
    emit databaseSelectionChanged();
}
void AppStateWorkspaceEnvironment::setActiveDatabasePane(const QString& paneId) {
    app_.setActiveDatabasePane(paneId);
    emit databaseSelectionChanged();
}

} // namespace velmora
