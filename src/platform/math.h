// Value types of the scene: vectors, colours, rectangles, and the small helpers the game uses on them.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

/// Pi in single precision.
inline constexpr float kPi = 3.14159265358979f;
/// A full turn in radians, in double precision: for phases of clocks that run for hours.
inline constexpr double kTau = 6.283185307179586;
/// Degrees per radian.
inline constexpr float kRad2Deg = 57.2957795130823f;
/// Radians per degree.
inline constexpr float kDeg2Rad = 0.0174532925199433f;

/// A point or direction in world units (x right, y up, z into the screen).
struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3& operator+=(Vector3 o) { return *this = *this + o; }
    constexpr Vector3& operator-=(Vector3 o) { return *this = *this - o; }
    constexpr Vector3& operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const Vector3&) const = default;

    /// Length of the vector.
    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    /// Squared length of the vector.
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }

    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 Up() { return {0, 1, 0}; }
    static constexpr Vector3 Down() { return {0, -1, 0}; }
};

constexpr Vector3 operator*(float s, Vector3 v) {
    return v * s;
}

/// A point or direction in the plane of the play field, or in UI units.
struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    /// Drops z.
    constexpr explicit Vector2(Vector3 v) : x(v.x), y(v.y) {}

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vector2& operator+=(Vector2 o) { return *this = *this + o; }
    constexpr Vector2& operator-=(Vector2 o) { return *this = *this - o; }
    constexpr bool operator==(const Vector2&) const = default;

    /// Length of the vector.
    float Magnitude() const { return std::sqrt(x * x + y * y); }
    /// Squared length of the vector.
    constexpr float SqrMagnitude() const { return x * x + y * y; }
    /// The vector with z = 0.
    constexpr Vector3 To3(float z = 0) const { return {x, y, z}; }
};

constexpr Vector2 operator*(float s, Vector2 v) {
    return v * s;
}

/// Dot product.
constexpr float Dot(Vector3 a, Vector3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
/// Dot product.
constexpr float Dot(Vector2 a, Vector2 b) {
    return a.x * b.x + a.y * b.y;
}
/// Distance between two points.
inline float Distance(Vector3 a, Vector3 b) {
    return (a - b).Magnitude();
}

/// A colour with red, green, blue and alpha from 0 to 1.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    /// A colour from 8-bit channels.
    static constexpr Color FromBytes(int r, int g, int b, int a = 255) {
        return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
    }
    constexpr bool operator==(const Color&) const = default;

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
};

/// An axis-aligned rectangle given by its lower-left corner and its size.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    /// True when the point lies inside or on the border.
    constexpr bool Contains(Vector2 p) const {
        return p.x >= x && p.x <= xMax() && p.y >= y && p.y <= yMax();
    }
    /// True when the two rectangles share any point.
    constexpr bool Overlaps(const Rect& o) const {
        return o.xMax() >= x && o.x <= xMax() && o.yMax() >= y && o.y <= yMax();
    }
    constexpr bool operator==(const Rect&) const = default;
};

/// Clamps v to [lo, hi]; lo wins when the bounds cross.
constexpr float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
/// Clamps v to [0, 1].
constexpr float Clamp01(float v) {
    return Clamp(v, 0.f, 1.f);
}

/// Linear interpolation with the factor clamped to [0, 1].
constexpr float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
/// Linear interpolation with the factor clamped to [0, 1].
constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) {
    return a + (b - a) * Clamp01(t);
}
/// Linear interpolation with the factor clamped to [0, 1].
constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) {
    return a + (b - a) * Clamp01(t);
}
/// Linear interpolation of every channel with the factor clamped to [0, 1].
constexpr Color Lerp(Color a, Color b, float t) {
    t = Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

/// The vector scaled to unit length; a vector too short to normalise stays zero.
inline Vector3 Normalize(Vector3 v) {
    float m = v.Magnitude();
    return m > 1e-5f ? v / m : Vector3{};
}
/// The vector scaled to unit length; a vector too short to normalise stays zero.
inline Vector2 Normalize(Vector2 v) {
    float m = v.Magnitude();
    return m > 1e-5f ? v / m : Vector2{};
}

/// The angle between two vectors in degrees, from 0 to 180; 0 when either is zero.
inline float Angle(Vector3 a, Vector3 b) {
    float denom = std::sqrt(a.SqrMagnitude() * b.SqrMagnitude());
    if (denom < 1e-15f)
        return 0;
    return std::acos(Clamp(Dot(a, b) / denom, -1.f, 1.f)) * kRad2Deg;
}

/// The reflection of a direction about a surface normal of unit length.
constexpr Vector3 Reflect(Vector3 direction, Vector3 normal) {
    return direction - normal * (2 * Dot(direction, normal));
}
/// The reflection of a direction about a surface normal of unit length.
constexpr Vector2 Reflect(Vector2 direction, Vector2 normal) {
    return direction - normal * (2 * Dot(direction, normal));
}

/// Moves from current towards target by at most maxDistance, never past the target.
inline Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistance) {
    Vector3 d = target - current;
    float dist = d.Magnitude();
    if (dist <= maxDistance || dist == 0)
        return target;
    return current + d / dist * maxDistance;
}

/// True when |a - b| is within a few float epsilons of the larger magnitude.
inline bool Approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-7f);
}

} // namespace engine
