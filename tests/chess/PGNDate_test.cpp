#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "chess/ChessGame.h"
#include "chess/PGNDate.h"

using namespace velmora;

namespace {

// Runs the body with the process time zone set, then puts the old one back.
class TimeZone {
public:
    explicit TimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZone() {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

std::string day(std::optional<Instant> t) { return t ? pgnDate(*t) : "none"; }

class PGNDateInZone : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override { zone_.emplace(GetParam()); }
    void TearDown() override { zone_.reset(); }
    std::optional<TimeZone> zone_;
};

}  // namespace

TEST_P(PGNDateInZone, ReadsHeaderDateForms) {
    struct Case {
        const char* text;
        const char* day;
    } cases[] = {
        {"2024.05.12", "2024.05.12"},   {"2024.05.??", "2024.05.01"},  {"2024.??.??", "2024.01.01"},
        {"2024", "2024.01.01"},         {"2024.??", "2024.01.01"},     {"2024.", "2024.01.01"},
        {"99.12.31", "1999.12.31"},     {"05.06.07", "2005.06.07"},    {"0070.01.01", "1970.01.01"},
        {"12/25/2023", "2023.12.25"},   {"12-25-2023", "2023.12.25"},  {"2023-12-25", "2023.12.25"},
        {"25/12/2023", "2025.01.12"},   {"2024.02.30", "2024.03.01"},  {"1475.03.02", "1475.03.02"},
        {"  2024.05.12\n", "2024.05.12"}, {"2024.x.12", "2024.01.12"},
        {"2024-05-?\?", "none"},        {"2024-?\?-?\?", "none"},        {"????.??.??", "none"},
        {"?\?\?\?-?\?-?\?", "none"},         {"", "none"},                  {"   ", "none"},
        {"????.05.12", "none"},         {"May 2024", "none"},          {"20245", "none"},
        // Far beyond any calendar: no date rather than an overflowing instant.
        {"999999-99999999-2499", "none"}, {"99999.99999.99999999", "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(day(parsePGNDate(c.text)), c.day) << '"' << c.text << '"';
}

TEST_P(PGNDateInZone, WritesTheUtcDay) {
    Instant midnight = *parsePGNDate("2024.05.12");
    EXPECT_EQ(midnight.time_since_epoch(), std::chrono::microseconds(int64_t(1715472000) * 1000000));
    EXPECT_EQ(pgnDate(midnight + std::chrono::hours(23) + std::chrono::minutes(59)), "2024.05.12");
    EXPECT_EQ(pgnDate(midnight - std::chrono::seconds(1)), "2024.05.11");
    EXPECT_EQ(pgnDisplayDate(midnight), "5/12/24");

    ChessGame g;
    g.date = midnight;
    EXPECT_EQ(g.gameInfo().date, "2024.05.12");
}

TEST_P(PGNDateInZone, RangeByUtcDay) {
    Instant d = *parsePGNDate("2024.05.12") + std::chrono::hours(20);
    Instant same = *parsePGNDate("2024.05.12");
    Instant before = *parsePGNDate("2024.05.11");
    EXPECT_TRUE(isWithinPGNDateRange(d, same, same));
    EXPECT_FALSE(isWithinPGNDateRange(d, std::nullopt, before));
    EXPECT_FALSE(isWithinPGNDateRange(before, same, std::nullopt));
    EXPECT_TRUE(isWithinPGNDateRange(d, std::nullopt, std::nullopt));
}

INSTANTIATE_TEST_SUITE_P(Zones, PGNDateInZone, testing::Values("UTC", "America/New_York", "Asia/Tokyo"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (auto& c : n)
                                 if (c == '/') c = '_';
                             return n;
                         });
