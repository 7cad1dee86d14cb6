#pragma once

#include "platform/ServiceStandIns.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace velmora {

// The application's information dictionary and resource folder (what a bundle offers).
struct AppBundleInfo {
    QVariantMap info; // "CFBundleShortVersionString", "CFBundleVersion", "app_build_timestamp"
    QString resourceDirectory;

    // Filled from the build settings (version, build number, build time stamp).
    static const AppBundleInfo& main();
};

struct AppReleaseIdentity {
    std::optional<QString> marketingVersion;
    std::optional<QString> buildNumber;
    std::optional<QDateTime> buildDate;

    static AppReleaseIdentity fromBundle(const AppBundleInfo& bundle = AppBundleInfo::main());
    // "Version 2.1 (57)", "Version 2.1", "Build 57", "Development Build • Jan 5, 2026", "Development Build".
    QString displayString() const;

    friend bool operator==(const AppReleaseIdentity&, const AppReleaseIdentity&) = default;
};

namespace AppMetadata {

// Trimmed string value; none for non-strings, blanks and unfilled "$(...)" build variables.
std::optional<QString> sanitizedInfoString(const QString& key, const AppBundleInfo& bundle = AppBundleInfo::main());
// "app_build_timestamp" as seconds since 1970 (number, or decimal text).
std::optional<QDateTime> buildDate(const AppBundleInfo& bundle = AppBundleInfo::main());
// An image shipped with the application: the file at the top level of the resources, or, when
// there is none or it does not load, the one in "Resources/Icons".
std::optional<QImage> bundledImage(const QString& name, const QString& extension,
                                   const AppBundleInfo& bundle = AppBundleInfo::main());
// The path of the first such file that exists (top level, then "Resources/Icons"), loadable or not.
std::optional<QString> bundledImagePath(const QString& name, const QString& extension,
                                        const AppBundleInfo& bundle = AppBundleInfo::main());
// The product's updates site (a build setting; empty when the build sets none).
QUrl updatesURL();

QStringList orderedUnique(const QStringList& items);
QString engineSummary(const EngineRegistryView& registry);
QString engineSummary();
QString providerLabel(AIProvider provider);
// Without AI settings (no application state): "No AI model configured".
QString aiModelSummary(const std::optional<AISettingsView>& settings);
QString aiModelSummary(AppStateAccess* appState);

// The About panel's credit lines, joined with line feeds.
QString aboutCredits(AppStateAccess* appState, bool isChecking);

} // namespace AppMetadata

} // namespace velmora
