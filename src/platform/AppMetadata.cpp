#include "platform/AppMetadata.h"

#include <QFileInfo>
#include <QLocale>
#include <QSet>

#ifndef VELMORA_VERSION
#define VELMORA_VERSION ""
#endif
#ifndef VELMORA_BUILD_NUMBER
#define VELMORA_BUILD_NUMBER ""
#endif
#ifndef VELMORA_BUILD_TIMESTAMP
#define VELMORA_BUILD_TIMESTAMP ""
#endif
#ifndef VELMORA_UPDATES_URL
#define VELMORA_UPDATES_URL ""
#endif
#ifndef VELMORA_RESOURCE_DIR
#define VELMORA_RESOURCE_DIR ""
#endif

namespace velmora {

const AppBundleInfo& AppBundleInfo::main() {
    static const AppBundleInfo info = [] {
        AppBundleInfo b;
        b.info.insert(QStringLiteral("CFBundleShortVersionString"), QStringLiteral(VELMORA_VERSION));
        b.info.insert(QStringLiteral("CFBundleVersion"), QStringLiteral(VELMORA_BUILD_NUMBER));
        b.info.insert(QStringLiteral("app_build_timestamp"), QStringLiteral(VELMORA_BUILD_TIMESTAMP));
        b.resourceDirectory = QStringLiteral(VELMORA_RESOURCE_DIR);
        return b;
    }();
    return info;
}

AppReleaseIdentity AppReleaseIdentity::fromBundle(const AppBundleInfo& bundle) {
    return {AppMetadata::sanitizedInfoString(QStringLiteral("CFBundleShortVersionString"), bundle),
            AppMetadata::sanitizedInfoString(QStringLiteral("CFBundleVersion"), bundle), AppMetadata::buildDate(bundle)};
}

QString AppReleaseIdentity::displayString() const {
    if (marketingVersion) {
        if (buildNumber && *buildNumber != *marketingVersion)
            return QStringLiteral("Version %1 (%2)").arg(*marketingVersion, *buildNumber);
        return QStringLiteral("Version ") + *marketingVersion;
    }
    if (buildNumber) return QStringLiteral("Build ") + *buildNumber;
    if (buildDate)
        return QStringLiteral("Development Build \u2022 ") +
               QLocale().toString(buildDate->toLocalTime().date(), QStringLiteral("MMM d, yyyy"));
    return QStringLiteral("Development Build");
}

namespace AppMetadata {

std::optional<QString> sanitizedInfoString(const QString& key, const AppBundleInfo& bundle) {
    const QVariant v = bundle.info.value(key);
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    const QString trimmed = v.toString().trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    if (trimmed.startsWith(QLatin1String("$(")) && trimmed.endsWith(QLatin1Char(')'))) return std::nullopt;
    return trimmed;
}

std::optional<QDateTime> buildDate(const AppBundleInfo& bundle) {
    const QVariant v = bundle.info.value(QStringLiteral("app_build_timestamp"));
    double seconds = 0;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong: seconds = v.toDouble(); break;
    case QMetaType::QString: {
        bool ok = false;
        seconds = v.toString().trimmed().toDouble(&ok);
        if (!ok) return std::nullopt;
        break;
    }
    default: return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000.0)), Qt::UTC);
}

namespace {
// The image files of that name that exist, in the order they are tried.
QStringList bundledImageFiles(const QString& name, const QString& extension, const AppBundleInfo& bundle) {
    QStringList found;
    if (bundle.resourceDirectory.isEmpty()) return found;
    const QString file = extension.isEmpty() ? name : name + QLatin1Char('.') + extension;
    for (const QString& folder : {bundle.resourceDirectory, bundle.resourceDirectory + QStringLiteral("/Resources/Icons")}) {
        const QString path = folder + QLatin1Char('/') + file;
        if (QFileInfo(path).isFile()) found << path;
    }
    return found;
}
} // namespace

std::optional<QImage> bundledImage(const QString& name, const QString& extension, const AppBundleInfo& bundle) {
    for (const QString& path : bundledImageFiles(name, extension, bundle)) {
        QImage image;
        if (image.load(path)) return image;
    }
    return std::nullopt;
}

std::optional<QString> bundledImagePath(const QString& name, const QString& extension, const AppBundleInfo& bundle) {
    const QStringList files = bundledImageFiles(name, extension, bundle);
    if (files.isEmpty()) return std::nullopt;
    return files.constFirst();
}

