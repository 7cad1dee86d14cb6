#include "ui/DialogSeams.h"

#include <QPushButton>

namespace velmora::DialogSeams {
namespace {
AlertHandler& alertHandler() {
    static auto* h = new AlertHandler;
    return *h;
}
FileDialogHandler& fileHandler() {
    static auto* h = new FileDialogHandler;
    return *h;
}
} // namespace

void setAlertHandler(AlertHandler handler) { alertHandler() = std::move(handler); }
void setFileDialogHandler(FileDialogHandler handler) { fileHandler() = std::move(handler); }

int showAlert(const AlertRequest& request, QWidget* parent) {
    if (alertHandler()) return alertHandler()(request);
    QMessageBox box(parent);
    box.setIcon(request.icon);
    box.setText(request.messageText);
    box.setInformativeText(request.informativeText);
    const QStringList buttons = request.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttons;
    QList<QAbstractButton*> created;
    for (int i = 0; i < buttons.size(); ++i) {
        auto* b = box.addButton(buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        if (i == 0) box.setDefaultButton(b);
        created << b;
    }
    box.exec();
    return created.indexOf(box.clickedButton());
}

std::optional<QStringList> runFileDialog(QFileDialog& dialog) {
    if (fileHandler()) return fileHandler()(dialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.selectedFiles();
}

} // namespace velmora::DialogSeams
