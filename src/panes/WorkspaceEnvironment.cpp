#include "panes/WorkspaceEnvironment.h"

#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QVariant>

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {

const QString kColumnCount = QStringLiteral("ui_columnCount");
const QString kBottomCollapsed = QStringLiteral("ui_bottomCollapsed");
const QString kBottomHeight = QStringLiteral("ui_bottomHeightFrac");
const QString kFontScale = QStringLiteral("ui_interfaceFontScale");
const QString kAutoSwitch = QStringLiteral("book_autoSwitchTabBySide");

WorkspaceEnvironment::RGBA hex(unsigned rgb) {
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, 1.0};
}

} // namespace

DefaultWorkspaceEnvironment::DefaultWorkspaceEnvironment(UserDefaults& defaults, QObject* parent)
    : WorkspaceEnvironment(parent), defaults_(defaults) {
    if (auto n = defaults_.optInteger(kColumnCount); n && *n >= 1 && *n <= 4) columnCount_ = static_cast<int>(*n);
    if (auto b = defaults_.optBool(kBottomCollapsed)) bottomCollapsed_ = *b;
    if (auto f = defaults_.optDouble(kBottomHeight); f && std::isfinite(*f)) bottomHeightFraction_ = std::clamp(*f, 0.0, 0.6);
    if (auto s = defaults_.optDouble(kFontScale); s && *s > 0) interfaceFontScale_ = std::clamp(*s, 0.6, 2.5);
    if (auto a = defaults_.optBool(kAutoSwitch)) autoSwitchBookTab_ = *a;
}

void DefaultWorkspaceEnvironment::setColumnCount(int count) {
    const int clamped = std::clamp(count, 1, 4);
    if (clamped == columnCount_) return;
    columnCount_ = clamped;
    defaults_.setInteger(kColumnCount, clamped);
    VLOG_DEBUG(Log::Category::App, QStringLiteral("AppState.columnCount=%1").arg(clamped));
    emit columnCountChanged();
}

void DefaultWorkspaceEnvironment::setBottomCollapsed(bool collapsed) {
    if (collapsed == bottomCollapsed_) return;
    bottomCollapsed_ = collapsed;
    defaults_.setBool(kBottomCollapsed, collapsed);
    emit bottomCollapsedChanged();
}

void DefaultWorkspaceEnvironment::setBottomHeightFraction(double fraction) {
    const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 0.6) : bottomHeightFraction_;
    if (clamped == bottomHeightFraction_) return;
    bottomHeightFraction_ = clamped;
    defaults_.setDouble(kBottomHeight, clamped);
    emit bottomHeightFractionChanged();
}

void DefaultWorkspaceEnvironment::setInterfaceFontScale(double scale) {
    if (!(scale > 0)) return;
    const double clamped = std::clamp(scale, 0.6, 2.5);
    if (clamped == interfaceFontScale_) return;
    interfaceFontScale_ = clamped;
    defaults_.setDouble(kFontScale, clamped);
    emit interfaceFontScaleChanged();
}

void DefaultWorkspaceEnvironment::setOpeningBookAutoSwitchTabBySide(bool on) {
    if (on == autoSwitchBookTab_) return;
    autoSwitchBookTab_ = on;
    defaults_.setBool(kAutoSwitch, on);
}

void DefaultWorkspaceEnvironment::setLayoutInteractionActive(bool active) {
    if (active == layoutInteractionActive_) return;
    layoutInteractionActive_ = active;
    emit layoutInteractionActiveChanged();
}

void DefaultWorkspaceEnvironment::setColorScheme(ColorScheme scheme) {
    if (scheme == scheme_) return;
    scheme_ = scheme;
    emit paletteChanged();
}

WorkspaceEnvironment::RGBA DefaultWorkspaceEnvironment::defaultColor(ColorRole role, ColorScheme scheme) {
    const bool dark = scheme == ColorScheme::dark;
    switch (role) {
    case ColorRole::background: return dark ? hex(0x1c1d20) : hex(0xe6e7ea);
    case ColorRole::panelBackground: return dark ? hex(0x26282c) : hex(0xf7f7f8);
    case ColorRole::selectionBackground: return dark ? hex(0x34465e) : hex(0xd5e3f6);
    case ColorRole::textPrimary: return dark ? hex(0xe8e8ea) : hex(0x1d1d1f);
    case ColorRole::textSecondary: return dark ? hex(0x9a9ca3) : hex(0x6e6e73);
    case ColorRole::iconSecondary: return dark ? hex(0x8e9098) : hex(0x86868b);
    }
    return {0, 0, 0, 1};
}

std::optional<WorkspaceEnvironment::RGBA> DefaultWorkspaceEnvironment::paletteColor(ColorRole role,
                                                                                   ColorScheme scheme) const {
    return defaultColor(role, scheme);
}

void DefaultWorkspaceEnvironment::setPosition(int ply, ChessColor sideToMove) {
    sideToMove_ = sideToMove;
    if (ply == currentPly_) return;
    currentPly_ = ply;
    emit currentPlyChanged();
}

std::optional<ChessDatabase> DefaultWorkspaceEnvironment::selectedDatabase(const QString& paneId) const {
    auto it = paneDatabases_.find(paneId);
    if (it == paneDatabases_.end()) return std::nullopt;
    return it->second;
}

void DefaultWorkspaceEnvironment::setWorkingDatabase(const std::optional<ChessDatabase>& database) {
    workingDatabase_ = database;
    emit databaseSelectionChanged();
}

void DefaultWorkspaceEnvironment::setSelectedDatabase(const std::optional<ChessDatabase>& database, const QString& paneId) {
    if (database) paneDatabases_[paneId] = *database;
    else paneDatabases_.erase(paneId);
    if (activeDatabasePaneId_ == paneId) workingDatabase_ = database;
    emit databaseSelectionChanged();
    QVariantMap info{{QStringLiteral("paneId"), paneId}};
    info.insert(QStringLiteral("database"), database ? QVariant::fromValue(*database) : QVariant());
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::chessDatabaseChanged), {}, info);
}

void DefaultWorkspaceEnvironment::setActiveDatabasePane(const QString& paneId) {
    activeDatabasePaneId_ = paneId;
    if (auto db = selectedDatabase(paneId)) workingDatabase_ = *db;
    emit databaseSelectionChanged();
}

} // namespace velmora
