// Trigonometry that gives the same bits on every platform. The C libraries round their sin, cos and atan2 in
// their own ways (glibc on a desktop, musl in a browser build), and one last bit of an aim is enough for a
// game to go another way. These are computed in double precision with the basic operations alone (+, -, *,
// /, which every platform rounds alike), to within a few units of the last place of a double.
#pragma once

namespace engine {

/// The sine of `radians`, the same on every platform for |radians| below 1e6 (beyond, the C library's).
double PortableSin(double radians);
/// The cosine of `radians`, the same on every platform for |radians| below 1e6 (beyond, the C library's).
double PortableCos(double radians);
/// The angle of the point (x, y) from the x axis, in radians from -pi to pi, with std::atan2's answers for
/// zeros of either sign; the same on every platform for finite x and y (otherwise the C library's).
double PortableAtan2(double y, double x);

} // namespace engine
