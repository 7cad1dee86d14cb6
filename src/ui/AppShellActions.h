#pragma once

#include "platform/ResourceBundleLocator.h"
#include "platform/ServiceStandIns.h"

#include "model/Color.h"

#include <QColor>

#include <functional>

namespace velmora {

class InstanceCoordinator;

// Opens the settings window at a section.
namespace SettingsNavigator {
// What brings the settings window up; the main window installs it.
std::function<void()>& showSettingsWindow();
void open(SettingsTab tab, AppStateAccess* appState);
} // namespace SettingsNavigator

// Brings the application forward: the active window, else the first visible main window, else
// the first top-level window; with no window it only activates the application.
void bringAppToFrontAndShowMainWindow();
// Forwards a running instance's activations to bringAppToFrontAndShowMainWindow().
void connectInstanceActivation(InstanceCoordinator& coordinator);

namespace GuideDocumentOpener {
// Opens a guide in the PDF pane; alerts when there is no application state or no PDF.
void openPDFGuide(const PDFGuide& guide, AppStateAccess* appState);
} // namespace GuideDocumentOpener

inline QColor toQColor(const Color& c) { return QColor(c.red, c.green, c.blue, c.alpha); }

} // namespace velmora
