#pragma once
// Reading an exported autofill file ("AutoFill.json") back: the nine address fields only; card
// data in a file is never read. Errors of reading and decoding reach the caller unchanged.

#include "appstate/BrowserRecords.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace velmora::AutofillProfileImporter {

// Reads and decodes off the calling thread. Throws when the file cannot be read or is not a JSON
// object of strings under the known keys.
QCoro::Task<AutofillProfile> load(QString path);

} // namespace velmora::AutofillProfileImporter
