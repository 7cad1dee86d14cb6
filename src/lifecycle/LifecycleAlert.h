#pragma once
// An alert as the lifecycle flows ask it; the application shows it (a message box, or a scripted
// answer in tests) and returns the chosen button's index (-1 when closed otherwise).

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace velmora {

struct LifecycleAlert {
    enum class Style { informational, warning, critical };
    Style style = Style::warning;
    QString message;
    QString informativeText;
    QStringList buttons;     // first is the default; empty means the platform's single "OK"
    QStringList checkBoxes;  // shown ticked; the answer says which stayed ticked
};

struct LifecycleAlertAnswer {
    int button = -1;
    std::vector<bool> checked; // one per check box
};

using LifecycleAlertHandler = std::function<LifecycleAlertAnswer(const LifecycleAlert&)>;

} // namespace velmora
