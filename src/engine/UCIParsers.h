#pragma once
// Turns engine output lines into typed events. Pure functions: no state, no I/O, nothing thrown.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/UCIEvent.h"

namespace velmora::UCIParsers {

std::optional<UCIEvent> parseUCILine(std::string_view line);
std::optional<std::string> parseIdName(std::string_view line);
std::optional<std::string> parseIdAuthor(std::string_view line);
std::optional<UCIOptionDefinition> parseOption(std::string_view line);
std::optional<UCIEvent::InfoFields> parseInfo(std::string_view line);
std::optional<std::pair<std::string, std::optional<std::string>>> parseBestMove(std::string_view line);
bool isValidUCIMove(std::string_view text);
bool isValidOptionName(std::string_view name);
std::string debugDescription(const UCIEvent::InfoFields& fields);

} // namespace velmora::UCIParsers
