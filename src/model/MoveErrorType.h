#pragma once

namespace velmora {

// Move error kinds of the AI annotation service, read from error NAGs by the evaluation reader.
enum class MoveErrorType { blunder, mistake, inaccuracy };

} // namespace velmora
