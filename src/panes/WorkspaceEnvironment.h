#pragma once
// What the workspace reads of the application state and of the game on the board: layout settings,
// the colour palette, the side to move, the engine-versus-engine session and the database chosen
// per pane. The application state plugs in by implementing this interface; until it does,
// DefaultWorkspaceEnvironment keeps the settings in the user defaults and the rest in memory.

#include "chess/ChessTypes.h"
#include "database/ChessDatabase.h"

#include <QObject>
#include <QString>

#include <map>
#include <optional>

namespace velmora {

class UserDefaults;

class WorkspaceEnvironment : public QObject {
    Q_OBJECT
public:
    enum class ColorScheme { light, dark };
    // The roles the workspace paints with.
    enum class ColorRole { background, panelBackground, selectionBackground, textPrimary, textSecondary, iconSecondary };
    struct RGBA {
        double r = 0, g = 0, b = 0, a = 1;
        friend bool operator==(const RGBA&, const RGBA&) = default;
    };

    using QObject::QObject;

    // Number of workspace columns to show; the setter limits it to 1 ... 4.
    virtual int columnCount() const = 0;
    virtual void setColumnCount(int count) = 0;
    virtual bool bottomCollapsed() const = 0;
    virtual void setBottomCollapsed(bool collapsed) = 0;
    // The bottom row's share of the height; the setter limits it to 0 ... 0.6.
    virtual double bottomHeightFraction() const = 0;
    virtual void setBottomHeightFraction(double fraction) = 0;
    virtual double interfaceFontScale() const = 0;
    virtual bool openingBookAutoSwitchTabBySide() const = 0;
    // True while the user rearranges the workspace; not stored.
    virtual bool isLayoutInteractionActive() const = 0;
    virtual void setLayoutInteractionActive(bool active) = 0;

    virtual ColorScheme colorScheme() const = 0;
    // The palette in effect for a scheme; a role may be missing.
    virtual std::optional<RGBA> paletteColor(ColorRole role, ColorScheme scheme) const = 0;
    // The role for the current scheme, opaque black when the palette lacks it.
    RGBA color(ColorRole role) const { return paletteColor(role, colorScheme()).value_or(RGBA{0, 0, 0, 1}); }

    // The game on the workspace's board.
    virtual ChessColor sideToMove() const = 0;
    virtual int currentPly() const = 0;
    // Whether an engine-versus-engine game is running.
    virtual bool hasEngineVsEngineGame() const = 0;

    // The database chosen per database pane, and the working database.
    virtual std::optional<ChessDatabase> selectedDatabase(const QString& paneId) const = 0;
    virtual std::optional<ChessDatabase> workingDatabase() const = 0;
    virtual std::optional<QString> activeDatabasePaneId() const = 0;
    virtual void setSelectedDatabase(const std::optional<ChessDatabase>& database, const QString& paneId) = 0;
    virtual void setActiveDatabasePane(const QString& paneId) = 0;

signals:
    void columnCountChanged();
    void bottomCollapsedChanged();
    void bottomHeightFractionChanged();
    void interfaceFontScaleChanged();
    void layoutInteractionActiveChanged();
    void paletteChanged();
    void currentPlyChanged();
    void engineVsEngineGameChanged();
    void databaseSelectionChanged();
};

// The least application state: settings in the user defaults under the application's keys
// ("ui_columnCount", "ui_bottomCollapsed", "ui_bottomHeightFrac", "ui_interfaceFontScale",
// "book_autoSwitchTabBySide"), a default light and dark palette, and the game position and database
// choices in memory.
class DefaultWorkspaceEnvironment final : public WorkspaceEnvironment {
    Q_OBJECT
public:
    explicit DefaultWorkspaceEnvironment(UserDefaults& defaults, QObject* parent = nullptr);

    int columnCount() const override { return columnCount_; }
    void setColumnCount(int count) override;
    bool bottomCollapsed() const override { return bottomCollapsed_; }
    void setBottomCollapsed(bool collapsed) override;
    double bottomHeightFraction() const override { return bottomHeightFraction_; }
    void setBottomHeightFraction(double fraction) override;
    double interfaceFontScale() const override { return interfaceFontScale_; }
    void setInterfaceFontScale(double scale);
    bool openingBookAutoSwitchTabBySide() const override { return autoSwitchBookTab_; }
    void setOpeningBookAutoSwitchTabBySide(bool on);
    bool isLayoutInteractionActive() const override { return layoutInteractionActive_; }
    void setLayoutInteractionActive(bool active) override;

    ColorScheme colorScheme() const override { return scheme_; }
    void setColorScheme(ColorScheme scheme);
    std::optional<RGBA> paletteColor(ColorRole role, ColorScheme scheme) const override;
    static RGBA defaultColor(ColorRole role, ColorScheme scheme);

    ChessColor sideToMove() const override { return sideToMove_; }
    int currentPly() const override { return currentPly_; }
    // Moves the stand-in game to a ply with the side to move there.
    void setPosition(int ply, ChessColor sideToMove);
    bool hasEngineVsEngineGame() const override { return false; }

    std::optional<ChessDatabase> selectedDatabase(const QString& paneId) const override;
    std::optional<ChessDatabase> workingDatabase() const override { return workingDatabase_; }
    std::optional<QString> activeDatabasePaneId() const override { return activeDatabasePaneId_; }
    void setWorkingDatabase(const std::optional<ChessDatabase>& database);
    void setSelectedDatabase(const std::optional<ChessDatabase>& database, const QString& paneId) override;
    void setActiveDatabasePane(const QString& paneId) override;

private:
    UserDefaults& defaults_;
    int columnCount_ = 3;
    bool bottomCollapsed_ = false;
    double bottomHeightFraction_ = 0.25;
    double interfaceFontScale_ = 1.0;
    bool autoSwitchBookTab_ = true;
    bool layoutInteractionActive_ = false;
    ColorScheme scheme_ = ColorScheme::light;
    ChessColor sideToMove_ = ChessColor::white;
    int currentPly_ = 0;
    std::map<QString, ChessDatabase> paneDatabases_;
    std::optional<ChessDatabase> workingDatabase_;
    std::optional<QString> activeDatabasePaneId_;
};

} // namespace velmora
