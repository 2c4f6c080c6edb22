// The real scene the drawing benchmarks draw, shared by the native benchmarks and the browser's frame
// benchmark: the game's own scene a few turns in, with a real volley in flight.
#pragma once

#include <memory>
#include <string>

#include "app/session.h"
#include "shooting/ball.h"
#include "shooting/player.h"

namespace engine::bench {

/// Balls of the session's launcher that are in flight (shown and colliding).
inline int BallsInFlight(const Kelvaro::Tovrin::app::GameSession& s) {
    int n = 0;
    for (const Kelvaro::Tovrin::Ball* b : s.scene().player->balls)
        if (b->gameObject().activeInHierarchy() && b->canCollide)
            ++n;
    return n;
}

/// Sets up a game a few turns in (rows of numbered bricks, the hero, the HUD over the field's background)
/// with a volley of `balls` in flight. The volley leaves one ball a frame and flies slowly, so that the whole
/// stock is out at once; the world is then held still while it is drawn. "" or why it could not be set up.
inline std::string SetUpVolley(Kelvaro::Tovrin::app::GameSession& s, int balls) {
    if (std::string why = s.Click("PlayButton"); !why.empty())
        return why;
    for (int turn = 0; turn < 6; ++turn) {
        if (!s.Until([&] { return s.Aiming(); }, 120))
            return "the launcher never took its turn";
        if (std::string why = s.Shoot(turn % 2 ? 25.f : -30.f); !why.empty())
            return why;
        if (s.GameOverShown())
            return "the game was lost while setting up";
    }
    if (!s.Until([&] { return s.Aiming(); }, 120))
        return "the launcher never took its turn";
    Kelvaro::Tovrin::Player& player = *s.scene().player;
    while (static_cast<int>(player.balls.size()) < balls)
        player.AddBall();
    player.Speed = 0.5f;
    player.SpawnFrequency = 0;
    if (std::string why = s.Shoot(12); !why.empty())
        return why;
    if (!s.Until([&] { return player.launchedBallsCount >= balls; }, 120))
        return "the volley never left";
    return "";
}

/// A real game with a volley of balls in flight, set up once: `error` says why when it could not be.
struct RealPlay {
    Kelvaro::Tovrin::app::SessionOptions options;
    std::unique_ptr<Kelvaro::Tovrin::app::GameSession> session;
    std::string error;
    int inFlight = 0;

    explicit RealPlay(int balls) {
        session = std::make_unique<Kelvaro::Tovrin::app::GameSession>(options);
        error = SetUpVolley(*session, balls);
        inFlight = BallsInFlight(*session);
    }
};

} // namespace engine::bench
