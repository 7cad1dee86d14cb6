// Construction, the layout files, version-1 repair, migration and the factory layout.
#include "panes/PaneManager.h"

#include "panes/WindowManager.h"
#include "platform/AppIdentifiers.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/VelmoraDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>

namespace velmora {
namespace {

constexpr auto kSaveDebounce = std::chrono::milliseconds(300);
const QString kOpeningTreeTitle = QStringLiteral("Zuvezozira Diroriz");

#define SVC_INFO(text) VLOG_INFO(Log::Category::Service, (text))
#define SVC_ERROR(text) VLOG_ERROR(Log::Category::Service, (text))

PaneState makePane(const char* id, const QString& title, const char* kind, bool visible, DockSlot slot,
                   std::int64_t index, std::optional<double> width, std::optional<double> height) {
    return makePaneState(QString::fromLatin1(id), title, QString::fromLatin1(kind), visible, slot, index, width, height);
}

// Panes a version-1 file gets when it lacks them (hidden, right column).
struct RepairRow {
    const char* id;
    const char* title;
    std::int64_t index;
    double height;
};
constexpr RepairRow kVersion1Additions[] = {
    {"players", "Players", 4, 0.5},
    {"events", "Events", 17, 0.5},
    {"openingBook", "Opening Book", 3, 0.33},
    {"training", "Training", 3, 0.4},
    {"help", "Help", 11, 0.5},
    {"playEngine", "Play Engine", 14, 0.5},
    {"playLichess", "Play Lichess", 15, 0.5},
    {"browser", "Browser", 13, 0.5},
    {"browserSites", "Sites", 12, 0.5},
    {"positionRecognition", "Position Recognition", 16, 0.5},
    {"repertoireScanResults", "Vididureva Dizi Results", 18, 0.5},
    {"splitTreeStats", "Split Tree Stats", 20, 0.5},
    {"scoresheet", "Scoresheet", 19, 0.5},
};

// Panes a loaded layout gets when it lacks them (hidden).
struct MigrationRow {
    const char* id;
    const char* title;
    DockSlot slot;
    std::int64_t index;
    std::optional<double> width;
    double height;
};
const MigrationRow kMigrationAdditions[] = {
    {"openingBook", "Opening Book", DockSlot::right, 5, {}, 0.33},
    {"motifDetail", "Motif", DockSlot::right, 3, {}, 0.33},
    {"motifCatalog", "Motif Catalog", DockSlot::right, 4, {}, 0.5},
    {"openingBookWhite", "Opening Book \u2014 White", DockSlot::right, 3, {}, 0.33},
    {"openingBookBlack", "Opening Book \u2014 Black", DockSlot::right, 3, {}, 0.33},
    {"openingTree", "Zuvezozira Diroriz", DockSlot::right, 4, {}, 0.33},
    {"training", "Training", DockSlot::right, 5, {}, 0.4},
    {"features", "Features", DockSlot::right, 2, {}, 0.33},
    {"help", "Help", DockSlot::right, 11, {}, 0.5},
    {"browser", "Browser", DockSlot::right, 13, {}, 0.5},
    {"browserSites", "Sites", DockSlot::right, 12, {}, 0.5},
    {"repertoireScanResults", "Vididureva Dizi Results", DockSlot::right, 18, {}, 0.5},
    {"splitTreeStats", "Split Tree Stats", DockSlot::right, 20, {}, 0.5},
    {"videoMoments", "Video Moments", DockSlot::bottom, 3, 0.34, 0.25},
    {"scoresheet", "Scoresheet", DockSlot::right, 19, {}, 0.5},
};

bool hasPane(const std::vector<PaneState>& panes, const QString& id) {
    return std::any_of(panes.begin(), panes.end(), [&](const PaneState& p) { return p.id == id; });
}

QString readError(const QFile& file) { return file.errorString(); }

} // namespace

// ---- publishing ---------------------------------------------------------------------------------

PaneManager::Batch::Batch(PaneManager& m) : m_(m) {
    if (m_.batchDepth_++ == 0) {
        m_.panesBefore_ = m_.panes_;
        m_.tabGroupsBefore_ = m_.tabGroups_;
    }
}

PaneManager::Batch::~Batch() {
    if (--m_.batchDepth_ != 0) return;
    const bool panesChanged = m_.panes_ != m_.panesBefore_;
    const bool groupsChanged = m_.tabGroups_ != m_.tabGroupsBefore_;
    m_.panesBefore_.clear();
    m_.tabGroupsBefore_.clear();
    if (panesChanged) emit m_.panesChanged();
    if (groupsChanged) emit m_.tabGroupsChanged();
}

void PaneManager::setActivePaneId(const std::optional<QString>& id) {
    if (activePaneId_ == id) return;
    activePaneId_ = id;
    emit activePaneIdChanged();
}

void PaneManager::setSavedLayouts(std::vector<SavedLayout> layouts) {
    savedLayouts_ = std::move(layouts);
    emit savedLayoutsChanged();
}

void PaneManager::setWasLoadedFromSavedLayout(bool value) {
    if (wasLoadedFromSavedLayout_ == value) return;
    wasLoadedFromSavedLayout_ = value;
    emit wasLoadedFromSavedLayoutChanged();
}

void PaneManager::setLoadedLayoutDetachedPanes(std::optional<std::vector<DetachedPaneState>> value) {
    loadedLayoutDetachedPanes_ = std::move(value);
    emit loadedLayoutDetachedPanesChanged();
}

// ---- construction -------------------------------------------------------------------------------

PaneManager::PaneManager(const QString& appId, Options options, QObject* parent)
    : QObject(parent), defaults_(options.defaults), windowManager_(options.windowManager) {
    QString base = options.baseFolder;
    if (base.isEmpty()) base = AppFolders::applicationSupportDirectory();
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
    QDir().mkpath(base);
    const QString appFolder = QDir(base).filePath(appId);
    QDir().mkpath(appFolder); // a failure shows later, when a write fails and logs

    if (appId == QLatin1String(AppIdentifiers::bundleIdentifier)) {
        const QStringList legacy = AppIdentifiers::legacyPaneManagerAppIDs();
        if (!legacy.isEmpty()) {
            const QString oldFolder = QDir(base).filePath(legacy.first());
            if (QDir(oldFolder).absolutePath() != QDir(appFolder).absolutePath()) {
                copyIfNeeded(QStringLiteral("layout"), QDir(oldFolder).filePath(QStringLiteral("layout.json")),
                             QDir(appFolder).filePath(QStringLiteral("layout.json")));
                copyIfNeeded(QStringLiteral("saved layouts"),
                             QDir(oldFolder).filePath(QStringLiteral("saved_layouts.json")),
                             QDir(appFolder).filePath(QStringLiteral("saved_layouts.json")));
            }
        }
    }
    fileURL_ = QDir(appFolder).filePath(QStringLiteral("layout.json"));
    savedLayoutsFileURL_ = QDir(appFolder).filePath(QStringLiteral("saved_layouts.json"));

    load();
    loadSavedLayouts();

    // Both lists are saved 0.3 s after their last change, and once 0.3 s from now.
    connect(this, &PaneManager::panesChanged, this, &PaneManager::schedulePanesSave);
    connect(this, &PaneManager::tabGroupsChanged, this, &PaneManager::scheduleTabGroupsSave);
    subscribed_ = true;
    schedulePanesSave();
    scheduleTabGroupsSave();
}

PaneManager::~PaneManager() {
    if (panesSaveTimer_) Clock::instance().cancel(panesSaveTimer_);
    if (tabGroupsSaveTimer_) Clock::instance().cancel(tabGroupsSaveTimer_);
}

void PaneManager::schedulePanesSave() {
    if (panesSaveTimer_) Clock::instance().cancel(panesSaveTimer_);
    panesSaveTimer_ = Clock::instance().singleShot(kSaveDebounce, this, [this] {
        panesSaveTimer_ = 0;
        save();
    });
}

void PaneManager::scheduleTabGroupsSave() {
    if (tabGroupsSaveTimer_) Clock::instance().cancel(tabGroupsSaveTimer_);
    tabGroupsSaveTimer_ = Clock::instance().singleShot(kSaveDebounce, this, [this] {
        tabGroupsSaveTimer_ = 0;
        save();
    });
}

WindowManager& PaneManager::windowManager() const {
    return windowManager_ ? *windowManager_ : WindowManager::shared();
}

void PaneManager::copyIfNeeded(const QString& displayName, const QString& source, const QString& destination) {
    if (QFileInfo::exists(destination)) return;
    if (!QFileInfo::exists(source)) return;
    QFile file(source);
    if (file.copy(destination)) {
        SVC_INFO(QStringLiteral("Migrated pane %1 from %2 to %3").arg(displayName, source, destination));
    } else {
        SVC_ERROR(QStringLiteral("Failed to migrate pane %1: %2").arg(displayName, file.errorString()));
    }
}

// ---- loading --------------------------------------------------------------------------------------

void PaneManager::load() {
    Batch batch(*this);
    if (!QFileInfo::exists(fileURL_)) {
        SVC_INFO(QStringLiteral("No existing pane layout found at %1, using defaults").arg(fileURL_));
        panes_ = defaultLayout();
        tabGroups_.clear();
        return;
    }
    QString error;
    QFile file(fileURL_);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError) {
            try {
                LayoutData data = decodeLayoutData(bytes);
                for (const TabGroup& group : data.tabGroups) {
                    for (const QString& member : group.paneIds) {
                        auto it = std::find_if(data.panes.begin(), data.panes.end(),
                                               [&](const PaneState& p) { return p.id == member; });
                        if (it == data.panes.end()) continue;
                        it->dockSlot = group.dockSlot;
                        it->dockIndex = group.dockIndex;
                        it->tabGroupId = group.id;
                    }
                }
                panes_ = std::move(data.panes);
                tabGroups_ = std::move(data.tabGroups);
                migrateExistingLayout();
                cohereAllTabGroups();
                SVC_INFO(QStringLiteral("Pane layout loaded (v2 format)"));
                return;
            } catch (const LayoutDecodeError&) {
            }
            try {
                std::vector<PaneState> panes = decodeLayoutV1(bytes);
                SVC_INFO(QStringLiteral("Pane layout loaded (v1 format), migrating..."));
                bool changed = false;
                repairVersion1(panes, changed);
                panes_ = std::move(panes);
                tabGroups_.clear();
                const bool normalized = normalizeAllSlots();
                if (normalized || changed) save();
                return;
            } catch (const LayoutDecodeError& e) {
                error = QString::fromUtf8(e.what());
            }
        } else {
            error = readError(file);
        }
    } else {
        error = readError(file);
    }
    SVC_ERROR(QStringLiteral("Pane layout load error: %1").arg(error));
    layoutFileUnreadable_ = true;
    panes_ = defaultLayout();
    tabGroups_.clear();
}

