#pragma once
// Panes shown in windows of their own: the detached-pane records (kept in the user defaults), the
// live window of each, where a new window goes, and closing them all when the application quits.
// Main thread only. It opens no window itself: callers open one for a record's id and hand it back
// through configureDetachedWindow().

#include "panes/PaneModel.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QSet>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace velmora {

class PaneManager;
class UserDefaults;

// A live detached window as the window manager sees it. Frames are in screen coordinates with the
// origin at the top left.
class DetachedWindow : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual RectCodable frame() const = 0;
    virtual void setFrame(const RectCodable& frame) = 0;
    // Activates the application, makes the window key and brings it to the front.
    virtual void bringToFront() = 0;
    virtual void closeWindow() = 0;

signals:
    void moved();
    void resized();
};

// The main window's frame and the visible area of its screen (or of the main screen), when known,
// and the visible areas of all screens.
struct PlacementScreens {
    std::optional<RectCodable> mainWindowFrame;
    std::optional<RectCodable> visibleFrame;
    std::vector<RectCodable> allVisibleFrames;
};

// Where a new detached window goes: right of the main window's left edge and below the top of the
// visible area, moved by a cascade offset, and kept 24 points inside the visible area where it fits.
RectCodable calculateInitialDetachedFrame(const QString& kind, const PlacementScreens& screens,
                                          std::size_t recordCount);
RectCodable calculateInitialDetachedFrame(QSizeF size, const PlacementScreens& screens, std::size_t recordCount);

// Whether a stored frame can still be reached: at least 48 x 24 points of it on one of the screens.
// Without any screen known every frame counts as reachable.
bool isFrameOnAnyScreen(const RectCodable& frame, const std::vector<RectCodable>& screens);

class WindowManager : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kDefaultsKey = "Velmora.WindowManager.DetachedPanes";

    // Reads the stored records from the given defaults.
    explicit WindowManager(UserDefaults& defaults, QObject* parent = nullptr);
    ~WindowManager() override;

    // The application's instance (over UserDefaults::standard()), created on first use.
    static WindowManager& shared();
    // Replaces the application's instance (start-up, tests); nullptr returns to the default one.
    static void setShared(WindowManager* manager);

    const std::vector<DetachedPaneState>& detachedPanes() const { return detachedPanes_; }
    const std::set<Uuid>& currentSessionDetachedIds() const { return currentSessionDetachedIds_; }

    // Hides the pane in the layout and returns its new record; none for a missing pane or the board.
    std::optional<DetachedPaneState> detachPane(const QString& paneId, PaneManager& paneManager);
    void reattachPane(const Uuid& detachedId, PaneManager& paneManager);
    void registerWindow(DetachedWindow* window, const Uuid& detachedId);
    void configureDetachedWindow(DetachedWindow* window, const Uuid& detachedId);
    void unregisterWindow(const Uuid& detachedId);
    DetachedWindow* window(const Uuid& detachedId) const;
    bool isDetached(const QString& paneId) const;
    bool focusDetachedPane(const QString& paneId);
    void closeDetachedWindowsForTermination();
    std::vector<DetachedPaneState> layoutSnapshot() const;
    std::vector<DetachedPaneState> restoreDetachedPanes(const std::vector<DetachedPaneState>& states,
                                                        PaneManager& paneManager);
    void save();
    void updateWindowFrame(const RectCodable& frame, const Uuid& detachedId);

    // Where the main window and the screens are; without a provider there is neither.
    void setScreenProvider(std::function<PlacementScreens()> provider) { screens_ = std::move(provider); }

    // At most one record per pane and none for the board, first record of a pane kept.
    static std::vector<DetachedPaneState> uniqueDetachedPanes(const std::vector<DetachedPaneState>& records);

signals:
    void detachedPanesChanged();

private:
    void loadDetachedPanes();
    RectCodable calculateInitialFrame(const PaneState& pane) const;
    void removeDetachedRecords(const QString& paneId);
    void removeWindowObservers(const Uuid& detachedId);
    void removeAllWindowObservers();
    void setDetachedPanes(std::vector<DetachedPaneState> records);

    UserDefaults& defaults_;
    std::vector<DetachedPaneState> detachedPanes_;
    std::map<Uuid, QPointer<DetachedWindow>> windowInstances_;
    std::map<Uuid, std::vector<QMetaObject::Connection>> windowObservers_;
    std::set<Uuid> currentSessionDetachedIds_;
    std::function<PlacementScreens()> screens_;
};

} // namespace velmora
