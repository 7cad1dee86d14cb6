#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace velmora {

enum class FileDialogPurpose { generalOpen, database, openingBook, openingTree, pdfBook, webDocument, settings, video, backup, engineExecutable };

QString fileDialogPurposeRawValue(FileDialogPurpose purpose);
const std::array<FileDialogPurpose, 10>& allFileDialogPurposes();

// A type an open or save panel may allow: a MIME type name and/or a file extension.
struct FileContentType {
    QString mimeType;
    QString extension; // without the dot

    static FileContentType fromExtension(const QString& extension);
    static FileContentType fromMimeType(const QString& mimeType);
    // The extension given, else the MIME type's preferred suffix; lower case; may be empty.
    QString preferredExtension() const;
    QString effectiveMimeType() const;
    bool conformsToMovie() const;
};

// Remembers per dialog purpose where the user's choices were: a folder chosen twice in a row
// becomes the purpose's preferred folder until the standard folder is chosen. Main thread only;
// the values live in UserDefaults::standard().
class FileDialogDirectoryManager {
public:
    static constexpr int repeatThreshold = 2;
    static constexpr const char* overridePrefix = "fileDialog.override.";
    static constexpr const char* lastDirectoryPrefix = "fileDialog.lastDirectory.";
    static constexpr const char* repeatCountPrefix = "fileDialog.repeatCount.";

    static FileDialogDirectoryManager& shared();

    // Sets the panel's starting folder (anything with setDirectory(QString)) when the purpose
    // has a preferred or standard folder.
    template <class Panel>
    void applyPreferredDirectory(Panel& panel, std::optional<FileDialogPurpose> purpose) const {
        if (!purpose) return;
        if (const auto folder = preferredDirectory(*purpose)) panel.setDirectory(*folder);
    }

    void recordSelection(const QString& selectedPath, FileDialogPurpose purpose, bool selectedIsDirectory);

    // The folder a dialog of the purpose opens in, or none. Drops a preferred folder that is gone.
    std::optional<QString> preferredDirectory(FileDialogPurpose purpose) const;
    std::optional<QString> standardDirectory(FileDialogPurpose purpose) const;
    static QString selectedDirectory(const QString& selectedPath, bool selectedIsDirectory);

    static std::optional<FileDialogPurpose> inferPurpose(const QList<FileContentType>& allowedContentTypes,
                                                         bool canChooseDirectories, bool canChooseFiles,
                                                         const std::optional<QString>& message);
};

} // namespace velmora