void PaneManager::repairVersion1(std::vector<PaneState>& panes, bool& changed) {
    auto is = [](const PaneState& p, const char* what) { return p.id == QLatin1String(what) || p.kind == QLatin1String(what); };
    for (PaneState& p : panes) {
        if (is(p, "pgn") && p.title == QLatin1String("Game (PGN)")) {
            p.title = QStringLiteral("Game");
            changed = true;
        }
        if (is(p, "pdfChessbook") && p.title.contains(QLatin1String("Chess")) && p.title.contains(QLatin1String("Book"))) {
            p.title = QStringLiteral("Pdf");
            changed = true;
        }
        if (is(p, "openingTree") && p.title != kOpeningTreeTitle) {
            p.title = kOpeningTreeTitle;
            changed = true;
        }
    }
    for (const RepairRow& row : kVersion1Additions) {
        if (hasPane(panes, QString::fromLatin1(row.id))) continue;
        panes.push_back(makePane(row.id, QString::fromUtf8(row.title), row.id, false, DockSlot::right, row.index,
                                 std::nullopt, row.height));
        changed = true;
    }
}

void PaneManager::migrateExistingLayout() {
    Batch batch(*this);
    bool changed = false;
    int row = 0;
    for (const MigrationRow& m : kMigrationAdditions) {
        ++row;
        const QString id = QString::fromLatin1(m.id);
        if (!hasPane(panes_, id)) {
            panes_.push_back(makePane(m.id, QString::fromUtf8(m.title), m.id, false, m.slot, m.index, m.width, m.height));
            SVC_INFO(QStringLiteral("[PANE MIGRATION] Added missing %1 pane").arg(id));
            changed = true;
        }
        if (row == 6) {
            auto it = std::find_if(panes_.begin(), panes_.end(), [](const PaneState& p) {
                return p.id == QLatin1String("openingTree") || p.kind == QLatin1String("openingTree");
            });
            if (it != panes_.end() && it->title != kOpeningTreeTitle) {
                it->title = kOpeningTreeTitle;
                SVC_INFO(QStringLiteral("[PANE MIGRATION] Updated openingTree pane title -> Zuvezozira Diroriz"));
                changed = true;
            }
        }
        if (row == 8) {
            if (PaneState* features = findPane(QStringLiteral("features"))) {
                if (features->kind.trimmed().toLower() != QLatin1String("features")) {
                    features->kind = QStringLiteral("features");
                    SVC_INFO(QStringLiteral("[PANE MIGRATION] Normalized features pane kind \u2192 'features'"));
                    changed = true;
                }
            }
        }
    }
    for (const TabGroup& group : tabGroups_) {
        for (const QString& member : group.paneIds) {
            PaneState* p = findPane(member);
            if (p && p->tabGroupId != group.id) {
                p->tabGroupId = group.id;
                changed = true;
            }
        }
    }
    const bool cohered = cohereAllTabGroups();
    if (normalizeAllSlots()) {
        SVC_INFO(QStringLiteral("[PANE MIGRATION] Normalized slot item ordering"));
        changed = true;
    } else {
        changed = changed || cohered;
    }
    if (compactEmptyTopColumns()) {
        SVC_INFO(QStringLiteral("[PANE MIGRATION] Compacted empty top columns"));
        save();
    } else if (changed) {
        save();
    }
}

