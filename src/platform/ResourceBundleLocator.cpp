#include "platform/ResourceBundleLocator.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

#ifndef VELMORA_SOURCE_DATA_DIR
#define VELMORA_SOURCE_DATA_DIR ""
#endif

namespace velmora {
namespace ResourceBundleLocator {
namespace {

QString fileName(const QString& resource, const QString& extension) {
    return extension.isEmpty() ? resource : resource + QLatin1Char('.') + extension;
}

QString folderFor(const QString& root, const QString& subdirectory) {
    return subdirectory.isEmpty() ? root : root + QLatin1Char('/') + subdirectory;
}

std::optional<QString> lookupIn(const QString& root, const QString& resource, const QString& extension, const QString& subdirectory) {
    if (root.isEmpty()) return std::nullopt;
    const QString path = folderFor(root, subdirectory) + QLatin1Char('/') + fileName(resource, extension);
    if (QFileInfo::exists(path)) return path;
    return std::nullopt;
}

QStringList listIn(const QString& root, const QString& extension, const QString& subdirectory) {
    QStringList out;
    if (root.isEmpty()) return out;
    const QDir dir(folderFor(root, subdirectory));
    if (!dir.exists()) return out;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort))
        if (info.suffix().compare(extension, Qt::CaseInsensitive) == 0) out << info.filePath();
    return out;
}

} // namespace

QString mainBundle() {
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

QString bundle() {
    static const QString found = [] {
        const QString exe = mainBundle();
        for (const QString& candidate : {exe + QStringLiteral("/../share/velmora"), exe + QStringLiteral("/share/velmora")}) {
            if (QFileInfo(candidate).isDir()) return QDir::cleanPath(candidate);
        }
        return exe;
    }();
    return found;
}

QStringList localResourceRoots() {
    const QString w = QDir::currentPath();
    QStringList roots{w + QStringLiteral("/data"), QDir::cleanPath(w + QStringLiteral("/../data"))};
    const QString source = QStringLiteral(VELMORA_SOURCE_DATA_DIR);
    if (!source.isEmpty() && !roots.contains(source)) roots << source;
    return roots;
}

std::optional<QString> url(const QString& resource, const QString& extension, const QString& subdirectory) {
    if (auto hit = lookupIn(bundle(), resource, extension, subdirectory)) return hit;
    if (auto hit = lookupIn(mainBundle(), resource, extension, subdirectory)) return hit;
    for (const QString& root : localResourceRoots())
        if (auto hit = lookupIn(root, resource, extension, subdirectory)) return hit;
    return std::nullopt;
}

std::optional<QStringList> urls(const QString& extension, const QString& subdirectory) {
    QStringList all = listIn(bundle(), extension, subdirectory);
    all += listIn(mainBundle(), extension, subdirectory);
    for (const QString& root : localResourceRoots()) all += listIn(root, extension, subdirectory);
    if (all.isEmpty()) return std::nullopt;
    return all;
}

} // namespace ResourceBundleLocator

namespace GuideDocumentOpener {

QList<PDFGuide> catalog() {
    return {PDFGuide{QStringLiteral("repertoire_builder"), QStringLiteral("Zuvezozira Diroriz Guide"), 20,
                     QStringLiteral("REPERTOIRE_BUILDER_GUIDE"), QStringLiteral("REPERTOIRE_BUILDER_GUIDE.pdf")}};
}

std::optional<QString> pdfURL(const PDFGuide& guide) {
    if (auto hit = ResourceBundleLocator::url(guide.resourceName, QStringLiteral("pdf"))) return hit;
    const QString w = QDir::currentPath();
    const QString p = QDir::cleanPath(w + QStringLiteral("/.."));
    for (const QString& folder : {w + QStringLiteral("/data"), w + QStringLiteral("/WebsiteAssets"), p + QStringLiteral("/data"),
                                  p + QStringLiteral("/WebsiteAssets")}) {
        const QString path = folder + QLatin1Char('/') + guide.developmentFallbackFileName;
        if (QFileInfo::exists(path)) return path;
    }
    return std::nullopt;
}

QList<PDFGuide> availablePDFGuides() {
    QList<PDFGuide> out;
    for (const PDFGuide& g : catalog())
        if (pdfURL(g)) out << g;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(out.begin(), out.end(), [&](const PDFGuide& a, const PDFGuide& b) {
        if (a.sortOrder != b.sortOrder) return a.sortOrder < b.sortOrder;
        return collator.compare(a.title, b.title) < 0;
    });
    return out;
}

} // namespace GuideDocumentOpener
} // namespace velmora
