#pragma once
// The three storage forms of a database described for a game count, and the form recommended for
// a collection's size and use.
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "database/ChessDatabase.h"

namespace velmora {

inline constexpr std::array<DatabaseFormat, 3> kAllDatabaseFormats{DatabaseFormat::standardPGN, DatabaseFormat::indexedPGN,
                                                                   DatabaseFormat::compactBinary};
QString rawValue(DatabaseFormat format);  // "pgn", "ipgn", "vmr"
std::optional<DatabaseFormat> databaseFormatFromRawValue(const QString& raw);
// The file name extension of the form ("pgn" for both PGN forms, "vmrdb").
QString fileExtension(DatabaseFormat format);
// "Standard PGN", "Indexed PGN (with .vmri index)", "Velmora Binary Database".
QString displayName(DatabaseFormat format);

enum class DatabaseUsage { personalCollection, professionalAnalysis, sharing, archival };
inline constexpr std::array<DatabaseUsage, 4> kAllDatabaseUsages{
    DatabaseUsage::personalCollection, DatabaseUsage::professionalAnalysis, DatabaseUsage::sharing, DatabaseUsage::archival};
QString rawValue(DatabaseUsage usage);  // "personal", "professional", "sharing", "archival"
QString title(DatabaseUsage usage);
QString description(DatabaseUsage usage);

struct DatabaseFormatInfo {
    DatabaseFormat format = DatabaseFormat::standardPGN;
    QString estimatedFileSize;
    QString estimatedLoadTime;
    QString compatibility;
    QStringList features;

    DatabaseFormatInfo(DatabaseFormat format, int64_t gameCount);
    // About 2 KiB per game before the form's size factor, truncated to whole bytes.
    static int64_t estimatedBytes(DatabaseFormat format, int64_t gameCount);
};

struct DatabaseFormatRecommendation {
    DatabaseFormat primaryFormat = DatabaseFormat::standardPGN;
    std::vector<DatabaseFormat> alternativeFormats;
    QString reasoning;

    // The file size plays no part.
    static DatabaseFormatRecommendation recommend(int64_t gameCount, int64_t fileSize, DatabaseUsage usage);
};

}  // namespace velmora