bool PaneManager::cohereAllTabGroups() {
    const std::vector<TabGroup> groups = tabGroups_;
    bool any = false;
    for (const TabGroup& g : groups)
        if (cohereTabGroup(g.id)) any = true;
    return any;
}

bool PaneManager::normalizeAllSlots() {
    bool any = false;
    for (DockSlot slot : kAllDockSlots) {
        const std::vector<PaneState> panesBefore = panes_;
        const std::vector<TabGroup> groupsBefore = tabGroups_;
        applyNormalized(slotItems(slot), slot);
        if (panes_ != panesBefore || tabGroups_ != groupsBefore) any = true;
    }
    return any;
}

// ---- saving ---------------------------------------------------------------------------------------

bool PaneManager::setUnreadableFileAside(bool& flag, const QString& path) {
    if (!flag) return true;
    if (!QFileInfo::exists(path)) {
        flag = false;
        return true;
    }
    const QString stamp = Clock::instance().now().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QStringLiteral(".unreadable-") + stamp;
    for (int i = 1; QFileInfo::exists(aside); ++i)
        aside = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(i);
    QFile file(path);
    if (!file.rename(aside)) {
        SVC_ERROR(QStringLiteral("Could not set the unreadable file %1 aside (%2); it is not overwritten")
                      .arg(path, file.errorString()));
        return false;
    }
    SVC_ERROR(QStringLiteral("The unreadable file %1 was set aside as %2").arg(path, aside));
    flag = false;
    return true;
}

