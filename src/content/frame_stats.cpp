/*
 * Averages real frame time over a window and prints it, with a count of the balls in flight, into
 * the labels on show. Measuring goes on while both labels are hidden, so one that reappears has
 * recent figures.
 */
#include "content/frame_stats.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/ui.h"
#include "platform/world.h"
#include "shooting/ball.h"
#include "shooting/player.h"

namespace Kelvaro::Tovrin::content {

void FrameStats::Update() {
    const float dt = world().time().unscaledDeltaTime;
    // A single NaN in the sum would stay there and keep the window from ever closing.
    if (std::isfinite(dt) && dt > 0) {
        seconds_ += dt;
        ++frames_;
    }
    if (seconds_ >= window && frames_ > 0) {
        // 30 frames in 0.5 s give 60 fps and 16.7 ms; both read 0 until the first window closes.
        fps_ = static_cast<float>(frames_ / seconds_);
        ms_ = static_cast<float>(1000 * seconds_ / frames_);
        seconds_ = 0;
        frames_ = 0;
    }
    const bool fullShown = full && full->gameObject().activeInHierarchy();
    const bool compactShown = compact && compact->gameObject().activeInHierarchy();
    if (!fullShown && !compactShown)
        return;
    int inFlight = 0;
    if (player)
        for (const Ball* b : player->balls)
            if (b->gameObject().activeInHierarchy() && b->canCollide)
                ++inFlight;
    char text[96];
    std::snprintf(text, sizeof text, "%.0f fps  %.1f ms  %d balls", static_cast<double>(fps_),
                  static_cast<double>(ms_), inFlight);
    if (fullShown)
        full->text = text;
    std::snprintf(text, sizeof text, "%.0f fps", static_cast<double>(fps_));
    if (compactShown)
        compact->text = text;
}

void FrameStats::VisitRefs(engine::RefVisitor& v) {
    v(full);
    v(compact);
    v(player);
}

} // namespace Kelvaro::Tovrin::content
