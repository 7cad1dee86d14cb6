#include "ui/mainwindow/TextPrompt.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::TextPrompt {
namespace {
Handler& handler() {
    static auto* h = new Handler;
    return *h;
}
} // namespace

void setHandler(Handler h) { handler() = std::move(h); }

Answer run(const Request& request, QWidget* parent) {
    if (handler()) return handler()(request);
    QDialog dialog(parent ? parent : QApplication::activeWindow());
    dialog.setWindowTitle(request.message);
    auto* layout = new QVBoxLayout(&dialog);
    auto* title = new QLabel(request.message, &dialog);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    if (!request.informativeText.isEmpty()) layout->addWidget(new QLabel(request.informativeText, &dialog));
    auto* field = new QLineEdit(request.initialText, &dialog);
    field->setPlaceholderText(request.placeholder);
    field->setFixedWidth(request.fieldWidth);
    layout->addWidget(field);
    auto* box = new QDialogButtonBox(&dialog);
    int pressed = -1;
    for (int i = 0; i < request.buttons.size(); ++i) {
        QPushButton* b = box->addButton(request.buttons[i], i == 0 ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole);
        if (i == 0) b->setDefault(true);
        QObject::connect(b, &QPushButton::clicked, &dialog, [&pressed, &dialog, i] {
            pressed = i;
            dialog.done(i == 0 ? QDialog::Accepted : QDialog::Rejected);
        });
    }
    layout->addWidget(box);
    dialog.exec();
    return Answer{pressed, field->text()};
}

} // namespace velmora::TextPrompt
