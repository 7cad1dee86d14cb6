#include "ui/OpenPanelPresenter.h"

#include "platform/Log.h"
#include "ui/DialogSeams.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>

namespace velmora {

OpenPanelPresenter& OpenPanelPresenter::shared() {
    static auto* presenter = new OpenPanelPresenter;
    return *presenter;
}

namespace {
QStringList nameFilters(const QList<FileContentType>& types) {
    QStringList patterns;
    for (const auto& t : types) {
        if (!t.extension.isEmpty()) {
            patterns << QStringLiteral("*.") + t.extension;
            continue;
        }
        const QMimeType mime = QMimeDatabase().mimeTypeForName(t.mimeType);
        if (mime.isValid()) patterns += mime.globPatterns();
    }
    patterns.removeDuplicates();
    return patterns;
}
} // namespace

std::optional<QStringList> OpenPanelPresenter::presentOpenPanel(const QList<FileContentType>& types, bool allowsMultipleSelection,
                                                                bool canChooseDirectories, bool canChooseFiles,
                                                                const std::optional<QString>& message,
                                                                std::optional<FileDialogPurpose> directoryPurpose,
                                                                const std::optional<QString>& initialDirectory) {
    if (isPresenting_) return std::nullopt;
    isPresenting_ = true;
    VLOG_DEBUG(Log::Category::UI, "OpenPanel: proceeding without blocking sleeps");

    QFileDialog panel(QApplication::activeWindow());
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    if (canChooseDirectories && !canChooseFiles) {
        panel.setFileMode(QFileDialog::Directory);
        panel.setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        panel.setFileMode(allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (!types.isEmpty() && !canChooseDirectories) {
        const QStringList patterns = nameFilters(types);
        if (!patterns.isEmpty()) panel.setNameFilter(patterns.join(QLatin1Char(' ')));
    }
    if (message) {
        panel.setWindowTitle(*message);
        panel.setLabelText(QFileDialog::LookIn, *message);
    }
    const auto purpose = directoryPurpose ? directoryPurpose
                                          : FileDialogDirectoryManager::inferPurpose(types, canChooseDirectories, canChooseFiles, message);
    if (initialDirectory) panel.setDirectory(*initialDirectory);
    else FileDialogDirectoryManager::shared().applyPreferredDirectory(panel, purpose);

    if (QApplication::applicationState() != Qt::ApplicationActive)
        VLOG_DEBUG(Log::Category::UI, "OpenPanel: NSApp not active; activating now");
    activePanel_ = &panel;
    VLOG_DEBUG(Log::Category::UI, "OpenPanel: presenting app-modally (sync runModal only)");
    panel.setWindowModality(Qt::ApplicationModal);

    const auto chosen = DialogSeams::runFileDialog(panel);
    VLOG_DEBUG(Log::Category::UI, QStringLiteral("OpenPanel: runModal returned ") + (chosen ? QStringLiteral("QDialog::DialogCode(1)") : QStringLiteral("QDialog::DialogCode(0)")));

    std::optional<QStringList> result;
    if (chosen) {
        if (allowsMultipleSelection) result = *chosen;
        else if (!chosen->isEmpty()) result = QStringList{chosen->first()};
        if (purpose && result && !result->isEmpty())
            FileDialogDirectoryManager::shared().recordSelection(result->first(), *purpose, canChooseDirectories && !canChooseFiles);
        QStringList names;
        for (const QString& p : result.value_or(QStringList())) names << QLatin1Char('"') + QFileInfo(p).fileName() + QLatin1Char('"');
        VLOG_DEBUG(Log::Category::UI, QStringLiteral("OpenPanel: selected URLs: [") + names.join(QStringLiteral(", ")) + QLatin1Char(']'));
    } else {
        VLOG_DEBUG(Log::Category::UI, "OpenPanel: user cancelled or error");
    }
    activePanel_ = nullptr;
    isPresenting_ = false;
    return result;
}

} // namespace velmora
