#pragma once
// The error of the tree builds and the flag a caller sets to stop one.
#include <atomic>
#include <stdexcept>
#include <string>

namespace velmora {

class OpeningTreeError : public std::runtime_error {
public:
    enum class Kind { conversionFailed, databaseUnavailable, cancelled };

    static OpeningTreeError conversionFailed(const std::string& message) { return {Kind::conversionFailed, message}; }
    static OpeningTreeError databaseUnavailable() { return {Kind::databaseUnavailable, {}}; }
    static OpeningTreeError cancelled() { return {Kind::cancelled, {}}; }

    Kind kind() const { return kind_; }
    const std::string& message() const { return message_; }
    friend bool operator==(const OpeningTreeError& a, const OpeningTreeError& b) {
        return a.kind_ == b.kind_ && a.message_ == b.message_;
    }

private:
    OpeningTreeError(Kind kind, std::string message)
        : std::runtime_error(kind == Kind::conversionFailed      ? message
                             : kind == Kind::databaseUnavailable ? std::string("The database's games are not loaded")
                                                                 : std::string("The tree build was cancelled")),
          kind_(kind),
          message_(std::move(message)) {}
    Kind kind_;
    std::string message_;
};

// Shared between a caller and a running build; the build reads it between games and moves.
class OpeningTreeCancelToken {
public:
    void cancel() { cancelled_.store(true, std::memory_order_release); }
    bool isCancelled() const { return cancelled_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> cancelled_{false};
};

}  // namespace velmora
