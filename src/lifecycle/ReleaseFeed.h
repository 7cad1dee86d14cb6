#pragma once
// The release feed ("app-update.json" on the product's site): its records with lenient field
// readers, the release it offers, comparing a release with the installed build, and the cached
// outcome of the last check with its one-line summary.

#include "platform/AppMetadata.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace velmora {

// The feed document was rejected as a whole.
class AppUpdateFeedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class ReleaseOrder { older, same, newer }; // the release compared with the installed build

struct AppUpdateRelease {
    QString version;
    std::optional<QString> build;
    std::optional<QDateTime> publishedAt;
    std::optional<QUrl> pageURL;
    std::optional<QUrl> notesURL;
    std::optional<QString> summary;

    // "2.1#812", or "2.1" without a build.
    QString token() const;
    // "Version 2.1 (812)"; the build only when present and different from the version text.
    QString displayString() const;
    // None when the two cannot be compared.
    std::optional<ReleaseOrder> comparison(const AppReleaseIdentity& installed) const;

    static std::optional<QString> normalizedOptionalString(const std::optional<QString>& text);

    friend bool operator==(const AppUpdateRelease&, const AppUpdateRelease&) = default;
};

struct AppUpdateFeed {
    struct Channels {
        std::optional<AppUpdateRelease> beta;
        std::optional<AppUpdateRelease> current;
        friend bool operator==(const Channels&, const Channels&) = default;
    };
    std::optional<std::int64_t> schemaVersion;
    std::optional<QDateTime> generatedAt;
    std::optional<QUrl> updatesPageURL;
    std::optional<AppUpdateRelease> beta;
    std::optional<AppUpdateRelease> current;
    std::optional<Channels> channels;

    // channels.current, current, channels.beta, beta: the first present.
    std::optional<AppUpdateRelease> latestRelease() const;

    // Throws AppUpdateFeedError when the document is rejected.
    static AppUpdateFeed read(const QByteArray& json);
};

namespace AppUpdateVersionIdentity {
// The runs of numeric characters, each read as an ASCII-digit 64-bit integer (unreadable runs are
// dropped): "v2.0-beta3 (build 7)" gives 2, 0, 3, 7.
std::vector<std::int64_t> components(const std::optional<QString>& text);
// -1, 0 or 1; missing positions count as 0.
int compare(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b);
} // namespace AppUpdateVersionIdentity

enum class AppUpdateCheckStatus { neverChecked, upToDate, updateAvailable, failed };
QString appUpdateCheckStatusName(AppUpdateCheckStatus status);

struct AppUpdateCachedState {
    std::optional<QDateTime> lastCheckDate;
    AppUpdateCheckStatus lastStatus = AppUpdateCheckStatus::neverChecked;
    std::optional<AppUpdateRelease> latestBeta;
    std::optional<QString> lastFailureSummary;
    std::optional<QString> lastPromptedReleaseToken;

    static AppUpdateCachedState empty() { return {}; }

    // "lastCheckDate" as seconds since 2001-01-01 both ways; the nested release's "publishedAt" as
    // seconds since 1970, the form the release reader takes, so it reads back unchanged.
    QByteArray toJSON() const;
    // Throws AppUpdateFeedError when the stored record cannot be read.
    static AppUpdateCachedState fromJSON(const QByteArray& json);

    // The About panel's line on the last outcome.
    QString releaseSummary(const AppReleaseIdentity& installed, const QString& siteName) const;

    friend bool operator==(const AppUpdateCachedState&, const AppUpdateCachedState&) = default;
};

} // namespace velmora
