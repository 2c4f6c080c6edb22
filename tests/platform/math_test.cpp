/*
 * Checks the engine's vector, colour and random-number functions against small results that can be
 * worked out by hand. Results that may round, such as angles and lengths, are compared within a
 * tolerance, and simple ones exactly. The random tests draw many values from fixed seeds, so a
 * failing run can be repeated with the same draws.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/math.h"
#include "platform/random.h"

using namespace engine;

TEST(Math, AngleIsBetweenZeroAndOneEighty) {
    struct Case {
        Vector3 a, b;
        float deg;
    };
    // The last case holds a zero vector, which has no direction: the angle must come out as 0, not
    // as the NaN that dividing by its length would give.
    const Case cases[] = {{{0, 1, 0}, {0, 1, 0}, 0},    {{1, 0, 0}, {0, 1, 0}, 90},
                          {{0, -1, 0}, {0, 1, 0}, 180}, {{1, 1, 0}, {0, 1, 0}, 45},
                          {{-3, 0, 0}, {0, 2, 0}, 90},  {{0, 0, 0}, {0, 1, 0}, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(Angle(c.a, c.b), c.deg, 1e-3) << c.a.x << "," << c.a.y;
}

TEST(Math, NormaliseKeepsZeroAtZero) {
    EXPECT_EQ(Normalize(Vector3{}), Vector3{});
    EXPECT_NEAR(Normalize(Vector3{3, 4, 0}).x, 0.6f, 1e-6);
    EXPECT_EQ(Normalize(Vector2{}), Vector2{});
}

TEST(Math, ReflectAboutANormal) {
    // Reflecting takes away twice the part along the normal: (1, -1) has -1 along (0, 1), so y
    // goes from -1 to 1 and x stays.
    EXPECT_EQ(Reflect(Vector3{1, -1, 0}, Vector3{0, 1, 0}), (Vector3{1, 1, 0}));
    EXPECT_EQ(Reflect(Vector2{1, 0}, Vector2{-1, 0}), (Vector2{-1, 0}));
}

TEST(Math, LerpClampsItsFactor) {
    EXPECT_FLOAT_EQ(Lerp(2.f, 4.f, 0.5f), 3.f);
    EXPECT_FLOAT_EQ(Lerp(2.f, 4.f, 2.f), 4.f);
    EXPECT_FLOAT_EQ(Lerp(2.f, 4.f, -1.f), 2.f);
    EXPECT_EQ(Lerp(Color(0, 0, 0, 0), Color(1, 1, 1, 1), 0.25f), Color(0.25f, 0.25f, 0.25f, 0.25f));
}

TEST(Math, MoveTowardsNeverOvershoots) {
    Vector3 a{0, 0, 0}, b{1, 0, 0};
    EXPECT_EQ(MoveTowards(a, b, 0.25f), (Vector3{0.25f, 0, 0}));
    EXPECT_EQ(MoveTowards(a, b, 5.f), b);
    EXPECT_EQ(MoveTowards(b, b, 1.f), b);
}

TEST(Random, FloatRangeIncludesBothEndsAndStaysInside) {
    Random r(3);
    float lo = 1, hi = 0;
    for (int i = 0; i < 200000; ++i) {
        float v = r.Range(0.f, 0.6f);
        ASSERT_GE(v, 0.f);
        ASSERT_LE(v, 0.6f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // The outer 1e-4 at either end is 1/6000 of the range, so 200000 even draws land there about
    // 33 times.
    EXPECT_LT(lo, 1e-4f);
    EXPECT_GT(hi, 0.6f - 1e-4f);
}

TEST(Random, IntRangeIsInclusiveAndTakesSwappedBounds) {
    Random r(5);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i)
        seen.insert(r.Range(1, 4));
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4}));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(r.Range(3, 3), 3);
    std::set<int> swapped;
    for (int i = 0; i < 2000; ++i)
        swapped.insert(r.Range(6, 4));
    EXPECT_EQ(swapped, (std::set<int>{4, 5, 6}));
}

TEST(Random, SameSeedSameSequence) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        auto x = a.NextU32();
        EXPECT_EQ(x, b.NextU32());
        differs |= x != c.NextU32();
    }
    EXPECT_TRUE(differs);
}
