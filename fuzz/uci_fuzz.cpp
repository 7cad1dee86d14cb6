// Feeds arbitrary engine output, line by line, to the UCI line readers and checks what they let
// through: best moves are move tokens, option definitions survive their stored form.
//
// The fuzz build leaves out the Qt modules; the line readers need none, so their sources are
// compiled here directly.
#include "engine/AnalysisModels.cpp"
#include "engine/EngineText.cpp"
#include "engine/UCIOption.cpp"
#include "engine/UCIParsers.cpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace velmora;

namespace {

bool isMoveToken(std::string_view move) {
    return UCIParsers::isValidUCIMove(move) || move == "(none)" || move == "0000";
}

void checkLine(std::string_view line) {
    const auto event = UCIParsers::parseUCILine(line);
    if (auto option = UCIParsers::parseOption(line)) {
        if (UCIOptionDefinition::fromJSON(option->toJSON()) != *option) __builtin_trap();
    }
    if (!event) return;
    if (auto* best = event->as<UCIEvent::BestMove>()) {
        if (!isMoveToken(best->move)) __builtin_trap();
        if (best->ponder && !UCIParsers::isValidUCIMove(*best->ponder)) __builtin_trap();
    }
    if (auto* info = event->as<UCIEvent::Info>()) (void)UCIParsers::debugDescription(info->fields);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        checkLine(text.substr(start, end - start));
        start = end + 1;
    }
    return 0;
}
