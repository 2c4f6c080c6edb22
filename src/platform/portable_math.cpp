#include "platform/portable_math.h"

#include <cmath>

namespace engine {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = 1.57079632679489661923;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
// pi/2 split in two, so that k * kHalfPiHigh is exact for the k of angles below kLargest: the rest of a
// reduction keeps its precision.
constexpr double kHalfPiHigh = 1.57079632673412561417e+00;
constexpr double kHalfPiLow = 6.07710050650619224932e-11;
// Above this the two-part reduction loses precision; no angle of the game comes near it.
constexpr double kLargest = 1e6;

// sin and cos on [-pi/4, pi/4]: the classic minimax polynomials (those of fdlibm).
double KernelSin(double x) {
    const double z = x * x;
    const double p = -1.66666666666666324348e-01 +
                     z * (8.33333333332248946124e-03 +
                          z * (-1.98412698298579493134e-04 +
                               z * (2.75573137070700676789e-06 +
                                    z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10))));
    return x + x * z * p;
}

double KernelCos(double x) {
    const double z = x * x;
    const double p = 4.16666666666666019037e-02 +
                     z * (-1.38888888888741095749e-03 +
                          z * (2.48015872894767294178e-05 +
                               z * (-2.75573143513906633035e-07 +
                                    z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11))));
    return 1.0 - 0.5 * z + z * z * p;
}

// x = r + k * pi/2 with |r| <= pi/4 (about); returns r and sets the quadrant k mod 4.
double Reduce(double x, int& quadrant) {
    const double k = std::nearbyint(x * kTwoOverPi);
    quadrant = static_cast<int>(static_cast<long long>(k) & 3);
    return (x - k * kHalfPiHigh) - k * kHalfPiLow;
}

// atan on [0, 1]: above tan(pi/12) through atan(t) = pi/6 + atan((t*sqrt3 - 1) / (t + sqrt3)), then the
// series, whose terms fall below 1e-17 by the fifteenth.
double AtanUnit(double t) {
    constexpr double kSqrt3 = 1.73205080756887729353;
    constexpr double kTanPiOver12 = 0.26794919243112270647;
    double offset = 0;
    if (t > kTanPiOver12) {
        t = (t * kSqrt3 - 1.0) / (t + kSqrt3);
        offset = kPi / 6;
    }
    const double z = t * t;
    double sum = 0;
    for (int k = 15; k >= 1; --k)
        sum = z * ((k % 2 ? -1.0 : 1.0) / (2.0 * k + 1.0) + sum);
    return offset + (t + t * sum);
}

} // namespace

double PortableSin(double x) {
    if (!(std::fabs(x) < kLargest))
        return std::sin(x);
    int q = 0;
    const double r = Reduce(x, q);
    switch (q) {
    case 0:
        return KernelSin(r);
    case 1:
        return KernelCos(r);
    case 2:
        return -KernelSin(r);
    default:
        return -KernelCos(r);
    }
}

double PortableCos(double x) {
    if (!(std::fabs(x) < kLargest))
        return std::cos(x);
    int q = 0;
    const double r = Reduce(x, q);
    switch (q) {
    case 0:
        return KernelCos(r);
    case 1:
        return -KernelSin(r);
    case 2:
        return -KernelCos(r);
    default:
        return KernelSin(r);
    }
}

double PortableAtan2(double y, double x) {
    if (!std::isfinite(x) || !std::isfinite(y))
        return std::atan2(y, x);
    if (x == 0 && y == 0)
        return std::signbit(x) ? std::copysign(kPi, y) : std::copysign(0.0, y);
    const double ax = std::fabs(x), ay = std::fabs(y);
    double a = ay <= ax ? AtanUnit(ay / ax) : kHalfPi - AtanUnit(ax / ay);
    if (std::signbit(x))
        a = kPi - a;
    return std::signbit(y) ? -a : a;
}

} // namespace engine
