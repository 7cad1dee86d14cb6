#pragma once

#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velmora {

// Alerts and file panels go through here so that tests can answer them without a person.
namespace DialogSeams {

struct AlertRequest {
    QMessageBox::Icon icon = QMessageBox::Warning;
    QString messageText;
    QString informativeText;
    QStringList buttons; // first is the default; empty means one "OK"
};

// Returns the index of the chosen button (-1 when the alert was closed otherwise).
using AlertHandler = std::function<int(const AlertRequest&)>;
void setAlertHandler(AlertHandler handler);
int showAlert(const AlertRequest& request, QWidget* parent = nullptr);

// Runs a configured open or save dialog modally; the chosen paths, or none when cancelled.
using FileDialogHandler = std::function<std::optional<QStringList>(QFileDialog& dialog)>;
void setFileDialogHandler(FileDialogHandler handler);
std::optional<QStringList> runFileDialog(QFileDialog& dialog);

} // namespace DialogSeams

} // namespace velmora
