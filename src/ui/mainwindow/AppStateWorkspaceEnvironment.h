#pragma once
// The application state as the docked workspace reads it: layout settings, the interaction flag,
// the palette of the effective appearance with the user's overrides, the board's game and the
// databases chosen per pane.

#include "panes/WorkspaceEnvironment.h"

namespace velmora {

class AppState;

class AppStateWorkspaceEnvironment final : public WorkspaceEnvironment {
    Q_OBJECT
public:
    explicit AppStateWorkspaceEnvironment(AppState& appState, QObject* parent = nullptr);

    int columnCount() const override;
    void setColumnCount(int count) override;
    bool bottomCollapsed() const override;
    void setBottomCollapsed(bool collapsed) override;
    double bottomHeightFraction() const override;
    void setBottomHeightFraction(double fraction) override;
    double interfaceFontScale() const override;
    bool openingBookAutoSwitchTabBySide() const override;
    bool isLayoutInteractionActive() const override;
    void setLayoutInteractionActive(bool active) override;
    ColorScheme colorScheme() const override;
    std::optional<RGBA> paletteColor(ColorRole role, ColorScheme scheme) const override;
    ChessColor sideToMove() const override;
    int currentPly() const override;
    bool hasEngineVsEngineGame() const override;
    std::optional<ChessDatabase> selectedDatabase(const QString& paneId) const override;
    std::optional<ChessDatabase> workingDatabase() const override;
    std::optional<QString> activeDatabasePaneId() const override;
    void setSelectedDatabase(const std::optional<ChessDatabase>& database, const QString& paneId) override;
    void setActiveDatabasePane(const QString& paneId) override;

private:
    AppState& app_;
};

} // namespace velmora
