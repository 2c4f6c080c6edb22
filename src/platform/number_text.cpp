#include "platform/number_text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace engine {

namespace detail {

namespace {

// Texts longer than this are no number the game reads (and would cost a copy for nothing).
constexpr std::size_t kLongestNumberText = 400;

float ReadC(const char* s, char** end, float) {
    return std::strtof(s, end);
}
double ReadC(const char* s, char** end, double) {
    return std::strtod(s, end);
}

template <class T> bool ParsePortable(std::string_view text, T& out) {
    if (text.empty() || text.size() > kLongestNumberText)
        return false;
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i >= text.size())
        return false;
    // strtod also takes blanks, a '+' and hexadecimal; std::from_chars does not.
    const char c = text[i];
    const bool digit = c >= '0' && c <= '9';
    if (!(digit || c == '.' || c == 'i' || c == 'I' || c == 'n' || c == 'N'))
        return false;
    if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        return false;
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const T v = ReadC(copy.c_str(), &end, T{});
    if (end != copy.c_str() + copy.size() || errno == ERANGE)
        return false;
    out = v;
    return true;
}

template <class T> std::string ShortestPortable(T value) {
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    if (value == 0)
        return std::signbit(value) ? "-0" : "0";
    // The fewest significant digits that read back as the same value.
    char buf[64];
    for (int digits = 1; digits <= std::numeric_limits<T>::max_digits10; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*e", digits - 1, static_cast<double>(value));
        char* end = nullptr;
        if (ReadC(buf, &end, T{}) == value)
            break;
    }
    // buf is [-]d[.ddd]e(+|-)XX: take its digits and exponent apart.
    std::string text(buf);
    const bool negative = text[0] == '-';
    const std::size_t e = text.find('e');
    std::string mantissa = text.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
    const int exponent = std::atoi(text.c_str() + e + 1);
    std::string d;
    for (char ch : mantissa)
        if (ch != '.')
            d += ch;
    while (d.size() > 1 && d.back() == '0')
        d.pop_back();
    const int n = static_cast<int>(d.size());

    std::string scientific = d.substr(0, 1);
    if (n > 1)
        scientific += "." + d.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    scientific += exp;

    std::string fixed;
    if (exponent >= n - 1) {
        // A whole number is written with all its digits, as printf writes it, not with the shortest ones
        // padded by zeros.
        char whole[400];
        std::snprintf(whole, sizeof whole, "%.0f", std::fabs(static_cast<double>(value)));
        fixed = whole;
    } else if (exponent >= 0) {
        fixed = d.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                d.substr(static_cast<std::size_t>(exponent + 1));
    } else {
        fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + d;
    }

    std::string shortest = fixed.size() <= scientific.size() ? fixed : scientific;
    return negative ? "-" + shortest : shortest;
}

} // namespace

bool ParseFloatPortable(std::string_view text, float& out) {
    return ParsePortable(text, out);
}
bool ParseDoublePortable(std::string_view text, double& out) {
    return ParsePortable(text, out);
}
std::string ShortestTextPortable(float value) {
    return ShortestPortable(value);
}
std::string ShortestTextPortable(double value) {
    return ShortestPortable(value);
}

} // namespace detail

// libstdc++ and MSVC have the floating-point forms of from_chars and to_chars (and say so with
// __cpp_lib_to_chars); Emscripten's libc++ has only the integer ones.
#if defined(__cpp_lib_to_chars)

namespace {
template <class T> std::string ShortestStd(T value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : detail::ShortestTextPortable(value);
}
} // namespace

bool ParseFloat(std::string_view text, float& out) {
    return detail::FromCharsWhole(text, out);
}
bool ParseDouble(std::string_view text, double& out) {
    return detail::FromCharsWhole(text, out);
}
std::string ShortestText(float value) {
    return ShortestStd(value);
}
std::string ShortestText(double value) {
    return ShortestStd(value);
}

#else

bool ParseFloat(std::string_view text, float& out) {
    return detail::ParseFloatPortable(text, out);
}
bool ParseDouble(std::string_view text, double& out) {
    return detail::ParseDoublePortable(text, out);
}
std::string ShortestText(float value) {
    return detail::ShortestTextPortable(value);
}
std::string ShortestText(double value) {
    return detail::ShortestTextPortable(value);
}

#endif

} // namespace engine