void PaneManager::save() {
    QByteArray data;
    try {
        data = encodeLayoutData(LayoutData{panes_, tabGroups_});
    } catch (const LayoutEncodeError& e) {
        SVC_ERROR(QStringLiteral("Pane layout save error: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    if (!setUnreadableFileAside(layoutFileUnreadable_, fileURL_)) {
        SVC_ERROR(QStringLiteral("Pane layout save error: the unreadable layout file was kept"));
        return;
    }
    QString error;
    if (!writeFileAtomically(fileURL_, data, &error)) {
        SVC_ERROR(QStringLiteral("Pane layout save error: %1").arg(error));
        return;
    }
    SVC_INFO(QStringLiteral("Pane layout saved successfully to %1").arg(fileURL_));
}

// ---- named layouts at start-up --------------------------------------------------------------------

void PaneManager::loadSavedLayouts() {
    if (!QFileInfo::exists(savedLayoutsFileURL_)) {
        SVC_INFO(QStringLiteral("No saved layouts found at %1").arg(savedLayoutsFileURL_));
        setSavedLayouts({createDefaultSavedLayout()});
        saveSavedLayouts();
        loadLayoutByName(QStringLiteral("Default"));
        return;
    }
    std::vector<SavedLayout> layouts;
    QString error;
    bool ok = false;
    QFile file(savedLayoutsFileURL_);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError) {
            try {
                layouts = decodeSavedLayouts(bytes);
                ok = true;
            } catch (const LayoutDecodeError& e) {
                error = QString::fromUtf8(e.what());
            }
        } else {
            error = file.errorString();
        }
    } else {
        error = file.errorString();
    }
    if (!ok) {
        SVC_ERROR(QStringLiteral("Failed to load saved layouts: %1").arg(error));
        savedLayoutsFileUnreadable_ = true;
        setSavedLayouts({createDefaultSavedLayout()});
        loadLayoutByName(QStringLiteral("Default"));
        return;
    }
    setSavedLayouts(std::move(layouts));
    SVC_INFO(QStringLiteral("Loaded %1 saved layouts").arg(savedLayouts_.size()));
    UserDefaults& defaults = defaults_ ? *defaults_ : UserDefaults::standard();
    if (auto name = defaults.optString(QStringLiteral("paneManager_autoLoadLayoutName"))) {
        const bool exists = std::any_of(savedLayouts_.begin(), savedLayouts_.end(),
                                        [&](const SavedLayout& s) { return s.name == *name; });
        if (exists) {
            SVC_INFO(QStringLiteral("Auto-loading layout: %1").arg(*name));
            loadLayoutByName(*name);
            return;
        }
    }
    const bool hasDefault = std::any_of(savedLayouts_.begin(), savedLayouts_.end(),
                                        [](const SavedLayout& s) { return s.name == QLatin1String("Default"); });
    if (!wasLoadedFromSavedLayout_ && hasDefault) loadLayoutByName(QStringLiteral("Default"));
}

