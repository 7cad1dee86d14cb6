#include "browser/BinaryPaging.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

namespace {

std::optional<int64_t> wholeNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return int64_t(v);
}

}  // namespace

int64_t BinaryPaging::windowSize() const { return std::clamp<int64_t>(loadedEnd - loadedStart, 1, 100000); }

int64_t BinaryPaging::previousStart() const { return std::max<int64_t>(loadedStart - windowSize(), 0); }

int64_t BinaryPaging::nextStart() const { return std::min<int64_t>(loadedStart + windowSize(), largestStart()); }

std::optional<BinaryPaging::Request> BinaryPaging::typedRange(const QString& startText, const QString& endText) const
{
    if (total < 1) return std::nullopt;
    const int64_t start0 = std::max<int64_t>(loadedStart + 1, 1);
    const int64_t end0 = std::max<int64_t>(loadedEnd, start0);
    const int64_t start = wholeNumber(startText).value_or(start0);
    const int64_t end = wholeNumber(endText).value_or(end0);
    int64_t first, last;
    if (start >= 1) {
        first = std::min(start, total);
        last = std::max(end, first);
    } else {
        first = 1;
        last = std::max<int64_t>(end, 1);
    }
    last = std::min(last, total);
    const int64_t count = std::clamp<int64_t>(last - first + 1, 1, 100000);
    return Request{first - 1, count};
}

std::optional<int64_t> BinaryPaging::sliderStart(double value)
{
    const double x = std::round(value);
    if (!std::isfinite(x) || x < double(std::numeric_limits<int64_t>::min()) ||
        x >= double(std::numeric_limits<int64_t>::max()))
        return std::nullopt;
    return int64_t(x);
}

BinaryPaging::Controls BinaryPaging::sync(bool binary, int64_t total, int64_t loadedStart, int64_t loadedEnd)
{
    Controls c;
    if (binary && total > 0) {
        const BinaryPaging p{total, loadedStart, loadedEnd};
        const int64_t largest = std::max<int64_t>(total - p.windowSize(), 0);
        const int64_t s = std::clamp<int64_t>(loadedStart, 0, largest);
        c.slider = double(s);
        c.startText = QString::number(s + 1);
        c.endText = QString::number(std::min(std::max(loadedEnd, s + 1), total));
        return c;
    }
    c.startText = binary ? QStringLiteral("1") : QString();
    c.endText = binary ? QStringLiteral("1") : QString();
    return c;
}

}  // namespace velmora
