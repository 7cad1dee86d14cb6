#pragma once

#include "platform/MotifMetadata.h"

#include <QString>
#include <QStringList>

namespace velmora {

// Text helpers shared by the panes that export PDF reports (the save dialog lives in the UI).
namespace PanePDFExportSupport {

// The suggested name with ".pdf" appended unless it already ends so (any case).
QString suggestedPDFName(const QString& suggestedFilename);
// Non-alphanumeric characters become "_", runs collapse, ends trimmed; empty gives fallback.
QString sanitizedFilenameStem(const QString& title, const QString& fallback);
// Title, then the trimmed non-empty lines, one per line.
QString section(const QString& title, const QStringList& lines);
QString motifMetadataGuideText(const MotifMetadata& metadata, const QString& summaryTitle, const QString& benefitingLabel,
                               const QString& defendingLabel);
// Grouped in the user's locale.
QString formatInteger(qint64 value);

} // namespace PanePDFExportSupport

// Small helpers used across the program.
namespace IntegerTextFieldDraft {
// Digits of any script count, everything else is ignored; saturates at maximum; none without digits.
std::optional<qint64> nonNegativeValue(const QString& draft, qint64 maximum);
} // namespace IntegerTextFieldDraft

} // namespace velmora
