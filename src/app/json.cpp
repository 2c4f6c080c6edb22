/*
 * Writes JSON text straight into one string, with no tree behind it. Each key and value first
 * passes through BeforeValue, which settles the comma from two pieces of state: a stack with one
 * flag per open container, and a mark left by Key. Calls must nest as the JSON does, with one
 * value after each key and an End for each Begin, since nothing here checks it. Keys and strings
 * go through JsonQuote, which escapes line breaks, so the result stays on one line.
 */
#include "app/json.h"

#include <cmath>

#include "platform/number_text.h"

namespace Kelvaro::Tovrin::app {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0 when it is not one (a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate, a code point past U+10FFFF).
std::size_t Utf8Length(std::string_view s) {
    const auto b0 = static_cast<unsigned char>(s[0]);
    std::size_t n = 0;
    unsigned lo = 0x80, hi = 0xbf; // the allowed range of the second byte
    if (b0 < 0x80)
        return 1;
    if (b0 >= 0xc2 && b0 <= 0xdf) {
        n = 2;
    } else if (b0 >= 0xe0 && b0 <= 0xef) {
        n = 3;
        if (b0 == 0xe0)
            lo = 0xa0; // overlong below U+0800
        if (b0 == 0xed)
            hi = 0x9f; // surrogates
    } else if (b0 >= 0xf0 && b0 <= 0xf4) {
        n = 4;
        if (b0 == 0xf0)
            lo = 0x90; // overlong below U+10000
        if (b0 == 0xf4)
            hi = 0x8f; // past U+10FFFF
    } else {
        return 0;
    }
    // Checked before s[1] is read: a sequence cut off at the end of the text stops here.
    if (s.size() < n)
        return 0;
    const auto b1 = static_cast<unsigned char>(s[1]);
    if (b1 < lo || b1 > hi)
        return 0;
    for (std::size_t i = 2; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80 || b > 0xbf)
            return 0;
    }
    return n;
}

} // namespace

std::string JsonQuote(std::string_view s) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size() + 2);
    out.push_back('"');
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            // Text that is not UTF-8 never reaches the output: each bad byte becomes U+FFFD.
            const std::size_t n = Utf8Length(s.substr(i));
            // Only one byte is skipped and the next is tried afresh, so E2 82 at the end of the
            // text gives two replacements.
            if (n == 0) {
                out += "\\ufffd";
                ++i;
            } else {
                out.append(s.substr(i, n));
                i += n;
            }
            continue;
        }
        ++i;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20 || u == 0x7f) {
                out += "\\u00";
                out.push_back(kHex[u >> 4]);
                out.push_back(kHex[u & 0xf]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
    return out;
}

// In {"a":1,"b":2} the key a finds the flag true and writes no comma, 1 finds afterKey_ and
// returns, and b finds the flag false and writes one.
void JsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back())
            out_.push_back(',');
        first_.back() = false;
    }
}

JsonWriter& JsonWriter::BeginObject() {
    // The comma belongs to the enclosing container, so this must run before the new flag is
    // pushed.
    BeforeValue();
    out_.push_back('{');
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    out_.push_back('}');
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    BeforeValue();
    out_.push_back('[');
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    out_.push_back(']');
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
    BeforeValue();
    out_ += JsonQuote(key);
    out_.push_back(':');
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view value) {
    BeforeValue();
    out_ += JsonQuote(value);
    return *this;
}

JsonWriter& JsonWriter::Number(float value) {
    // Null calls BeforeValue itself; calling it here as well would put a stray comma before the
    // null.
    if (!std::isfinite(value)) {
        nonFinite_ = true;
        return Null();
    }
    BeforeValue();
    // Negative zero reads as 0 to anyone.
    out_ += engine::ShortestText(value == 0 ? 0.f : value);
    return *this;
}

// A float sent through this overload would be widened first: 0.1f would come out as
// 0.10000000149011612, not 0.1.
JsonWriter& JsonWriter::Number(double value) {
    if (!std::isfinite(value)) {
        nonFinite_ = true;
        return Null();
    }
    BeforeValue();
    out_ += engine::ShortestText(value == 0 ? 0.0 : value);
    return *this;
}

JsonWriter& JsonWriter::Int(std::int64_t value) {
    BeforeValue();
    out_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
    BeforeValue();
    out_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null() {
    BeforeValue();
    out_ += "null";
    return *this;
}

} // namespace Kelvaro::Tovrin::app
