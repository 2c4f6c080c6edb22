// A small JSON writer for the state dumps: one value on one line, strings escaped, numbers always finite.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvaro::Tovrin::app {

/// The text of a JSON string for `s`, quotes included: quotes, backslashes and control characters escaped,
/// well-formed UTF-8 kept, and every byte that is not part of well-formed UTF-8 written as U+FFFD.
std::string JsonQuote(std::string_view s);

/// Writes one JSON value. Keys and values are written in the order given; commas come by themselves.
/// A number that is not finite is written as null and remembered, so callers can treat it as a fault.
class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    /// The key of the next member of the current object.
    JsonWriter& Key(std::string_view key);
    JsonWriter& String(std::string_view value);
    /// A float in the shortest form that reads back as the same float.
    JsonWriter& Number(float value);
    /// A double in the shortest form that reads back as the same double.
    JsonWriter& Number(double value);
    JsonWriter& Int(std::int64_t value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();

    /// The text written so far.
    const std::string& str() const { return out_; }
    /// True when a number that was not finite had to be written as null.
    bool wroteNonFinite() const { return nonFinite_; }

private:
    void BeforeValue();
    std::string out_;
    std::vector<bool> first_; // per open container: no member written yet
    bool afterKey_ = false;
    bool nonFinite_ = false;
};

} // namespace Kelvaro::Tovrin::app
