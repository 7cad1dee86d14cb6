#pragma once
// The pane-visibility map: pane id -> visible, shown as the checked state of the pane toggles of
// the toolbar and the menus. Only the workspace writes it.

#include <QObject>
#include <QString>

#include <map>
#include <optional>

namespace velmora {

class WorkspaceToggleCenter final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    static WorkspaceToggleCenter& shared();

    // Stores the flag; a value equal to the stored one changes nothing and announces nothing.
    void set(const QString& paneId, bool visible);
    std::optional<bool> value(const QString& paneId) const;
    bool isVisible(const QString& paneId) const { return value(paneId).value_or(false); }
    const std::map<QString, bool>& map() const { return map_; }

signals:
    void changed(const QString& paneId, bool visible);

private:
    std::map<QString, bool> map_;
};

} // namespace velmora
