/*
 * Checks how a clip turns elapsed time into a frame, first through the static FrameAt alone, then
 * in a stepped world. There the name of the animator's state picks the clip, and its frame ends up
 * in the renderer. Frames are told apart by sprite name.
 */
#include <gtest/gtest.h>

#include <memory>

#include "content/sprite_animation.h"
#include "platform/animator.h"
#include "platform/world.h"

using namespace engine;
using Kelvaro::Tovrin::content::SpriteAnimation;

namespace {
SpriteRef Named(const char* n) {
    auto s = std::make_shared<Sprite>();
    s->name = n;
    return s;
}
} // namespace

TEST(SpriteAnimation, FrameFollowsTheTimeInTheState) {
    SpriteAnimation::Clip clip{"run", {Named("a"), Named("b"), Named("c")}, 10, true};
    struct Case {
        float seconds;
        bool loop;
        const char* frame;
    };
    // At 10 frames a second, 0.25 s gives index 2. At 0.3 s index 3 wraps to 0 in a loop and is
    // held at 2 without one; a negative time gives the first frame.
    for (Case c : {Case{0, true, "a"}, Case{0.099f, true, "a"}, Case{0.1f, true, "b"}, Case{0.25f, true, "c"},
                   Case{0.3f, true, "a"}, Case{0.3f, false, "c"}, Case{9, false, "c"}, Case{-1, true, "a"}}) {
        clip.loop = c.loop;
        EXPECT_EQ(SpriteAnimation::FrameAt(clip, c.seconds)->name, c.frame)
            << c.seconds << " loop " << c.loop;
    }
}

TEST(SpriteAnimation, ShowsTheClipOfTheAnimatorsState) {
    World w;
    auto controller = std::make_shared<AnimatorController>();
    controller->AddState("idle").AddState("die");
    GameObject* o = w.CreateObject("hero");
    auto* sr = o->AddComponent<SpriteRenderer>();
    auto* animator = o->AddComponent<Animator>();
    animator->controller = controller;
    auto* frames = o->AddComponent<SpriteAnimation>();
    frames->animator = animator;
    frames->target = sr;
    frames->clips = {{"idle", {Named("idle0"), Named("idle1")}, 2, true},
                     {"die", {Named("die0"), Named("die1")}, 10, false}};
    w.Step(1 / 60.f);
    EXPECT_EQ(sr->sprite->name, "idle0");
    animator->Play("die");
    // Thirty steps make 0.5 s, past the 0.2 s that the two frames of "die" last.
    for (int i = 0; i < 30; ++i)
        w.Step(1 / 60.f);
    EXPECT_EQ(sr->sprite->name, "die1") << "a clip that does not loop stays on its last frame";
    animator->Play("unknown-state"); // warns and keeps "die"
    w.Step(1 / 60.f);
    EXPECT_EQ(sr->sprite->name, "die1");
}
