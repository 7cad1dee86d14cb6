#pragma once
#include <stdexcept>
#include <string>

namespace velmora {

// Errors of the rules core; what() is the description text.
class ChessError : public std::runtime_error {
public:
    enum class Kind { invalidFEN, invalidMove, gameOver };

    static ChessError invalidFEN(const std::string& reason) { return {Kind::invalidFEN, reason}; }
    static ChessError invalidMove(const std::string& reason) { return {Kind::invalidMove, reason}; }
    static ChessError gameOver() { return {Kind::gameOver, {}}; }

    Kind kind() const { return kind_; }
    const std::string& reason() const { return reason_; }
    std::string description() const { return what(); }

private:
    ChessError(Kind k, std::string reason)
        : std::runtime_error(k == Kind::invalidFEN    ? "Invalid FEN: " + reason
                             : k == Kind::invalidMove ? "Invalid move: " + reason
                                                      : std::string("Game is over")),
          kind_(k), reason_(std::move(reason)) {}
    Kind kind_;
    std::string reason_;
};

}  // namespace velmora
