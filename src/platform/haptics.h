// Haptics: short pulses of the device's vibration motor, where it has one.
//
// The world owns one Haptics. Without an output (headless runs, the desktop window) a pulse is only recorded;
// the browser build sets an output that calls the page's vibration.
#pragma once

#include <vector>

namespace engine {

/// Where pulses go: the device's motor.
class IHapticsOutput {
public:
    virtual ~IHapticsOutput() = default;
    /// Vibrates once for this many milliseconds (1 to Haptics::kMaxPulseMs).
    virtual void Pulse(int milliseconds) = 0;
};

/// The vibration service of one world: every pulse asked for is recorded (tests read them) and handed to the
/// output, when one is set.
class Haptics {
public:
    /// The longest pulse in milliseconds: a pulse is a cue, never a buzz that goes on.
    static constexpr int kMaxPulseMs = 200;
    /// The most pulses the record keeps; older ones are dropped first.
    static constexpr std::size_t kMaxRecorded = 1024;

    /// Asks for one pulse of `milliseconds`, taken into 1..kMaxPulseMs; 0 or less asks for nothing.
    void Pulse(int milliseconds);
    /// Sets where pulses go (null: recorded only). The output must outlive this service or be unset.
    void SetOutput(IHapticsOutput* output) { output_ = output; }
    /// True when this device vibrates for the player unless the player turned it off: phones (the browser
    /// build) do, a desktop window and a headless run do not.
    bool onByDefault() const { return onByDefault_; }
    /// Sets whether the device vibrates unless turned off (set by the backend that has a motor).
    void SetOnByDefault(bool on) { onByDefault_ = on; }
    /// The lengths of the pulses asked for, oldest first (at most kMaxRecorded).
    const std::vector<int>& pulses() const { return pulses_; }

private:
    IHapticsOutput* output_ = nullptr;
    bool onByDefault_ = false;
    std::vector<int> pulses_;
};

} // namespace engine
