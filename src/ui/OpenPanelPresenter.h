#pragma once

#include "platform/FileDialogDirectoryManager.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class QFileDialog;

namespace velmora {

// Shows an open panel for a caller: options from the arguments, the remembered folder of its
// purpose, application-modal, and the choice recorded for next time. Main thread only.
class OpenPanelPresenter {
public:
    static OpenPanelPresenter& shared();

    // The chosen paths, or none when cancelled, when a panel is already showing, or when a
    // single-selection panel gives no path.
    std::optional<QStringList> presentOpenPanel(const QList<FileContentType>& allowedContentTypes, bool allowsMultipleSelection,
                                                bool canChooseDirectories, bool canChooseFiles,
                                                const std::optional<QString>& message = std::nullopt,
                                                std::optional<FileDialogPurpose> directoryPurpose = std::nullopt,
                                                const std::optional<QString>& initialDirectory = std::nullopt);

    bool isPresenting() const { return isPresenting_; }
    QFileDialog* activePanel() const { return activePanel_; }

private:
    bool isPresenting_ = false;
    QPointer<QFileDialog> activePanel_;
};

} // namespace velmora
