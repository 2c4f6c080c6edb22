// Numbers to and from text, the same on every platform: whole strings are read the way std::from_chars reads
// them and written the way std::to_chars writes its shortest form. Where the standard library lacks the
// floating-point forms of those (Emscripten's libc++), the portable forms below stand in, with the same
// results.
#pragma once

#include <charconv>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace engine {

/// Reads all of `text` as a whole number of type T: an optional '-' and decimal digits (no blanks, no '+').
/// False, with `out` unchanged, when the text is anything else or its value is out of T's range.
template <class T> bool ParseWhole(std::string_view text, T& out);

/// Reads all of `text` as a number: an optional '-', then decimal digits with an optional point and exponent,
/// or "inf", "infinity", "nan" (no blanks, no '+', no hexadecimal). False, with `out` unchanged, when the
/// text is anything else or its value is out of the type's range.
bool ParseFloat(std::string_view text, float& out);
bool ParseDouble(std::string_view text, double& out);

/// The shortest text that reads back as exactly `value`: plain decimals or an exponent ("1e-05"), whichever
/// is shorter (plain on a tie); "inf", "-inf", "nan" for the values that are not finite.
std::string ShortestText(float value);
std::string ShortestText(double value);

namespace detail {
/// The portable forms, used where the standard library has none (and compared with it in the tests).
bool ParseFloatPortable(std::string_view text, float& out);
bool ParseDoublePortable(std::string_view text, double& out);
std::string ShortestTextPortable(float value);
std::string ShortestTextPortable(double value);

/// All of `text` read by std::from_chars into `out`, which is left unchanged when anything is left over.
template <class T> bool FromCharsWhole(std::string_view text, T& out) {
    T v{};
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(text.data(), last, v);
    if (text.empty() || ec != std::errc() || end != last)
        return false;
    out = v;
    return true;
}
} // namespace detail

template <class T> bool ParseWhole(std::string_view text, T& out) {
    static_assert(std::is_integral_v<T>,
                  "ParseWhole reads whole numbers; ParseFloat and ParseDouble the others");
    return detail::FromCharsWhole(text, out);
}

} // namespace engine
