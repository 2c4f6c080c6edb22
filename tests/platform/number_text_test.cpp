// Numbers to and from text: the portable forms (the browser build's) must read and write exactly as the
// standard library's floating-point from_chars and to_chars do here.
#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "platform/number_text.h"
#include "platform/random.h"

using namespace engine;

namespace {

// The reference for writing: to_chars without a format or precision gives the shortest text that
// reads back to the same value. It writes no closing zero byte, so the string is built from the
// two ends of the range.
template <class T> std::string StdShortest(T v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    EXPECT_EQ(ec, std::errc());
    return std::string(buf, end);
}

// The reference for reading. from_chars is content with a valid beginning, so the end is compared
// too: "1x" reads as 1 but stops before the x and is refused. The value goes into a local first,
// so a refused text leaves `out` as it was.
template <class T> bool StdParse(const std::string& s, T& out) {
    T v{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        return false;
    out = v;
    return true;
}

} // namespace

TEST(NumberText, PortableShortestTextIsTheLibrarys) {
    const double doubles[] = {0.1,
                              1.0 / 3,
                              2.0 / 3,
                              1e-5,
                              1e-4,
                              0.001,
                              123456.0,
                              1234567.0,
                              1e21,
                              1e22,
                              1e23,
                              5e-324,
                              1.7976931348623157e308,
                              100,
                              1e6,
                              0.5,
                              12.5,
                              4.35,
                              -7.25e-9,
                              9007199254740993.0,
                              0.000123,
                              3.14159265358979,
                              16,
                              1024,
                              1e15,
                              1e16,
                              1e17};
    for (double d : doubles) {
        EXPECT_EQ(detail::ShortestTextPortable(d), StdShortest(d)) << d;
        EXPECT_EQ(detail::ShortestTextPortable(-d), StdShortest(-d)) << -d;
    }
    const float floats[] = {
        0.1f,          1.f / 3,  0.5333333611488342f, 1e-5f, 1e-4f, 16777216.f, 16777218.f, 1e10f,
        3.4028235e38f, 1.4e-45f, 1.17549435e-38f,     0.02f, 60.f,  1080.f,     1e7f,       123456.f};
    // Floats need their own pass because the shortest text depends on the type: 0.1f is "0.1" as a
    // float, but widened to a double it would need "0.10000000149011612" to read back exactly.
    for (float f : floats) {
        EXPECT_EQ(detail::ShortestTextPortable(f), StdShortest(f)) << f;
        EXPECT_EQ(detail::ShortestTextPortable(-f), StdShortest(-f)) << -f;
    }
    // Many values of every size: bit patterns drawn at random.
    Random rng(20261224);
    // Random bits spread the values over all exponents, including the tiny denormals, where a
    // random range would give mostly large ones. The bits are copied with memcpy, as reading them
    // through a pointer of another type is undefined.
    for (int i = 0; i < 20000; ++i) {
        const std::uint32_t bits = rng.NextU32();
        float f = 0;
        static_assert(sizeof f == sizeof bits);
        std::memcpy(&f, &bits, sizeof f);
        // Infinities and NaNs have every exponent bit set, about 1 float pattern in 256. Skipping
        // one also skips this round's double.
        if (!std::isfinite(f))
            continue;
        ASSERT_EQ(detail::ShortestTextPortable(f), StdShortest(f)) << "bits " << bits;
        const std::uint64_t wide = (std::uint64_t{rng.NextU32()} << 32) | rng.NextU32();
        double d = 0;
        std::memcpy(&d, &wide, sizeof d);
        if (std::isfinite(d)) {
            ASSERT_EQ(detail::ShortestTextPortable(d), StdShortest(d)) << "bits " << wide;
        }
    }
}

TEST(NumberText, ShortestTextOfTheValuesThatAreNotNumbers) {
    EXPECT_EQ(detail::ShortestTextPortable(0.0), "0");
    EXPECT_EQ(detail::ShortestTextPortable(-0.0), "-0");
    EXPECT_EQ(detail::ShortestTextPortable(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(detail::ShortestTextPortable(-std::numeric_limits<float>::infinity()), "-inf");
    EXPECT_EQ(detail::ShortestTextPortable(std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(ShortestText(0.25f), "0.25");
    // The exponent has at least two digits, as in to_chars. This form takes 5 characters against 9
    // for "0.0000001", so it wins as the shorter.
    EXPECT_EQ(ShortestText(1e-7), "1e-07");
}

TEST(NumberText, PortableReadingAcceptsAndRefusesWhatTheLibraryDoes) {
    const char* texts[] = {
        "0",        "-0",   "1",       "1.5",    "-2.25",     ".5",           "5.",    "1e3", "1E3",
        "1e+3",     "1e-3", "-1.5e-7", "0.0001", "123456789", "3.4028234e38", "1e-30", "inf", "-inf",
        "infinity", "nan",  "INF",     "",       "-",         "+1",           " 1",    "1 ",  "1x",
        "0x10",     "e5",   "1e",      "1e+",    "..1",       "1.2.3",        "--1",   "1,5", "1e400",
        "-1e400",   "\t2",  "0x1p3",   "- 1",    "12abc"};
    for (const char* t : texts) {
        const std::string s = t;
        // No text in the list reads as -99, so a value still at -99 afterwards was not written.
        float want = -99, got = -99;
        const bool ok = StdParse(s, want);
        EXPECT_EQ(detail::ParseFloatPortable(s, got), ok) << "'" << s << "'";
        // A NaN is unequal even to itself, so for "nan" only the acceptance is compared.
        if (ok && !std::isnan(want)) {
            EXPECT_EQ(got, want) << "'" << s << "'";
        }
        double wantD = -99, gotD = -99;
        const bool okD = StdParse(s, wantD);
        EXPECT_EQ(detail::ParseDoublePortable(s, gotD), okD) << "'" << s << "'";
        if (okD && !std::isnan(wantD)) {
            EXPECT_EQ(gotD, wantD) << "'" << s << "'";
        }
        // This covers texts that are malformed and ones out of range: "1e400" is well formed but
        // too large for a double, and must leave the value alone too.
        if (!okD) {
            EXPECT_EQ(gotD, -99) << "a refused text changed the value: '" << s << "'";
        }
    }
}

TEST(NumberText, ShortestTextReadsBackExactly) {
    Random rng(7);
    for (int i = 0; i < 2000; ++i) {
        // The product lies between -1000 and 1000 and seldom has a short decimal form, so most
        // texts need nearly all the digits a float can ask for. Both the public pair and the
        // portable pair must bring back the exact value.
        const float f = rng.Range(-1e6f, 1e6f) * rng.Range(0.f, 1e-3f);
        float back = 0;
        ASSERT_TRUE(ParseFloat(ShortestText(f), back)) << ShortestText(f);
        ASSERT_EQ(back, f) << ShortestText(f);
        float portable = 0;
        ASSERT_TRUE(detail::ParseFloatPortable(detail::ShortestTextPortable(f), portable));
        ASSERT_EQ(portable, f);
    }
}

TEST(NumberText, WholeNumbersAreReadWholeAndWithinTheirType) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // The two ends of int are accepted and the number one above INT_MAX is refused, not wrapped or
    // clamped. A leading plus, spaces, a fraction or a hex prefix are refused as well.
    const Case cases[] = {
        {"12", true, 12},
        {"-3", true, -3},
        {"0", true, 0},
        {"2147483647", true, INT_MAX},
        {"-2147483648", true, INT_MIN},
        {"2147483648", false, 0},
        {"", false, 0},
        {"+1", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"1x", false, 0},
        {"1.5", false, 0},
        {"0x10", false, 0},
        {"-", false, 0},
    };
    for (const Case& c : cases) {
        int got = -99;
        EXPECT_EQ(ParseWhole(c.text, got), c.ok) << "'" << c.text << "'";
        // A refused text must leave the -99 in place; the 0 in the refused rows is never compared.
        EXPECT_EQ(got, c.ok ? c.value : -99) << "'" << c.text << "'";
    }
    long long big = 0;
    // The text refused for an int above fits a long long, so the limit comes from the type of the
    // target.
    EXPECT_TRUE(ParseWhole("2147483648", big));
    EXPECT_EQ(big, 2147483648LL);
}
