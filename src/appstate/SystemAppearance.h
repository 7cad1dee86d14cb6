#pragma once
// The desktop's light or dark preference. Read from the XDG desktop portal's "color-scheme"
// setting over D-Bus where a portal answers, else from the lightness of the application palette's
// window colour.
#include <QDBusVariant>
#include <QObject>

#include <optional>

namespace velmora {

enum class SystemColorScheme { light, dark };

class SystemAppearance : public QObject {
    Q_OBJECT
public:
    // The process-wide watcher; lives on the GUI thread.
    static SystemAppearance& shared();

    // The current preference (cached; refreshed when the portal reports a change).
    SystemColorScheme colorScheme();
    // Replaces the answer (tests); none returns to the desktop's.
    void overrideForTesting(std::optional<SystemColorScheme> scheme);

    // The portal's value: 1 prefers dark, 2 prefers light, 0 (and anything else) no preference.
    static std::optional<SystemColorScheme> fromPortalValue(unsigned value);
    // A window colour lighter than half is a light palette.
    static SystemColorScheme fromWindowLightness(double lightness);

signals:
    void colorSchemeChanged();

private slots:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    explicit SystemAppearance(QObject* parent = nullptr);
    std::optional<SystemColorScheme> readPortal();
    SystemColorScheme fromPalette() const;

    bool portalChecked_ = false;
    std::optional<SystemColorScheme> portal_;
    std::optional<SystemColorScheme> override_;
};

}  // namespace velmora
