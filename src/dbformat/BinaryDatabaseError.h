#pragma once
// Errors of the binary database format and of its reader and writer.
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

namespace velmora {

// The four failures of the format. Carries no user-facing text; what() names the case.
class BinaryDatabaseError : public std::exception {
public:
    enum class Kind { unsupportedVersion, invalidHeader, unexpectedEOF, corruptedIndex };

    explicit BinaryDatabaseError(Kind kind, uint16_t version = 0);
    static BinaryDatabaseError unsupportedVersion(uint16_t v) { return BinaryDatabaseError(Kind::unsupportedVersion, v); }
    static BinaryDatabaseError invalidHeader() { return BinaryDatabaseError(Kind::invalidHeader); }
    static BinaryDatabaseError unexpectedEOF() { return BinaryDatabaseError(Kind::unexpectedEOF); }
    static BinaryDatabaseError corruptedIndex() { return BinaryDatabaseError(Kind::corruptedIndex); }

    Kind kind() const { return kind_; }
    uint16_t version() const { return version_; }  // for unsupportedVersion
    const char* what() const noexcept override { return text_.c_str(); }

    friend bool operator==(const BinaryDatabaseError& a, const BinaryDatabaseError& b) {
        return a.kind_ == b.kind_ && a.version_ == b.version_;
    }

private:
    Kind kind_;
    uint16_t version_;
    std::string text_;
};

// A game body does not decompress.
class BodyDecompressionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The writer refuses a record whose size a 32-bit length field cannot hold.
class RecordTooLargeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The calling task was cancelled.
class CancellationError : public std::exception {
public:
    const char* what() const noexcept override { return "The operation was cancelled."; }
};

}  // namespace velmora
