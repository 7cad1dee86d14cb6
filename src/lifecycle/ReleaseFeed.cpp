#include "lifecycle/ReleaseFeed.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace velmora {

using json = nlohmann::json;

namespace {

// Seconds between 1970-01-01 and 2001-01-01, the record's own epoch.
constexpr double kReferenceEpochOffset = 978307200.0;

QString text(const json& j) { return QString::fromStdString(j.get<std::string>()); }

const json* member(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

std::optional<QString> flexibleString(const json& object, const char* key) {
    const json* v = member(object, key);
    if (!v) return std::nullopt;
    if (v->is_string()) {
        const QString t = text(*v).trimmed();
        return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
    }
    if (v->is_number_integer()) {
        if (v->is_number_unsigned()) return QString::number(v->get<std::uint64_t>());
        return QString::number(v->get<std::int64_t>());
    }
    if (v->is_number_float()) {
        const double d = std::trunc(v->get<double>());
        // Beyond the 64-bit range there is no integer text to give.
        if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18) return std::nullopt;
        return QString::number(static_cast<std::int64_t>(d));
    }
    return std::nullopt;
}

std::optional<QDateTime> fromUnixSeconds(double seconds) {
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e13) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000.0)), Qt::UTC);
}

std::optional<QDateTime> internetDateTime(const QString& t) {
    // Date, time and zone are all required (a bare date is not a date-time).
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}[Tt]\d{2}:\d{2}:\d{2}(\.\d+)?([Zz]|[+-]\d{2}:\d{2})$)"));
    if (!form.match(t).hasMatch()) return std::nullopt;
    QString normal = t;
    normal[10] = u'T';
    if (normal.endsWith(u'z')) normal[normal.size() - 1] = u'Z';
    const QDateTime d = QDateTime::fromString(normal, Qt::ISODateWithMs);
    if (!d.isValid()) return std::nullopt;
    return d.toUTC();
}

std::optional<QDateTime> flexibleDate(const json& object, const char* key) {
    const json* v = member(object, key);
    if (!v) return std::nullopt;
    if (v->is_number()) return fromUnixSeconds(v->get<double>());
    if (!v->is_string()) return std::nullopt;
    const QString t = text(*v).trimmed();
    if (t.isEmpty()) return std::nullopt;
    if (auto d = internetDateTime(t)) return d;
    static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)$)"));
    if (decimal.match(t).hasMatch()) return fromUnixSeconds(t.toDouble());
    return std::nullopt;
}

