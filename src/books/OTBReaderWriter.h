#pragma once
// The one place where a repertoire tree file is read into a model and written back. Reading
// shows progress to a load watchdog and stops promptly when the caller cancels; writing replaces
// the file atomically (the old file stays whole until the new one is complete).
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "books/OTBModel.h"
#include "dbformat/FileLoadActivity.h"

namespace velmora {

// The error of tree files. what() is the message.
class OTBIOError : public std::runtime_error {
public:
    enum class Kind { invalidFormat, io };
    static OTBIOError invalidFormat(const std::string& message) { return {Kind::invalidFormat, message}; }
    static OTBIOError io(const std::string& underlying) { return {Kind::io, underlying}; }
    Kind kind() const { return kind_; }

private:
    OTBIOError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind_;
};

namespace OTBReaderWriter {

// Throws std::system_error (file), DecodingError (malformed document, naming the member),
// CancellationError, or OTBIOError::invalidFormat "Unsupported OTB version: N" for a version
// above 2 (checked after the whole document was decoded).
OTBFileModel read(const std::filesystem::path& file, FileLoadActivity* activity = nullptr,
                  const std::function<bool()>& shouldCancel = {});
// The same from text already in memory.
OTBFileModel readText(std::string_view text, FileLoadActivity* activity = nullptr,
                      const std::function<bool()>& shouldCancel = {});
// Indented JSON, written atomically. Throws std::system_error; the old file stays on failure.
void write(const OTBFileModel& model, const std::filesystem::path& file);
// The document's text as write() produces it.
std::string encode(const OTBFileModel& model);

}  // namespace OTBReaderWriter

}  // namespace velmora
