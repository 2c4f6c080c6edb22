// The frame-time overlay: frames per second, frame time and balls in flight.
#pragma once

#include "platform/behaviour.h"

namespace engine {
class Text;
}

namespace Kelvaro::Tovrin {
class Player;
}

namespace Kelvaro::Tovrin::content {

/// Measures the frames and writes them into whichever of its two labels is shown: the full overlay and its
/// compact twin (frames per second only).
class FrameStats : public engine::Script<FrameStats> {
public:
    /// "60 fps  16.7 ms  3 balls".
    engine::Text* full = nullptr;
    /// "60 fps".
    engine::Text* compact = nullptr;
    /// Whose balls are counted.
    Kelvaro::Tovrin::Player* player = nullptr;
    /// Real seconds over which the figures are averaged.
    float window = 0.5f;

    void Update() override;
    void VisitRefs(engine::RefVisitor& v) override;

private:
    double seconds_ = 0;
    int frames_ = 0;
    float fps_ = 0;
    float ms_ = 0;
};

} // namespace Kelvaro::Tovrin::content
