#include "appstate/SystemAppearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace velmora {
namespace {
const char* const kService = "org.freedesktop.portal.Desktop";
const char* const kPath = "/org/freedesktop/portal/desktop";
const char* const kInterface = "org.freedesktop.portal.Settings";
const char* const kNamespace = "org.freedesktop.appearance";
const char* const kKey = "color-scheme";

// The portal wraps the value in one or two variants depending on its version.
std::optional<unsigned> unwrap(QVariant v) {
    for (int depth = 0; depth < 3 && v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        v = qvariant_cast<QDBusVariant>(v).variant();
    bool ok = false;
    const unsigned value = v.toUInt(&ok);
    if (!ok) return std::nullopt;
    return value;
}
}  // namespace

SystemAppearance& SystemAppearance::shared() {
    static auto* instance = new SystemAppearance();
    return *instance;
}

SystemAppearance::SystemAppearance(QObject* parent) : QObject(parent) {
    auto bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                    QStringLiteral("SettingChanged"), this,
                    SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
}

std::optional<SystemColorScheme> SystemAppearance::fromPortalValue(unsigned value) {
    if (value == 1) return SystemColorScheme::dark;
    if (value == 2) return SystemColorScheme::light;
    return std::nullopt;
}

SystemColorScheme SystemAppearance::fromWindowLightness(double lightness) {
    return lightness < 0.5 ? SystemColorScheme::dark : SystemColorScheme::light;
}

std::optional<SystemColorScheme> SystemAppearance::readPortal() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                       QString::fromLatin1(kInterface), QStringLiteral("Read"));
    call << QString::fromLatin1(kNamespace) << QString::fromLatin1(kKey);
    // A short bound: a missing or stuck portal must not hold up the caller.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 250);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    const auto value = unwrap(reply.arguments().constFirst());
    if (!value) return std::nullopt;
    return fromPortalValue(*value);
}

SystemColorScheme SystemAppearance::fromPalette() const {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return SystemColorScheme::light;
    return fromWindowLightness(QGuiApplication::palette().color(QPalette::Window).lightnessF());
}

SystemColorScheme SystemAppearance::colorScheme() {
    if (override_) return *override_;
    if (!portalChecked_) {
        portalChecked_ = true;
        portal_ = readPortal();
    }
    return portal_.value_or(fromPalette());
}

void SystemAppearance::overrideForTesting(std::optional<SystemColorScheme> scheme) {
    override_ = scheme;
    emit colorSchemeChanged();
}

void SystemAppearance::portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group != QLatin1String(kNamespace) || key != QLatin1String(kKey)) return;
    const auto v = unwrap(QVariant::fromValue(value));
    portalChecked_ = true;
    portal_ = v ? fromPortalValue(*v) : std::nullopt;
    emit colorSchemeChanged();
}

}  // namespace velmora
