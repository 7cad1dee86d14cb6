#pragma once
// "Paste PGN and Add to DiVivov": the clipboard's PGN games are filed into My Games without
// duplicates, and every outcome ends in one alert. A game that could not be saved is counted as
// a failure, never as a duplicate: the user must not be told it was already there.

#include "lifecycle/LifecycleAlert.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velmora {

class AppState;
class DatabaseModificationTracker;

namespace MyGamesPaste {

struct Counts {
    int added = 0;
    int skipped = 0; // already in My Games
    int failed = 0;  // could not be saved
    friend bool operator==(const Counts&, const Counts&) = default;
};

// "Added 1 game to DiVivov (2 duplicates skipped)." with the failures named after it.
QString summaryText(const Counts& counts);

struct Result {
    LifecycleAlert alert;
    Counts counts;
};

// `clipboardText`: the pasteboard's plain text, none when it holds no text.
QCoro::Task<Result> paste(std::optional<QString> clipboardText, AppState& appState, DatabaseModificationTracker& tracker);

} // namespace MyGamesPaste
} // namespace velmora
