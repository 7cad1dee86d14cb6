#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

namespace AppIdentifiers {

// The application's identifier (keychain service, activation names, log subsystem).
inline constexpr const char* bundleIdentifier = "com.velmora.velmora";

// Posted by a second process to the running one, in this order; both are observed.
inline QStringList activationNotificationNames() {
    return {QStringLiteral("com.velmora.velmora.ActivateExistingInstance"),
            QStringLiteral("com.velmora.Velmora.ActivateExistingInstance")};
}

// Identifier under which earlier versions kept their pane layouts.
inline QStringList legacyPaneManagerAppIDs() { return {QStringLiteral("com.velmora.app")}; }

// Keychain services of earlier versions, searched after the current one.
inline QStringList legacyKeychainServices() { return {QStringLiteral("com.velmora.ai")}; }

} // namespace AppIdentifiers

} // namespace velmora
