// Engine options of the driver: checking values against what the engine announced, overrides,
// single options and the options each search wants.
#include <QString>

#include <algorithm>
#include <iterator>

#include "engine/DriverSupport.h"
#include "engine/EngineText.h"
#include "engine/UCIEngineDriver.h"
#include "engine/UCIProcess.h"
#include "platform/Log.h"

namespace velmora {

using Cat = Log::Category;

namespace {

// The options every search sets when their value changes.
constexpr const char* kSearchOptionNames[] = {"MultiPV", "UCI_AnalyseMode", "UCI_ShowWDL", "Ponder"};

// Secret option values stay out of the log.
std::string loggable(const std::string& name, const UCIOptionValue& value) {
    return isSecretOptionName(name) && value.valueCase() == UCIOptionValue::Case::string ? std::string("<redacted>")
                                                                                       : value.uciString();
}

} // namespace

std::optional<UCIOptionValue> UCIEngineDriver::normalizedOptionValue(const UCIOptionValue& value,
                                                                     const UCIOptionDefinition& definition) {
    auto clamp = [&](std::int64_t n) {
        if (!definition.min) return UCIOptionValue::makeInt(n);
        if (definition.max) n = std::min(n, *definition.max);
        return UCIOptionValue::makeInt(std::max(*definition.min, n));
    };
    using C = UCIOptionValue::Case;
    switch (definition.kind) {
    case UCIOptionKind::check:
        if (value.valueCase() == C::boolean) return value;
        if (value.valueCase() == C::string) return UCIOptionValue::fromString(*value.stringValue(), UCIOptionKind::check);
        return std::nullopt;
    case UCIOptionKind::spin: {
        if (value.valueCase() == C::integer) return clamp(*value.intValue());
        if (value.valueCase() != C::string) return std::nullopt;
        const std::string raw = *value.stringValue();
        const auto text = enginetext::trimWhitespaceAndNewlines(raw);
        if (text.empty()) return std::nullopt;
        auto number = enginetext::parseInt64(text);
        if (!number) return std::nullopt;
        return clamp(*number);
    }
    case UCIOptionKind::combo: {
        if (value.valueCase() != C::string) return std::nullopt;
        const std::string text(enginetext::trimWhitespaceAndNewlines(*value.stringValue()));
        if (!definition.choices || definition.choices->empty()) return UCIOptionValue::makeString(text);
        const QString wanted = QString::fromStdString(text);
        for (const auto& choice : *definition.choices)
            if (QString::fromStdString(choice).compare(wanted, Qt::CaseInsensitive) == 0)
                return UCIOptionValue::makeString(choice);
        return std::nullopt;
    }
    case UCIOptionKind::string:
        if (value.valueCase() == C::string) return value;
        return std::nullopt;
    case UCIOptionKind::button: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> UCIEngineDriver::normalizedOptionCommand(const std::string& name, const UCIOptionValue& value,
                                                                    bool logMissingOption) const {
    auto it = optionDefinitions_.find(name);
    if (it == optionDefinitions_.end()) {
        if (logMissingOption) VLOG_INFO(Cat::Engine, "Skipping unsupported engine option: " + name);
        return std::nullopt;
    }
    const auto& definition = it->second;
    if (definition.kind == UCIOptionKind::button) return "setoption name " + definition.name;
    auto normalized = normalizedOptionValue(value, definition);
    if (!normalized) {
        VLOG_INFO(Cat::Engine, "Skipping invalid value for engine option " + definition.name + ": " +
                                   loggable(definition.name, value));
        return std::nullopt;
    }
    if (!(*normalized == value))
        VLOG_DEBUG(Cat::Engine, "Clamped engine option " + definition.name + " from " + loggable(definition.name, value) +
                                    " to " + loggable(definition.name, *normalized));
    return "setoption name " + definition.name + " value " + normalized->uciString();
}

QCoro::Task<void> UCIEngineDriver::applyOptionOverrides(std::map<std::string, UCIOptionValue> overrides) {
    if (overrides.empty()) co_return;
    QPointer<UCIEngineDriver> self(this);
    VLOG_DEBUG(Cat::Engine, "Applying " + std::to_string(overrides.size()) + " option overrides");
    for (const auto& [name, value] : overrides) {
        auto command = normalizedOptionCommand(name, value, true);
        if (!command || !uciProcess_) continue;
        try {
            send(*command);
            appliedOverrides_.insert_or_assign(name, value);
            rememberSearchOption(name, value, true);
        } catch (const UCIError& error) {
            rememberSearchOption(name, value, false);
            VLOG_ERROR(Cat::Engine, "Failed to set option " + name + ": " + error.what());
        }
    }
    if (state_.kind() == UCIEngineState::Kind::ready) co_await sendIsReady();
}

QCoro::Task<void> UCIEngineDriver::setOption(std::string name, UCIOptionValue value) {
    if (!isReady()) throw UCIError::notReady();
    auto command = normalizedOptionCommand(name, value, true);
    if (!command) throw UCIError::configurationError("Unsupported or invalid option: " + name);
    if (isAnalyzing()) {
        // An engine takes options only between searches: Stockfish waits for the search inside
        // "setoption name Threads" and then reads no "stop" any more. Sent when the search ends.
        deferOptionCommand(name, *command, value);
        VLOG_DEBUG(Cat::Engine, "Deferred option until the search ends: " + name + " = " + loggable(name, value));
    } else {
        try {
            send(*command);
        } catch (const UCIError&) {
            rememberSearchOption(name, value, false);
            throw;
        }
        rememberSearchOption(name, value, true);
        VLOG_DEBUG(Cat::Engine, "Set option: " + name + " = " + loggable(name, value));
    }
    appliedOverrides_.insert_or_assign(name, value);
    if (currentConfig_) storeOverrideInRegistry(name, value);
    if (state_.kind() == UCIEngineState::Kind::ready) co_await sendIsReady();
}

void UCIEngineDriver::deferOptionCommand(const std::string& name, std::string command, std::optional<UCIOptionValue> value) {
    // A later value of the same option replaces the waiting one; buttons are pressed once each.
    if (value) {
        auto same = std::find_if(deferredOptions_.begin(), deferredOptions_.end(),
                                 [&](const DeferredOption& d) { return d.name == name && d.value; });
        if (same != deferredOptions_.end()) deferredOptions_.erase(same);
    }
    deferredOptions_.push_back({name, std::move(command), std::move(value)});
}

void UCIEngineDriver::sendDeferredOptions() {
    auto waiting = std::exchange(deferredOptions_, {});
    for (auto& option : waiting) {
        try {
            send(option.command);
            if (option.value) rememberSearchOption(option.name, *option.value, true);
            VLOG_DEBUG(Cat::Engine, "Sent deferred option: " + option.name);
        } catch (const UCIError& error) {
            if (option.value) rememberSearchOption(option.name, *option.value, false);
            VLOG_ERROR(Cat::Engine, "Failed to set option " + option.name + ": " + error.what());
        }
    }
}

void UCIEngineDriver::storeOverrideInRegistry(const std::string& name, const UCIOptionValue& value) {
    auto* registry = DriverEngineRegistry::current();
    if (!registry) return;
    try {
        // The stored record, not the launch copy: edits made since the launch are kept.
        EngineConfig record = registry->engine(currentConfig_->id).value_or(*currentConfig_);
        record.optionOverrides.insert_or_assign(name, value);
        registry->updateEngine(record);
    } catch (const std::exception&) {
    }
}

QCoro::Task<void> UCIEngineDriver::triggerOption(std::string name) {
    if (!isReady()) throw UCIError::notReady();
    auto it = optionDefinitions_.find(name);
    if (it == optionDefinitions_.end() || it->second.kind != UCIOptionKind::button)
        throw UCIError::configurationError("Option " + name + " is not a button type");
    if (isAnalyzing()) {
        deferOptionCommand(name, "setoption name " + name, std::nullopt);
        VLOG_DEBUG(Cat::Engine, "Deferred option button until the search ends: " + name);
        co_return;
    }
    send("setoption name " + name);
    VLOG_DEBUG(Cat::Engine, "Triggered option button: " + name);
    co_return;
}

std::optional<UCIOptionValue> UCIEngineDriver::effectiveValue(const std::string& name) const {
    if (currentConfig_) return currentConfig_->effectiveValue(name);
    auto it = optionDefinitions_.find(name);
    if (it == optionDefinitions_.end()) return std::nullopt;
    return it->second.defaultValue;
}

std::optional<UCIEngineDriver::SearchOptionUpdate>
UCIEngineDriver::pendingSearchOptionCommand(const std::string& name, const UCIOptionValue& value,
                                            bool logMissingOption) const {
    auto it = optionDefinitions_.find(name);
    if (it == optionDefinitions_.end()) {
        if (logMissingOption) VLOG_INFO(Cat::Engine, "Skipping unsupported engine option: " + name);
        return std::nullopt;
    }
    const auto& definition = it->second;
    if (definition.kind == UCIOptionKind::button) return std::nullopt;
    auto normalized = normalizedOptionValue(value, definition);
    if (!normalized) {
        VLOG_INFO(Cat::Engine, "Skipping invalid value for engine option " + definition.name + ": " +
                                   loggable(definition.name, value));
        return std::nullopt;
    }
    std::optional<UCIOptionValue> baseline;
    if (auto applied = lastAppliedSearchOptions_.find(definition.name); applied != lastAppliedSearchOptions_.end())
        baseline = applied->second;
    if (!baseline && currentConfig_)
        if (auto configured = currentConfig_->effectiveValue(definition.name))
            baseline = normalizedOptionValue(*configured, definition);
    if (!baseline && definition.defaultValue) baseline = normalizedOptionValue(*definition.defaultValue, definition);
    if (baseline && *baseline == *normalized) return std::nullopt;
    return SearchOptionUpdate{"setoption name " + definition.name + " value " + normalized->uciString(), definition.name,
                              *normalized};
}

// A search option sent outside a search start is what the engine holds now, so the next search
// compares against it; after a failed send nobody knows, and the next search sends its value.
void UCIEngineDriver::rememberSearchOption(const std::string& name, const UCIOptionValue& value, bool sent) {
    if (std::find(std::begin(kSearchOptionNames), std::end(kSearchOptionNames), name) == std::end(kSearchOptionNames))
        return;
    auto it = optionDefinitions_.find(name);
    if (it == optionDefinitions_.end() || it->second.kind == UCIOptionKind::button) return;
    auto normalized = sent ? normalizedOptionValue(value, it->second) : std::nullopt;
    if (normalized) lastAppliedSearchOptions_.insert_or_assign(it->second.name, *normalized);
    else lastAppliedSearchOptions_.erase(it->second.name);
}

std::vector<UCIEngineDriver::SearchOptionUpdate> UCIEngineDriver::plannedSearchOptionUpdates(const SearchLimits& limits) {
    std::vector<SearchOptionUpdate> updates;
    auto add = [&](const char* name, UCIOptionValue value, bool log) {
        if (auto update = pendingSearchOptionCommand(name, value, log)) updates.push_back(std::move(*update));
    };
    add(kSearchOptionNames[0], UCIOptionValue::makeInt(limits.multipv), true);
    add(kSearchOptionNames[1], UCIOptionValue::makeBool(true), false);
    add(kSearchOptionNames[2], UCIOptionValue::makeBool(limits.showWDL), false);
    add(kSearchOptionNames[3], UCIOptionValue::makeBool(false), true);
    return updates;
}

} // namespace velmora
