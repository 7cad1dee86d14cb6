#pragma once

#include <QString>

#include <optional>

namespace velmora::PanePDFExportSupport {

// Asks where a PDF report goes: a save panel for PDF files that starts in the remembered PDF
// folder and remembers the chosen folder. The chosen path, or none.
std::optional<QString> chooseDestination(const QString& suggestedFilename, const QString& message);

} // namespace velmora::PanePDFExportSupport
