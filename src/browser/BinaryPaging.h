#pragma once
// The arithmetic of the paging controls of a binary database: the window size W follows what is
// loaded (1 to 100,000), the largest window start S = total - W, and the typed range.
#include <QString>

#include <cstdint>
#include <optional>

namespace velmora {

struct BinaryPaging {
    int64_t total = 0;
    int64_t loadedStart = 0;
    int64_t loadedEnd = 0;

    int64_t windowSize() const;
    int64_t largestStart() const { return total - windowSize(); }
    bool showsRows() const { return largestStart() > 0; }
    bool canGoBack() const { return loadedStart != 0; }
    bool canGoForward() const { return loadedEnd < total; }
    int64_t firstStart() const { return 0; }
    int64_t previousStart() const;
    int64_t nextStart() const;
    int64_t lastStart() const { return largestStart(); }

    struct Request {
        int64_t start = 0;
        int64_t size = 1;
        friend bool operator==(const Request&, const Request&) = default;
    };
    // The window the typed one-based Start and End ask for; nothing without games.
    std::optional<Request> typedRange(const QString& startText, const QString& endText) const;
    // Where a released slider asks to start (rounded, halves away from zero); nothing when it
    // is not a finite number a start can be.
    static std::optional<int64_t> sliderStart(double value);

    // The controls rewritten from the loaded window.
    struct Controls {
        double slider = 0;
        QString startText;
        QString endText;
        friend bool operator==(const Controls&, const Controls&) = default;
    };
    static Controls sync(bool binary, int64_t total, int64_t loadedStart, int64_t loadedEnd);
};

}  // namespace velmora
