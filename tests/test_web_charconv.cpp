// The browser build's stand-ins for floating-point std::to_chars and std::from_chars (its C++
// library has neither), held against the standard functions here, where both exist.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <system_error>

#include "core/charconv_web.hpp"

namespace {

// The 400 bytes hold the shortest text of any double, even in positional form, where the largest
// one has 309 digits. std::to_chars writes no closing NUL, so the string has to end at res.ptr.
std::string standard_digits(double value, std::chars_format format) {
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, format);
    return std::string(buf, res.ptr);
}

// Succeeds only when the whole text was used: std::from_chars reads the 5 of "5x" without an
// error, but ptr then stops at the x, so the text counts as refused.
bool standard_parse(const std::string& text, double& value) {
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
}

}  // namespace

TEST(WebCharconv, ShortestDigitsMatchTheStandardLibrary) {
    std::vector<double> values = {0.0, -0.0, 1.0, 62.0, 59.9, 61.56666666666666, 0.1, 0.00005, 5e-05, -0.1,
                                  359.5, 1e15, 1e16, 1.5e16, 123456789012345678.0, 0.0001, 0.00012345,
                                  std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::denorm_min(), 2.0 / 3.0, 100.0, 1e-300};
    // Beats as the clock makes them, and doubles of every size.
    std::mt19937_64 random(12);
    // std::ldexp keeps each of these below 2^60, about 1.15e18, so of them only nonzero ones
    // nearer to 0 than 1e-6 go without the positional comparison below.
    for (int i = 0; i < 2000; ++i) values.push_back(std::ldexp(std::uniform_real_distribution<double>(-1, 1)(random),
                                                               std::uniform_int_distribution<int>(-60, 60)(random)));
    // The second step gives 997 * 100 / 60000 - 0.1, about 1.5617; the division and the
    // subtraction both round, so such values can need up to 17 digits.
    for (int ms = 0; ms < 216000; ms += 997) values.push_back(ms * 100.0 / 60000.0 - 0.1);
    for (double v : values) {
        SCOPED_TRACE(v);
        EXPECT_EQ(web_shortest_digits(v, true), standard_digits(v, std::chars_format::scientific));
        // Positional text of numbers far from 1 is long; the farewell writes those in exponent form.
        if (v == 0.0 || (std::fabs(v) >= 1e-6 && std::fabs(v) < 1e20)) {
            EXPECT_EQ(web_shortest_digits(v, false), standard_digits(v, std::chars_format::fixed));
        }
    }
    EXPECT_EQ(web_shortest_digits(std::numeric_limits<double>::infinity(), true), "inf");
    EXPECT_EQ(web_shortest_digits(-std::numeric_limits<double>::infinity(), false), "-inf");
}

TEST(WebCharconv, DecimalsReadAsTheStandardLibraryReadsThem) {
    // 4.9e-324 rounds to the smallest subnormal double, while -2e-324 lies below half of it and
    // rounds to zero; 0e-999 is exactly zero whatever its exponent.
    const char* texts[] = {"217", "57.6", "-0.1", "359.5", "0", "-0", ".5", "5.", "1e2", "1E-2", "-1.5e+1",
                           "", "-", "+5", " 5", "5 ", "0x10", "-0x10", "abc", "5x", "1e", "nan", "inf", "--1",
                           "1..2", "١", "1e-400", "-2e-324", "0e-999", "0.000e5", "4.9e-324", "1e-310", "1e400"};
    for (const char* text : texts) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        double standard = 0.0, web = 0.0;
        const bool standard_ok = standard_parse(text, standard);
        EXPECT_EQ(web_parse_decimal(text, web), standard_ok);
        // NaN is unequal even to itself, so for "nan" only the acceptance is compared.
        if (standard_ok && !std::isnan(standard)) {
            EXPECT_EQ(web, standard);
        }
    }
}
