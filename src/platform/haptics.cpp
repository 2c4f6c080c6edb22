/*
 * Caps each positive pulse length, records it, then forwards the same capped value.
 */
#include "platform/haptics.h"

#include <algorithm>

namespace engine {

void Haptics::Pulse(int milliseconds) {
    if (milliseconds <= 0)
        return;
    milliseconds = std::min(milliseconds, kMaxPulseMs);
    // Dropping the oldest before adding keeps the record within its limit.
    if (pulses_.size() >= kMaxRecorded)
        pulses_.erase(pulses_.begin());
    pulses_.push_back(milliseconds);
    if (output_)
        output_->Pulse(milliseconds);
}

} // namespace engine
