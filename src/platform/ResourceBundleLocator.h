#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// Finds the program's read-only resources: the installed resource folder, then the folder of the
// executable, then the source tree's data folders when running from a checkout.
namespace ResourceBundleLocator {

// The installed resource folder (<prefix>/share/velmora beside the executable's bin folder);
// the executable's folder when there is none. Found once per process.
QString bundle();
QString mainBundle();
// The development folders: <working dir>/data, <parent of working dir>/data, the checkout's data.
QStringList localResourceRoots();

std::optional<QString> url(const QString& resource, const QString& extension = {}, const QString& subdirectory = {});
// Every file of the extension (case-insensitive in the development folders); none when empty.
std::optional<QStringList> urls(const QString& extension, const QString& subdirectory = {});

} // namespace ResourceBundleLocator

struct PDFGuide {
    QString id;
    QString title;
    int sortOrder = 0;
    QString resourceName;
    QString developmentFallbackFileName;

    friend bool operator==(const PDFGuide&, const PDFGuide&) = default;
};

namespace GuideDocumentOpener {
QList<PDFGuide> catalog();
std::optional<QString> pdfURL(const PDFGuide& guide);
QList<PDFGuide> availablePDFGuides();
} // namespace GuideDocumentOpener

} // namespace velmora
