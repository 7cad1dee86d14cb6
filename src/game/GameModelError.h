#pragma once
// A refusal of the game model with its error domain and code; what() is the message.
#include <stdexcept>
#include <string>

namespace velmora {

class GameModelError : public std::runtime_error {
public:
    GameModelError(std::string domain, int code, const std::string& message)
        : std::runtime_error(message), domain_(std::move(domain)), code_(code) {}

    const std::string& domain() const { return domain_; }
    int code() const { return code_; }
    std::string message() const { return what(); }

    // Refusals of programmatic moves: domain "GameViewModel", codes 10 to 14.
    static constexpr const char* kModelDomain = "GameViewModel";
    enum Code {
        promotionPending = 10,  // "Promotion pending"
        noPieceAtSource = 11,   // "No piece at e4"
        wrongSideToMove = 12,   // "Not Black to move"
        illegalMove = 13,       // "Illegal move: e2-e5"
        moveNotApplied = 14,    // "Move application failed: e2-e4"
    };
    // The scripted entry's error: domain "Playback", code 2, the model's message.
    static constexpr const char* kPlaybackDomain = "Playback";
    static constexpr int kScriptedMoveFailed = 2;

private:
    std::string domain_;
    int code_;
};

}  // namespace velmora
