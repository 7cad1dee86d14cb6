#include "ui/PanePDFExportDialog.h"

#include "platform/FileDialogDirectoryManager.h"
#include "platform/PanePDFExportText.h"
#include "ui/DialogSeams.h"

#include <QApplication>
#include <QFileDialog>

namespace velmora::PanePDFExportSupport {

std::optional<QString> chooseDestination(const QString& suggestedFilename, const QString& message) {
    QFileDialog panel(QApplication::activeWindow());
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setNameFilter(QStringLiteral("PDF (*.pdf)"));
    panel.setDefaultSuffix(QStringLiteral("pdf"));
    panel.setWindowTitle(message);
    panel.setLabelText(QFileDialog::LookIn, message);
    panel.setOption(QFileDialog::ReadOnly, false); // folders may be created
    FileDialogDirectoryManager::shared().applyPreferredDirectory(panel, FileDialogPurpose::pdfBook);
    panel.selectFile(suggestedPDFName(suggestedFilename));
    const auto chosen = DialogSeams::runFileDialog(panel);
    if (!chosen || chosen->isEmpty()) return std::nullopt;
    FileDialogDirectoryManager::shared().recordSelection(chosen->first(), FileDialogPurpose::pdfBook, false);
    return chosen->first();
}

} // namespace velmora::PanePDFExportSupport