std::optional<std::int64_t> flexibleInt(const json& object, const char* key) {
    const json* v = member(object, key);
    if (!v) return std::nullopt;
    if (v->is_number_integer()) {
        if (v->is_number_unsigned() && v->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return v->get<std::int64_t>();
    }
    if (!v->is_string()) return std::nullopt;
    const QString t = text(*v).trimmed();
    static const QRegularExpression integer(QStringLiteral(R"(^[+-]?\d+$)"));
    if (!integer.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return n;
}

// A present key must hold a string that forms a URL.
std::optional<QUrl> strictURL(const json& object, const char* key) {
    const json* v = member(object, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) throw AppUpdateFeedError(std::string("\"") + key + "\" is not a URL string");
    const QUrl url(text(*v), QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty()) throw AppUpdateFeedError(std::string("\"") + key + "\" does not form a URL");
    return url;
}

AppUpdateRelease readRelease(const json& j, const char* where) {
    if (!j.is_object()) throw AppUpdateFeedError(std::string("\"") + where + "\" is not an object");
    const json* version = member(j, "version");
    if (!version || !version->is_string()) throw AppUpdateFeedError(std::string("\"") + where + "\" has no version string");
    AppUpdateRelease r;
    r.version = text(*version).trimmed();
    r.build = AppUpdateRelease::normalizedOptionalString(flexibleString(j, "build"));
    r.publishedAt = flexibleDate(j, "publishedAt");
    r.pageURL = strictURL(j, "pageURL");
    r.notesURL = strictURL(j, "notesURL");
    if (const json* s = member(j, "summary")) {
        if (!s->is_string()) throw AppUpdateFeedError("\"summary\" is not a string");
        r.summary = AppUpdateRelease::normalizedOptionalString(text(*s));
    }
    return r;
}

std::optional<AppUpdateRelease> optionalRelease(const json& object, const char* key) {
    const json* v = member(object, key);
    if (!v) return std::nullopt;
    return readRelease(*v, key);
}

json writeRelease(const AppUpdateRelease& r) {
    json j = json::object();
    j["version"] = r.version.toStdString();
    if (r.build) j["build"] = r.build->toStdString();
    if (r.publishedAt) j["publishedAt"] = static_cast<double>(r.publishedAt->toMSecsSinceEpoch()) / 1000.0;
    if (r.pageURL) j["pageURL"] = r.pageURL->toString(QUrl::FullyEncoded).toStdString();
    if (r.notesURL) j["notesURL"] = r.notesURL->toString(QUrl::FullyEncoded).toStdString();
    if (r.summary) j["summary"] = r.summary->toStdString();
    return j;
}

json parseObject(const QByteArray& bytes, const char* what) {
    json j = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (j.is_discarded()) throw AppUpdateFeedError(std::string(what) + " is not valid JSON");
    if (!j.is_object()) throw AppUpdateFeedError(std::string(what) + " is not a JSON object");
    return j;
}

std::optional<QString> trimmedNonEmpty(const std::optional<QString>& t) { return AppUpdateRelease::normalizedOptionalString(t); }

} // namespace

// ---- release ----------------------------------------------------------------------------------

std::optional<QString> AppUpdateRelease::normalizedOptionalString(const std::optional<QString>& t) {
    if (!t) return std::nullopt;
    const QString trimmed = t->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

QString AppUpdateRelease::token() const { return build ? version + u'#' + *build : version; }

QString AppUpdateRelease::displayString() const {
    QString s = QStringLiteral("Version ") + version;
    if (build && *build != version) s += QStringLiteral(" (") + *build + u')';
    return s;
}

std::optional<ReleaseOrder> AppUpdateRelease::comparison(const AppReleaseIdentity& installed) const {
    using namespace AppUpdateVersionIdentity;
    const auto releaseVersion = components(version);
    const auto installedVersion = components(installed.marketingVersion);
    if (!releaseVersion.empty() && !installedVersion.empty()) {
        const int byVersion = compare(releaseVersion, installedVersion);
        if (byVersion != 0) return byVersion < 0 ? ReleaseOrder::older : ReleaseOrder::newer;
        const int byBuild = compare(components(build), components(installed.buildNumber));
        if (byBuild < 0) return ReleaseOrder::older;
        if (byBuild > 0) return ReleaseOrder::newer;
        return ReleaseOrder::same;
    }
    if (!installed.marketingVersion) return std::nullopt;
    if (installed.marketingVersion->trimmed() != version) return std::nullopt;
    const auto a = trimmedNonEmpty(build);
    const auto b = trimmedNonEmpty(installed.buildNumber);
    if (a == b) return ReleaseOrder::same;
    return std::nullopt;
}

// ---- feed -------------------------------------------------------------------------------------

std::optional<AppUpdateRelease> AppUpdateFeed::latestRelease() const {
    if (channels && channels->current) return channels->current;
    if (current) return current;
    if (channels && channels->beta) return channels->beta;
    return beta;
}

AppUpdateFeed AppUpdateFeed::read(const QByteArray& bytes) {
    const json j = parseObject(bytes, "The release feed");
    AppUpdateFeed feed;
    feed.schemaVersion = flexibleInt(j, "schemaVersion");
    feed.generatedAt = flexibleDate(j, "generatedAt");
    feed.updatesPageURL = strictURL(j, "updatesPageURL");
    feed.beta = optionalRelease(j, "beta");
    feed.current = optionalRelease(j, "current");
    if (const json* c = member(j, "channels")) {
        if (!c->is_object()) throw AppUpdateFeedError("\"channels\" is not an object");
        Channels channels;
        channels.beta = optionalRelease(*c, "beta");
        channels.current = optionalRelease(*c, "current");
        feed.channels = channels;
    }
    return feed;
}

// ---- versions ---------------------------------------------------------------------------------

namespace AppUpdateVersionIdentity {

std::vector<std::int64_t> components(const std::optional<QString>& t) {
    std::vector<std::int64_t> out;
    if (!t) return out;
    const QString& s = *t;
    qsizetype i = 0;
    while (i < s.size()) {
        if (!s[i].isNumber()) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < s.size() && s[end].isNumber()) ++end;
        const QString run = s.mid(i, end - i);
        bool ascii = true;
        for (QChar c : run) ascii = ascii && c >= u'0' && c <= u'9';
        if (ascii) {
            bool ok = false;
            const qlonglong n = run.toLongLong(&ok, 10);
            if (ok) out.push_back(n);
        }
        i = end;
    }
    return out;
}

int compare(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b) {
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t x = i < a.size() ? a[i] : 0;
        const std::int64_t y = i < b.size() ? b[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace AppUpdateVersionIdentity

// ---- cached record ----------------------------------------------------------------------------

QString appUpdateCheckStatusName(AppUpdateCheckStatus status) {
    switch (status) {
    case AppUpdateCheckStatus::neverChecked: return QStringLiteral("neverChecked");
    case AppUpdateCheckStatus::upToDate: return QStringLiteral("upToDate");
    case AppUpdateCheckStatus::updateAvailable: return QStringLiteral("updateAvailable");
    case AppUpdateCheckStatus::failed: return QStringLiteral("failed");
    }
    return {};
}

QByteArray AppUpdateCachedState::toJSON() const {
    json j = json::object();
    if (lastCheckDate)
        j["lastCheckDate"] = static_cast<double>(lastCheckDate->toMSecsSinceEpoch()) / 1000.0 - kReferenceEpochOffset;
    j["lastStatus"] = appUpdateCheckStatusName(lastStatus).toStdString();
    if (latestBeta) j["latestBeta"] = writeRelease(*latestBeta);
    if (lastFailureSummary) j["lastFailureSummary"] = lastFailureSummary->toStdString();
    if (lastPromptedReleaseToken) j["lastPromptedReleaseToken"] = lastPromptedReleaseToken->toStdString();
    return QByteArray::fromStdString(j.dump());
}

AppUpdateCachedState AppUpdateCachedState::fromJSON(const QByteArray& bytes) {
    const json j = parseObject(bytes, "The cached update state");
    AppUpdateCachedState s;
    if (const json* d = member(j, "lastCheckDate")) {
        if (!d->is_number()) throw AppUpdateFeedError("\"lastCheckDate\" is not a number");
        s.lastCheckDate = fromUnixSeconds(d->get<double>() + kReferenceEpochOffset);
        if (!s.lastCheckDate) throw AppUpdateFeedError("\"lastCheckDate\" is out of range");
    }
    const json* status = member(j, "lastStatus");
    if (!status || !status->is_string()) throw AppUpdateFeedError("\"lastStatus\" is missing");
    const QString name = text(*status);
    bool known = false;
    for (auto candidate : {AppUpdateCheckStatus::neverChecked, AppUpdateCheckStatus::upToDate,
                           AppUpdateCheckStatus::updateAvailable, AppUpdateCheckStatus::failed})
        if (appUpdateCheckStatusName(candidate) == name) {
            s.lastStatus = candidate;
            known = true;
        }
    if (!known) throw AppUpdateFeedError("\"lastStatus\" is not a known status");
    s.latestBeta = optionalRelease(j, "latestBeta");
    for (auto [key, field] : {std::pair{"lastFailureSummary", &s.lastFailureSummary},
                              std::pair{"lastPromptedReleaseToken", &s.lastPromptedReleaseToken}}) {
        if (const json* v = member(j, key)) {
            if (!v->is_string()) throw AppUpdateFeedError(std::string("\"") + key + "\" is not a string");
            *field = text(*v);
        }
    }
    return s;
}

QString AppUpdateCachedState::releaseSummary(const AppReleaseIdentity& installed, const QString& siteName) const {
    using S = AppUpdateCheckStatus;
    if (!latestBeta) {
        switch (lastStatus) {
        case S::neverChecked: return QStringLiteral("Not checked yet");
        case S::failed: return QStringLiteral("Unable to reach ") + siteName;
        default: return QStringLiteral("No release metadata available");
        }
    }
    const QString display = latestBeta->displayString();
    if (lastStatus == S::neverChecked) return display + QStringLiteral(" (cached)");
    if (lastStatus == S::failed) return display + QStringLiteral(" (cached; last check failed)");
    const auto order = latestBeta->comparison(installed);
    if (!order) return display + QStringLiteral(" (version comparison unavailable)");
    switch (*order) {
    case ReleaseOrder::newer: return display + QStringLiteral(" available on ") + siteName;
    case ReleaseOrder::same: return display + QStringLiteral(" matches ") + installed.displayString();
    case ReleaseOrder::older: return display + QStringLiteral(" (installed build is newer)");
    }
    return display;
}

} // namespace velmora