QUrl updatesURL() { return QUrl(QStringLiteral(VELMORA_UPDATES_URL)); }

QStringList orderedUnique(const QStringList& items) {
    QStringList out;
    QSet<QString> seen;
    for (const QString& s : items)
        if (!seen.contains(s)) {
            seen.insert(s);
            out << s;
        }
    return out;
}

QString engineSummary(const EngineRegistryView& registry) {
    const auto n = registry.engines.size();
    if (registry.defaultEngineID) {
        for (const auto& e : registry.engines) {
            if (e.id != *registry.defaultEngineID) continue;
            const QString name = e.displayName.trimmed();
            if (name.isEmpty()) break;
            if (n < 2) return name;
            return QStringLiteral("%1 + %2 more installed").arg(name).arg(n - 1);
        }
    }
    if (n == 0) return QStringLiteral("No engine configured");
    for (const auto& e : registry.engines)
        if (!e.displayName.trimmed().isEmpty()) return e.displayName;
    return QStringLiteral("Engine configured");
}

QString engineSummary() { return engineSummary(EngineRegistryView::source()()); }

QString providerLabel(AIProvider provider) {
    switch (provider) {
    case AIProvider::openAI: return QStringLiteral("OpenAI");
    case AIProvider::openRouter: return QStringLiteral("OpenRouter");
    case AIProvider::openCodeZen: return QStringLiteral("OpenCode Zen");
    case AIProvider::anthropic: return QStringLiteral("Anthropic");
    case AIProvider::direct: return QStringLiteral("Direct (MLX)");
    case AIProvider::lmStudio: return QStringLiteral("LM Studio");
    case AIProvider::omlx: return QStringLiteral("oMLX");
    case AIProvider::ollama: return QStringLiteral("Ollama");
    }
    return {};
}

QString aiModelSummary(const std::optional<AISettingsView>& settings) {
    if (!settings) return QStringLiteral("No AI model configured");
    const QString label = providerLabel(settings->provider);
    QStringList names;
    auto addTrimmed = [&](const QString& s) {
        const QString t = s.trimmed();
        if (!t.isEmpty()) names << t;
    };
    switch (settings->provider) {
    case AIProvider::lmStudio:
    case AIProvider::omlx: addTrimmed(settings->model); break;
    case AIProvider::direct:
        if (settings->activeLocalModelName) names << settings->activeLocalModelName->trimmed();
        break;
    default:
        addTrimmed(settings->model);
        addTrimmed(settings->positionRecognitionModel);
        addTrimmed(settings->scoresheetRecognitionModel);
    }
    names = orderedUnique(names);
    if (!names.isEmpty()) return label + QStringLiteral(": ") + names.join(QStringLiteral(", "));
    return label + QStringLiteral(" model not configured");
}

QString aiModelSummary(AppStateAccess* appState) {
    if (!appState) return aiModelSummary(std::optional<AISettingsView>());
    // An application state without AI settings reads as the default settings.
    std::optional<AISettingsView> settings = appState->aiSettings ? appState->aiSettings() : std::nullopt;
    return aiModelSummary(settings ? settings : std::optional<AISettingsView>(AISettingsView{}));
}

QString aboutCredits(AppStateAccess* appState, bool isChecking) {
    auto& updates = AppUpdateChecking::shared();
    const AppReleaseIdentity installed = AppReleaseIdentity::fromBundle();
    QStringList lines;
    lines << QStringLiteral("Current build: ") + installed.displayString();
    lines << QStringLiteral("Latest release: ") +
                 (isChecking ? QStringLiteral("Checking\u2026") : updates.releaseSummary(updates.installedRelease()));
    const auto last = updates.lastCheckDate();
    lines << QStringLiteral("Last checked: ") +
                 (last ? QLocale().toString(last->toLocalTime().date(), QStringLiteral("MMM d, yyyy")) + QStringLiteral(", ") +
                             QLocale().toString(last->toLocalTime().time(), QLocale::ShortFormat)
                       : QStringLiteral("Never"));
    lines << QString();
    lines << QStringLiteral("Powered by:");
    lines << QStringLiteral("Engines: ") + engineSummary();
    lines << QStringLiteral("AI Models: ") + aiModelSummary(appState);
    return lines.join(QLatin1Char('\n'));
}

} // namespace AppMetadata
} // namespace velmora
