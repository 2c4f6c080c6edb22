// Trigonometry with the same bits everywhere: it must agree with the C library to within a few units of a
// double's last place, and keep the signs and quadrants of std::atan2.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/portable_math.h"
#include "platform/random.h"

using namespace engine;

namespace {
// A few units of the last place of a double near 1.
constexpr double kClose = 4e-16;
constexpr double kPi = 3.14159265358979323846;
} // namespace

TEST(PortableMath, SinAndCosAgreeWithTheLibrary) {
    Random rng(11);
    for (int i = 0; i < 20000; ++i) {
        // Angles of the game (a few turns either way) and some far beyond.
        const double x = i % 10 == 0 ? rng.Range(-1e5f, 1e5f) : rng.Range(-20.f, 20.f);
        ASSERT_NEAR(PortableSin(x), std::sin(x), kClose) << x;
        ASSERT_NEAR(PortableCos(x), std::cos(x), kClose) << x;
    }
    const double exact[] = {0, kPi / 6, kPi / 4, kPi / 2, kPi, 3 * kPi / 2, -kPi / 3, 1e-9, -1e-300};
    for (double x : exact) {
        EXPECT_NEAR(PortableSin(x), std::sin(x), kClose) << x;
        EXPECT_NEAR(PortableCos(x), std::cos(x), kClose) << x;
    }
    EXPECT_EQ(PortableSin(0.0), 0.0);
    EXPECT_EQ(PortableCos(0.0), 1.0);
    // A float angle in degrees, as an aim is given, turned to floats the way the game does.
    for (float degrees = -80; degrees <= 80; degrees += 0.37f) {
        const float r = degrees * 0.0174532925199433f;
        EXPECT_NEAR(static_cast<float>(PortableSin(r)), std::sin(r), 2e-7f) << degrees;
        EXPECT_NEAR(static_cast<float>(PortableCos(r)), std::cos(r), 2e-7f) << degrees;
    }
}

TEST(PortableMath, Atan2AgreesWithTheLibraryInEveryQuadrant) {
    Random rng(5);
    for (int i = 0; i < 20000; ++i) {
        const double y = rng.Range(-100.f, 100.f) * (i % 7 == 0 ? 1e-4 : 1.0);
        const double x = rng.Range(-100.f, 100.f) * (i % 11 == 0 ? 1e3 : 1.0);
        ASSERT_NEAR(PortableAtan2(y, x), std::atan2(y, x), 2 * kClose * 4) << y << ", " << x;
    }
    struct Case {
        double y, x;
    };
    const Case edges[] = {{0, 1},      {1, 0},       {0, -1},
                          {-1, 0},     {1, 1},       {-1, -1},
                          {1e-300, 1}, {1, -0.0},    {2, 2 * 0.2679491924311227},
                          {1, 1e300},  {0.0, 0.0},   {-0.0, 0.0},
                          {0.0, -0.0}, {-0.0, -0.0}, {-0.0, -5},
                          {0.0, -5}};
    for (const Case& c : edges) {
        const double want = std::atan2(c.y, c.x), got = PortableAtan2(c.y, c.x);
        EXPECT_NEAR(got, want, 4 * kClose) << c.y << ", " << c.x;
        EXPECT_EQ(std::signbit(got), std::signbit(want)) << c.y << ", " << c.x;
    }
    EXPECT_TRUE(std::isnan(PortableAtan2(std::numeric_limits<double>::quiet_NaN(), 1)));
}
