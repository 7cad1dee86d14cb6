#include "browser/DatabaseFormats.h"

#include <QLocale>

namespace velmora {

namespace {

struct FormatConstants {
    double sizeFactor;
    double loadDivisor;
    const char* compatibility;
    QStringList features;
};

FormatConstants constants(DatabaseFormat f)
{
    switch (f) {
    case DatabaseFormat::standardPGN:
        return {1.0, 1, "Universal - Works with all chess software",
                {QStringLiteral("Universal compatibility"), QStringLiteral("Human readable"), QStringLiteral("Standard format")}};
    case DatabaseFormat::indexedPGN:
        return {1.05, 10, "Velmora optimized - PGN compatible",
                {QStringLiteral("Fast loading"), QStringLiteral("Instant search"), QStringLiteral("PGN compatible"),
                 QStringLiteral("Automatic indexing")}};
    case DatabaseFormat::compactBinary:
        return {0.6, 15, "Velmora exclusive",
                {QStringLiteral("Fastest loading"), QStringLiteral("Smallest file size"), QStringLiteral("Built-in compression"),
                 QStringLiteral("Advanced indexing")}};
    }
    return {1.0, 1, "", {}};
}

}  // namespace

QString rawValue(DatabaseFormat f)
{
    switch (f) {
    case DatabaseFormat::standardPGN: return QStringLiteral("pgn");
    case DatabaseFormat::indexedPGN: return QStringLiteral("ipgn");
    case DatabaseFormat::compactBinary: return QStringLiteral("vmr");
    }
    return {};
}

std::optional<DatabaseFormat> databaseFormatFromRawValue(const QString& raw)
{
    for (DatabaseFormat f : kAllDatabaseFormats)
        if (rawValue(f) == raw) return f;
    return std::nullopt;
}

QString fileExtension(DatabaseFormat f)
{
    return f == DatabaseFormat::compactBinary ? QStringLiteral("vmrdb") : QStringLiteral("pgn");
}

QString displayName(DatabaseFormat f)
{
    switch (f) {
    case DatabaseFormat::standardPGN: return QStringLiteral("Standard PGN");
    case DatabaseFormat::indexedPGN: return QStringLiteral("Indexed PGN (with .vmri index)");
    case DatabaseFormat::compactBinary: return QStringLiteral("Velmora Binary Database");
    }
    return {};
}

QString rawValue(DatabaseUsage u)
{
    switch (u) {
    case DatabaseUsage::personalCollection: return QStringLiteral("personal");
    case DatabaseUsage::professionalAnalysis: return QStringLiteral("professional");
    case DatabaseUsage::sharing: return QStringLiteral("sharing");
    case DatabaseUsage::archival: return QStringLiteral("archival");
    }
    return {};
}

QString title(DatabaseUsage u)
{
    switch (u) {
    case DatabaseUsage::personalCollection: return QStringLiteral("Personal Collection");
    case DatabaseUsage::professionalAnalysis: return QStringLiteral("Professional Analysis");
    case DatabaseUsage::sharing: return QStringLiteral("Sharing with Others");
    case DatabaseUsage::archival: return QStringLiteral("Long-term Archival");
    }
    return {};
}

QString description(DatabaseUsage u)
{
    switch (u) {
    case DatabaseUsage::personalCollection: return QStringLiteral("For personal game collections and study");
    case DatabaseUsage::professionalAnalysis: return QStringLiteral("For professional analysis and tournament preparation");
    case DatabaseUsage::sharing: return QStringLiteral("For sharing with other chess players and software");
    case DatabaseUsage::archival: return QStringLiteral("For long-term storage and preservation");
    }
    return {};
}

int64_t DatabaseFormatInfo::estimatedBytes(DatabaseFormat format, int64_t gameCount)
{
    return int64_t(double(gameCount) * 0.002 * constants(format).sizeFactor * 1024.0 * 1024.0);
}

DatabaseFormatInfo::DatabaseFormatInfo(DatabaseFormat f, int64_t gameCount) : format(f)
{
    const FormatConstants c = constants(f);
    estimatedFileSize = QLocale(QLocale::English).formattedDataSize(estimatedBytes(f, gameCount), 1,
                                                                    QLocale::DataSizeSIFormat);
    const double seconds = double(gameCount) * 0.001 / c.loadDivisor;
    if (seconds < 1) estimatedLoadTime = QStringLiteral("< 1 second");
    else if (seconds < 60) estimatedLoadTime = QString::number(int64_t(seconds)) + QStringLiteral(" seconds");
    else estimatedLoadTime = QString::number(int64_t(seconds / 60)) + QStringLiteral(" minutes");
    compatibility = QString::fromLatin1(c.compatibility);
    features = c.features;
}

DatabaseFormatRecommendation DatabaseFormatRecommendation::recommend(int64_t gameCount, int64_t, DatabaseUsage usage)
{
    using F = DatabaseFormat;
    if (gameCount < 1000)
        return {F::standardPGN, {F::indexedPGN},
                QStringLiteral("Standard PGN is perfect for small collections and ensures maximum compatibility.")};
    if (gameCount < 50000)
        return {F::indexedPGN, {F::compactBinary, F::standardPGN},
                QStringLiteral("Indexed PGN provides fast loading while maintaining PGN compatibility for medium-sized databases.")};
    switch (usage) {
    case DatabaseUsage::personalCollection:
        return {F::compactBinary, {F::indexedPGN},
                QStringLiteral("Velmora Binary format offers the best performance and smallest file size for large personal collections.")};
    case DatabaseUsage::professionalAnalysis:
        return {F::compactBinary, {F::indexedPGN},
                QStringLiteral("Velmora Binary format provides optimal performance for professional analysis workflows.")};
    case DatabaseUsage::sharing:
        return {F::indexedPGN, {F::standardPGN, F::compactBinary},
                QStringLiteral("Indexed PGN maintains compatibility while providing good performance for sharing with other chess software.")};
    case DatabaseUsage::archival:
        return {F::standardPGN, {F::indexedPGN},
                QStringLiteral("Standard PGN ensures long-term compatibility and human readability for archival purposes.")};
    }
    return {};
}

}  // namespace velmora