// ---- titles and factory layout --------------------------------------------------------------------

QString PaneManager::canonicalPaneTitle(const PaneState& pane) {
    if (pane.id == QLatin1String("openingTree") || pane.kind == QLatin1String("openingTree")) return kOpeningTreeTitle;
    if (pane.id == QLatin1String("splitTreeStats") || pane.kind == QLatin1String("splitTreeStats"))
        return QStringLiteral("Split Tree Stats");
    return pane.title;
}

std::vector<PaneState> PaneManager::defaultLayout() {
    using S = DockSlot;
    const auto none = std::nullopt;
    return {
        makePane("board", "Board", "board", true, S::left, 0, 0.5, 1.0),
        makePane("pgn", "Game", "pgn", true, S::center, 0, 1.0, 0.5),
        makePane("openingTree", kOpeningTreeTitle, "openingTree", true, S::center, 1, 1.0, 0.5),
        makePane("analysis", "Analysis", "analysis", true, S::bottom, 0, 0.4, 0.3),
        makePane("db", "Database", "database", true, S::bottom, 1, 0.6, 0.3),
        makePane("dbList", "Database List", "dbList", false, S::bottom, 2, 0.25, 0.3),
        makePane("features", "Features", "features", false, S::right, 2, none, 0.33),
        makePane("motifDetail", "Motif", "motifDetail", false, S::right, 3, none, 0.33),
        makePane("motifCatalog", "Motif Catalog", "motifCatalog", false, S::right, 4, none, 0.5),
        makePane("chat", "Chat AI", "chat", false, S::right, 4, none, 0.33),
        makePane("openingBook", "Opening Book", "openingBook", false, S::right, 5, none, 0.33),
        makePane("openingBookWhite", QStringLiteral("Opening Book \u2014 White"), "openingBookWhite", false, S::right, 6,
                 none, 0.33),
        makePane("openingBookBlack", QStringLiteral("Opening Book \u2014 Black"), "openingBookBlack", false, S::right, 6,
                 none, 0.33),
        makePane("training", "Training", "training", false, S::right, 8, none, 0.4),
        makePane("pdfChessbook", "Pdf", "pdfChessbook", false, S::right, 99, none, 0.33),
        makePane("dbFav", "Recents", "dbFavorites", false, S::right, 9, none, 0.34),
        makePane("videoMoments", "Video Moments", "videoMoments", false, S::bottom, 3, 0.34, 0.25),
        makePane("players", "Players", "players", false, S::right, 10, none, 0.5),
        makePane("events", "Events", "events", false, S::right, 11, none, 0.5),
        makePane("help", "Help", "help", false, S::right, 12, none, 0.5),
        makePane("browserSites", "Sites", "browserSites", false, S::right, 13, none, 0.5),
        makePane("browser", "Browser", "browser", false, S::right, 14, none, 0.5),
        makePane("playEngine", "Play Engine", "playEngine", false, S::right, 15, none, 0.5),
        makePane("playLichess", "Play Lichess", "playLichess", false, S::right, 16, none, 0.5),
        makePane("positionRecognition", "Position Recognition", "positionRecognition", false, S::right, 17, none, 0.5),
        makePane("repertoireScanResults", "Vididureva Dizi Results", "repertoireScanResults", false, S::right, 18, none,
                 0.5),
        makePane("splitTreeStats", "Split Tree Stats", "splitTreeStats", false, S::right, 20, none, 0.5),
        makePane("scoresheet", "Scoresheet", "scoresheet", false, S::right, 19, none, 0.5),
    };
}

std::vector<PaneState> PaneManager::boardOnlyLayout() {
    return {makePane("board", "Board", "board", true, DockSlot::left, 0, 1.0, 1.0)};
}

// ---- lookups --------------------------------------------------------------------------------------

PaneState* PaneManager::findPane(const QString& id) {
    for (PaneState& p : panes_)
        if (p.id == id) return &p;
    return nullptr;
}

const PaneState* PaneManager::findPane(const QString& id) const {
    for (const PaneState& p : panes_)
        if (p.id == id) return &p;
    return nullptr;
}

TabGroup* PaneManager::findGroup(const QString& id) {
    for (TabGroup& g : tabGroups_)
        if (g.id == id) return &g;
    return nullptr;
}

const TabGroup* PaneManager::findGroup(const QString& id) const {
    for (const TabGroup& g : tabGroups_)
        if (g.id == id) return &g;
    return nullptr;
}

} // namespace velmora
