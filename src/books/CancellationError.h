#pragma once
// The error a cancelled piece of work ends with (a caller's cancel check said stop).
#include <stdexcept>

namespace velmora {

class CancellationError : public std::runtime_error {
public:
    CancellationError() : std::runtime_error("The operation was cancelled.") {}
};

}  // namespace velmora
