// The hero: its animator names per hero, the attack, the walk after the launcher, the death with its stars
// and the revival.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "content/heroes.h"
#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/runner.h"
#include "presentation/audio_manager.h"
#include "shooting/player.h"
#include "shop/hero.h"
#include "shop/shop_manager.h"

namespace {

// The standing height of heroes 0 and 1. Hero 2 is reset to kCatY instead, about 0.43 lower, which
// matters wherever its distance to a target is measured.
constexpr float kFloorY = -3.768182f;
constexpr float kCatY = -4.2f;

// The animator controllers the hero models carry, as the scene makes them; a model of an index without a look
// carries the tabby's.
std::shared_ptr<engine::AnimatorController> ControllerFor(int index) {
    std::shared_ptr<const engine::AnimatorController> scene = Kelvaro::Tovrin::content::HeroController(index);
    if (!scene)
        scene = Kelvaro::Tovrin::content::HeroController(1);
    // A copy, so that each animator has a controller of its own and does not share the content's
    // constant one.
    return std::make_shared<engine::AnimatorController>(*scene);
}

// Counts whole-string matches. The cast to int lets callers compare with plain literals without
// mixing signed and unsigned.
int Count(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<int>(std::count(v.begin(), v.end(), s));
}

void ExpectNear(engine::Vector3 a, engine::Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-5);
    EXPECT_NEAR(a.y, b.y, 1e-5);
    EXPECT_NEAR(a.z, b.z, 1e-5);
}

// A hero holder with the model of the equipped hero as its first child, the launcher, the shop's index in the
// save store and a sound manager with the hero's two sounds.
struct HeroRig {
    engine::HeadlessRunner runner;
    // A reference into the runner, which must therefore be declared before it.
    engine::World& w = runner.world();
    AudioManager* am = nullptr;
    Kelvaro::Tovrin::Player* player = nullptr;
    Hero* hero = nullptr;
    engine::GameObject* holder = nullptr;
    engine::GameObject* model = nullptr;
    engine::Animator* anim = nullptr;
    engine::GameObject* magic = nullptr;
    engine::GameObject* stars = nullptr;
    engine::AudioSource* footsteps = nullptr;
    engine::AudioSource* bat = nullptr;
    int index = 0;

    engine::AudioSource* Source(const char* name) {
        auto* s = w.CreateObject(name)->AddComponent<engine::AudioSource>();
        // Silent until something plays it, so isPlaying in the tests tells of a request made by
        // the hero and not of the source starting by itself.
        s->playOnAwake = false;
        return s;
    }

    // Puts the scene together in dependency order: the saved index before the shop manager, the
    // model and the launcher before the hero. Call it once per rig, before using the pointers,
    // which are null until then.
    void Build(int heroIndex) {
        index = heroIndex;
        w.saveStore().Save("equippedHeroIndex", heroIndex);
        auto* shop = w.CreateObject("ShopManager")->AddComponent<ShopManager>();

        footsteps = Source("FootstepsSource");
        bat = Source("BatHitBallSource");
        am = w.CreateObject("AudioManager")->AddComponent<AudioManager>();
        // Ties a sound name to its clip and source. The names must match those the hero asks for,
        // as the tests look for the same names in the manager's request list.
        auto entry = [](const char* name, engine::AudioSource* src, bool loop) {
            AudioManager::Sound s;
            s.name = name;
            s.clip = engine::MakeClip(name, 2);
            s.loop = loop;
            s.source = src;
            return s;
        };
        am->sounds = {entry("MenuMusic", Source("MenuSource"), true),
                      entry("Ambience", Source("AmbSource"), true), entry("Footsteps", footsteps, true),
                      entry("BatHitBall", bat, false)};

        player = w.CreateObject("Player")->AddComponent<Kelvaro::Tovrin::Player>();
        // Deliberately away from the origin: a later test checks that the hero took this spot as
        // its target.
        player->gameObject().SetPosition({1.5f, -4.25f, 0});

        holder = w.CreateObject("Hero");
        model = w.CreateObject("HeroModel", holder);
        anim = model->AddComponent<engine::Animator>();
        anim->controller = ControllerFor(heroIndex);
        // Only hero 2 has the charge effect, so magic stays null for the others and users of the
        // pointer have to test it first.
        if (heroIndex == 2) {
            magic = w.CreateObject("MagicChargeBlue", model);
            magic->SetActive(false);
        }
        stars = w.CreateTemplate("Stars");

        hero = holder->AddComponent<Hero>();
        hero->audioManager = am;
        hero->player = player;
        hero->shopManager = shop;
        hero->stars = stars;
        hero->catY = kCatY;
        hero->looks = Kelvaro::Tovrin::content::HeroLooks();
        runner.Frame();
        // The first frame lets the components start up. Dropping the requests made until then
        // leaves the list holding only what a test causes itself.
        am->requests.clear();
    }

    // What the model shows: hero 0's parameters, or the state of heroes 1 and 2 (with hero 2's effect).
    std::string Shown() const {
        if (index == 0) {
            // The speed is cut to a whole number, so a walk at 5.0 reads "Speed=5" and the
            // expected rows can be plain text.
            std::string s = "Speed=" + std::to_string(static_cast<int>(anim->GetFloat("Speed")));
            s += std::string(" Attack=") + (anim->GetBool("Attack") ? "1" : "0");
            s += std::string(" Dead=") + (anim->GetBool("Dead") ? "1" : "0");
            return s;
        }
        std::string s = anim->currentState();
        if (magic && magic->activeSelf())
            s += " +effect";
        return s;
    }

    // Runs frames until no walk routine is left.
    void FinishWalks(int maxFrames = 600) {
        // The cap keeps a walk that never ends from hanging the test run; 600 frames are ten
        // seconds at 60 frames per second.
        for (int i = 0; i < maxFrames && w.routineCount() > 0; ++i)
            runner.Frame();
        // A fatal assertion inside a helper leaves only the helper, so after a failure here the
        // calling test still runs on.
        ASSERT_EQ(w.routineCount(), 0);
    }

    // Takes each living child of the holder except the model to be a star copy. A test that adds
    // another child to the holder must not rely on it.
    std::vector<engine::GameObject*> StarsCopies() const {
        std::vector<engine::GameObject*> out;
        for (engine::GameObject* c : holder->children())
            if (c != model && !c->destroyed())
                out.push_back(c);
        return out;
    }

    // The check runs when the rig goes away, so a test gets it without asking, and a loop that
    // builds a rig per case gets it once per case. The body runs before the members are destroyed,
    // which is why the log can still be read.
    ~HeroRig() {
        // Every state and parameter the hero asked for exists on its model.
        for (const engine::LogLine& l : w.log().lines())
            EXPECT_NE(l.level, engine::LogLevel::Warning) << l.text;
    }
};

// Most tests need one rig; those that compare several cases make one per case.
class HeroScene : public ::testing::Test, public HeroRig {};

// The hero's animator names, row by row, through one script: reset, attack, stop, walk, die during the walk,
// the walk running on to its end, revive.
struct AnimatorRow {
    // The index picks the hero, and shown lists the eight snapshots in the order in which the test
    // takes them.
    int index;
    std::vector<std::string> shown;
};

// GoogleTest finds this overload by the argument's type and uses it to print the parameter in
// readable form.
void PrintTo(const AnimatorRow& row, std::ostream* os) {
    *os << "hero " << row.index;
}

class HeroAnimatorNames : public HeroScene, public ::testing::WithParamInterface<AnimatorRow> {};

// Collects the snapshots and compares them in one go at the end, so a failure prints the whole
// sequence and shows where it left the expected path.
TEST_P(HeroAnimatorNames, EachStepShowsItsStateOrParameters) {
    const AnimatorRow& row = GetParam();
    Build(row.index);
    std::vector<std::string> shown;

    hero->ResetHeroToDefault();
    shown.push_back(Shown());
    hero->StartAttack();
    shown.push_back(Shown());
    hero->StopAttack();
    shown.push_back(Shown());
    // Runs out whatever walk the steps above may have left, so that the next snapshots belong to
    // the walk started below.
    FinishWalks();

    // The target has the hero's own height, so the distance is purely along x: from -0.5 to 2.0 it
    // is 2.5, well beyond the stop distance of each of the three heroes.
    hero->playerTransform = {2.0f, holder->position().y, 0};
    hero->Walk();
    shown.push_back(Shown());
    hero->Die();
    shown.push_back(Shown());
    // Dying does not cancel the walk. Its next frame puts the running animation over the death,
    // which is why the sixth entry is "run", or Speed=5 with Dead=1 for hero 0.
    runner.Frame();
    shown.push_back(Shown());
    // When the walk ends it sets the idle animation, even on a dead hero; for hero 0 Dead stays 1
    // until the revival.
    FinishWalks();
    shown.push_back(Shown());

    // Close enough to the revive spot that reviving starts no walk.
    holder->SetPosition({0.3f, holder->position().y, 0});
    hero->Revive();
    shown.push_back(Shown());
    EXPECT_EQ(w.routineCount(), 0);

    EXPECT_EQ(shown, row.shown);
}

// Hero 0 is driven by parameters, so its rows list values; heroes 1 and 2 are driven by state
// names, and differ only in the attack and the death. The last argument names the tests by hero,
// because test names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Heroes, HeroAnimatorNames,
    ::testing::Values(
        AnimatorRow{0,
                    {"Speed=0 Attack=0 Dead=0", "Speed=0 Attack=1 Dead=0", "Speed=0 Attack=0 Dead=0",
                     "Speed=5 Attack=0 Dead=0", "Speed=0 Attack=0 Dead=1", "Speed=5 Attack=0 Dead=1",
                     "Speed=0 Attack=0 Dead=1", "Speed=0 Attack=0 Dead=0"}},
        AnimatorRow{1, {"idle", "attack", "idle", "run", "die", "run", "idle", "idle"}},
        AnimatorRow{2, {"idle", "magic +effect", "idle", "run", "fall", "run", "idle", "idle"}}),
    [](const ::testing::TestParamInfo<AnimatorRow>& p) { return "Hero" + std::to_string(p.param.index); });

TEST(HeroCases, ResetPutsEachHeroAtItsStartSpot) {
    struct Case {
        int index;
        engine::Vector3 spot;
    };
    for (const Case& c :
         {Case{0, {-0.5f, kFloorY, 0}}, Case{1, {-0.5f, kFloorY, 0}}, Case{2, {-0.5f, kCatY, 0}}}) {
        HeroRig s;
        s.Build(c.index);
        // Moved, attacking and dead before the reset, so that the checks below see it undo
        // something and not just find the initial values.
        s.holder->SetPosition({2, 1, 0});
        s.hero->StartAttack();
        s.hero->Die();
        s.hero->ResetHeroToDefault();
        EXPECT_EQ(s.holder->position(), c.spot) << c.index;
        EXPECT_FALSE(s.hero->dead);
        EXPECT_FALSE(s.hero->attack);
        EXPECT_FALSE(s.hero->attackSound);
        EXPECT_TRUE(s.StarsCopies().empty());
        EXPECT_EQ(s.hero->playerTransform, engine::Vector3(0, kFloorY, 0));
        // The revive spot is within every hero's stop distance: nothing moves.
        s.runner.Frames(30);
        // Heroes 0 and 1 stand 0.5 from the target. Hero 2 also stands 0.43 below it, so its
        // distance is the root of 0.25 + 0.186, about 0.66, still under its limit of 0.9.
        EXPECT_EQ(s.holder->position(), c.spot) << c.index;
        EXPECT_EQ(Count(s.am->requests, "Play:Footsteps"), 0) << c.index;
    }
}

TEST_F(HeroScene, AWalkWaitsForTheAttackAndAFifthOfASecond) {
    Build(0);
    hero->ResetHeroToDefault();
    hero->StartAttack();
    hero->playerTransform = {2.0f, kFloorY, 0};
    hero->Walk();
    // Twenty frames are a third of a second, longer than the fifth of a second the walk waits
    // anyway. The hero standing still is thus due to the attack and not to the delay.
    runner.Frames(20);
    EXPECT_EQ(holder->position().x, -0.5f);

    hero->StopAttack();
    const double stoppedAt = w.time().time;
    // Negative means no movement seen yet; it also ends the loop as soon as a time is stored.
    double movedAt = -1;
    for (int i = 0; i < 60 && movedAt < 0; ++i) {
        runner.Frame();
        if (holder->position().x != -0.5f)
            movedAt = w.time().time;
    }
    ASSERT_GT(movedAt, 0);
    // The wait counts from the end of the attack, not from the call to Walk. The upper bound
    // leaves three frames for noticing the end of the attack and taking the first step, so up to
    // 0.25 seconds.
    EXPECT_GE(movedAt - stoppedAt, 0.2 - 1e-6);
    EXPECT_LE(movedAt - stoppedAt, 0.2 + 3.0 / 60.0);
}

TEST_F(HeroScene, AWalkMovesAtSpeedAndStopsItsFootstepsAtTheEnd) {
    Build(0);
    hero->ResetHeroToDefault();
    // The list of requests is compared whole at the end, so walks and requests left from the reset
    // have to be gone before the walk under test begins.
    FinishWalks();
    am->requests.clear();
    hero->playerTransform = {2.0f, kFloorY, 0};
    hero->Walk();
    // The first step runs in the call: one frame of walking at 5 units per second.
    EXPECT_NEAR(holder->position().x, -0.5f + 5.0f / 60.0f, 1e-5);
    EXPECT_TRUE(hero->walkSound);
    EXPECT_TRUE(footsteps->isPlaying());
    float last = holder->position().x;
    while (w.routineCount() > 0) {
        runner.Frame();
        const float x = holder->position().x;
        // No frame may move the hero farther than one step of 5/60, about 0.083; the small
        // addition absorbs float rounding.
        EXPECT_LE(x - last, 5.0f / 60.0f + 1e-5f);
        EXPECT_LE(x, 2.0f);
        last = x;
    }
    EXPECT_LE(hero->distanceBetween(), 0.6f);
    // The walk stops on the first frame that brings it within 0.6, so it cannot end more than one
    // step inside: the final distance lies between about 0.517 and 0.6.
    EXPECT_GT(hero->distanceBetween(), 0.6f - 5.0f / 60.0f);
    EXPECT_EQ(holder->position().y, kFloorY);
    EXPECT_FALSE(hero->walkSound);
    EXPECT_FALSE(footsteps->isPlaying());
    // One start and one stop for the whole walk: the sound is not requested again on each frame.
    EXPECT_EQ(am->requests, (std::vector<std::string>{"Play:Footsteps", "Stop:Footsteps"}));
}

// The gap is the distance from the hero to its target, and moves tells whether a walk over that
// gap takes a step.
struct Threshold {
    int index;
    float gap;
    bool moves;
};

void PrintTo(const Threshold& t, std::ostream* os) {
    *os << "hero " << t.index << " at " << t.gap << (t.moves ? " moves" : " stays");
}

class WalkThresholds : public HeroScene, public ::testing::WithParamInterface<Threshold> {};

TEST_P(WalkThresholds, TheHeroMovesOnlyWhileStrictlyFartherThanItsStopDistance) {
    const Threshold& t = GetParam();
    Build(t.index);
    // Hero and target share y and z, and the hero stands at x = 0, so the measured distance is the
    // gap itself with no rounding from a subtraction.
    holder->SetPosition({0, -4, 0});
    hero->playerTransform = {t.gap, -4, 0};
    hero->Walk();
    // Can be read straight after the call, because a walk takes its first step inside Walk.
    EXPECT_EQ(holder->position().x != 0, t.moves) << t.gap;
    FinishWalks();
    EXPECT_EQ(Count(am->requests, "Play:Footsteps"), t.moves ? 1 : 0);
    // Every walk ends by stopping the footsteps.
    EXPECT_EQ(am->requests.back(), "Stop:Footsteps");
    EXPECT_TRUE(hero->facingRight);
}

INSTANTIATE_TEST_SUITE_P(
    Heroes, WalkThresholds,
    ::testing::Values(Threshold{0, 0.6f, false}, Threshold{0, std::nextafter(0.6f, 1.f), true},
                      Threshold{0, 0.65f, true}, Threshold{1, 0.65f, false}, Threshold{1, 0.7f, false},
                      Threshold{1, std::nextafter(0.7f, 1.f), true}, Threshold{1, 0.85f, true},
                      Threshold{2, 0.85f, false}, Threshold{2, 0.9f, false},
                      Threshold{2, std::nextafter(0.9f, 1.f), true}),
    [](const ::testing::TestParamInfo<Threshold>& p) {
        // Hero and outcome alone would repeat, for example for the two moving cases of hero 0, and
        // test names must be unique; the case index separates them.
        return "Hero" + std::to_string(p.param.index) + "_Case" + std::to_string(p.index) +
               (p.param.moves ? "_Moves" : "_Stays");
    });

TEST_F(HeroScene, HeroTwoWalksAlongXButMeasuresTheFullDistance) {
    Build(2);
    holder->SetPosition({-1, kCatY, 0});
    hero->playerTransform = {2, kFloorY, 0};
    hero->Walk();
    FinishWalks();
    EXPECT_EQ(holder->position().y, kCatY);
    // It stops once the three-dimensional distance is at most 0.9, short of the target's x.
    const float dy = kFloorY - kCatY;
    // The height difference of about 0.432 uses up part of the 0.9: the root of 0.81 - 0.186
    // leaves about 0.79 along x. The hero therefore stops near x = 1.21, and the check below
    // allows one step more.
    const float dxAtStop = std::sqrt(0.81f - dy * dy);
    EXPECT_LE(hero->distanceBetween(), 0.9f);
    EXPECT_NEAR(2 - holder->position().x, dxAtStop, 5.0f / 60.0f);
}

TEST(HeroCases, AWalkFacesItsTargetOnceUnlessDeadOrAttacking) {
    struct Case {
        float targetX;
        bool dead;
        bool facingRightAfter;
    };
    const Case cases[] = {{-2, false, false}, {2, false, true}, {-2, true, true}};
    for (const Case& c : cases) {
        HeroRig s;
        s.Build(1);
        s.holder->SetPosition({0, kFloorY, 0});
        // The flag is set directly instead of calling Die, which could turn the hero by itself and
        // hide what Walk does.
        s.hero->dead = c.dead;
        s.hero->playerTransform = {c.targetX, kFloorY, 0};
        s.hero->Walk();
        EXPECT_EQ(s.hero->facingRight, c.facingRightAfter) << c.targetX << " " << c.dead;
        // Facing is kept twice, as a flag and as the sign of the x scale, and the two have to
        // agree.
        EXPECT_EQ(s.holder->localScale->x < 0, !c.facingRightAfter);
        // A dead hero still walks: after the turn the walk looks at nothing but the distance.
        s.FinishWalks();
        EXPECT_LE(s.hero->distanceBetween(), 0.7f);
    }
}

// The walls are at x = -2.5 and 2.5. The hero turns only if it faces a wall that is near enough:
// 1.6 away turns it and 1.65 does not, so the limit lies between the two.
TEST(HeroCases, DyingNearAWallTurnsAwayFromIt) {
    struct Case {
        float x;
        bool facingRight;
        bool flips;
    };
    const Case cases[] = {
        {-0.9f, false, true},                       // 1.6 from the left wall, facing it
        {-0.9f, true, false},                       // facing away
        {-0.85f, false, false},                     // 1.65 from the left wall
        {-2.4f, false, true},   {0.9f, true, true}, // 1.6 from the right wall, facing it
        {0.9f, false, false},   {0.85f, true, false}, {0.0f, true, false},
    };
    for (const Case& c : cases) {
        HeroRig s;
        s.Build(1);
        s.holder->SetPosition({c.x, kFloorY, 0});
        // A hero starts out facing right, so the cases that face left are turned through Flip,
        // which keeps flag and scale in step.
        if (!c.facingRight)
            s.hero->Flip();
        // Read after that Flip, so the comparison below sees only what Die changes.
        const float scaleX = s.holder->localScale->x;
        s.hero->Die();
        EXPECT_EQ(s.hero->facingRight, c.flips ? !c.facingRight : c.facingRight) << c.x;
        EXPECT_EQ(s.holder->localScale->x, c.flips ? -scaleX : scaleX) << c.x;
        EXPECT_EQ(s.anim->currentState(), "die");
    }
}

TEST_F(HeroScene, FlipMirrorsOnlyTheXScale) {
    Build(0);
    // Three different values, so that a swapped or wrongly mirrored axis shows.
    holder->localScale = {0.8f, 0.7f, 0.6f};
    hero->Flip();
    EXPECT_FALSE(hero->facingRight);
    EXPECT_EQ(holder->localScale, engine::Vector3(-0.8f, 0.7f, 0.6f));
    hero->Flip();
    EXPECT_TRUE(hero->facingRight);
    EXPECT_EQ(holder->localScale, engine::Vector3(0.8f, 0.7f, 0.6f));
}

TEST(HeroCases, StarsSitBesideEachHeroAndMirrorWithIt) {
    struct Case {
        int index;
        bool makesStars;
        engine::Vector3 offset;
    };
    const Case cases[] = {
        {0, true, {-0.28f, 0.12f, 0}}, {1, true, {0.35f, -0.05f, 0}}, {2, true, {0.02f, 0.5f, 0}}, {3, false, {}}};
    for (const Case& c : cases) {
        HeroRig s;
        s.Build(c.index);
        s.holder->SetPosition({0, kFloorY, 0});
        s.hero->Die();
        EXPECT_TRUE(s.hero->dead);
        EXPECT_EQ(s.am->requests.back(), "Stop:Footsteps");
        std::vector<engine::GameObject*> copies = s.StarsCopies();
        // Hero 3 has no look: it still dies and stops its footsteps, but makes no stars and leaves
        // starClone empty.
        if (!c.makesStars) {
            EXPECT_TRUE(copies.empty()) << c.index;
            EXPECT_FALSE(s.hero->starClone);
            continue;
        }
        ASSERT_EQ(copies.size(), 1u) << c.index;
        EXPECT_EQ(s.hero->starClone.get(), copies[0]);
        EXPECT_EQ(copies[0]->localPosition, c.offset) << c.index;
        // On the fallen hero's head: within its 1.1-unit frame, not beside it.
        EXPECT_LE(std::fabs(c.offset.x), 0.55f) << c.index;
        EXPECT_LE(std::fabs(c.offset.y), 0.55f) << c.index;
        EXPECT_EQ(copies[0]->localScale, engine::Vector3(-0.6f, 0.6f, 0.6f)) << c.index;
        // Holds because the holder is still unmirrored here: the world position is the holder's
        // position plus the offset.
        ExpectNear(copies[0]->position(), engine::Vector3(0, kFloorY, 0) + c.offset);
        // Turned the other way, the stars go to the other side.
        s.hero->Flip();
        // The copy is a child of the holder, so the mirrored x scale carries it across: hero 0's
        // offset of -0.28 becomes 0.28 while its height stays.
        ExpectNear(copies[0]->position(), engine::Vector3(-c.offset.x, kFloorY + c.offset.y, 0));
    }
}

TEST_F(HeroScene, TwoDeathsMakeTwoStarsAndReviveRemovesTheLast) {
    Build(1);
    holder->SetPosition({0, kFloorY, 0});
    hero->Die();
    // Taken before the second death, which overwrites starClone. A Ref turns false once its object
    // is destroyed, so these two tell later which copy was removed.
    engine::Ref<engine::GameObject> first = hero->starClone;
    hero->Die();
    engine::Ref<engine::GameObject> second = hero->starClone;
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(StarsCopies().size(), 2u);

    hero->Revive();
    EXPECT_FALSE(second);
    // The hero remembers only its latest copy, so the one from the first death outlives the
    // revival.
    EXPECT_TRUE(first);
    EXPECT_FALSE(hero->dead);
    // A second revive finds nothing left to remove.
    hero->Revive();
    EXPECT_TRUE(first);
}

TEST_F(HeroScene, AHeroWithoutAnAnimatorRowChangesNoAnimationAndDoesNotMove) {
    Build(3);
    const engine::Vector3 spot{1, kFloorY, 0};
    holder->SetPosition(spot);
    // The animator's history grows with animation changes, so an equal length at the end proves
    // that none was made in the whole script.
    const std::size_t history = anim->history().size();
    hero->ResetHeroToDefault();
    hero->StartAttack();
    EXPECT_TRUE(hero->attack);
    EXPECT_EQ(Count(am->requests, "Play:BatHitBall"), 1);
    hero->StopAttack();
    hero->playerTransform = {-2, kFloorY, 0};
    // The target is 3 units away, beyond the other heroes' stop distances, so the hero staying put
    // comes from the absent row and not from being close.
    hero->Walk();
    FinishWalks();
    hero->Die();
    hero->Revive();
    FinishWalks();
    EXPECT_EQ(holder->position(), spot);
    EXPECT_EQ(anim->history().size(), history);
    EXPECT_TRUE(StarsCopies().empty());
    EXPECT_EQ(Count(am->requests, "Play:Footsteps"), 0);
    // Although no walk took a step, the footsteps are still told to stop.
    EXPECT_EQ(am->requests.back(), "Stop:Footsteps");
}

TEST(HeroCases, StartAttackOnADeadHeroDoesNothing) {
    for (int i : {1, 2}) {
        HeroRig s;
        s.Build(i);
        s.hero->Die();
        s.am->requests.clear();
        // Copied by value, since a reference would follow later changes and always compare equal.
        const std::vector<std::string> history = s.anim->history();
        s.hero->StartAttack();
        EXPECT_FALSE(s.hero->attack);
        EXPECT_FALSE(s.hero->attackSound);
        EXPECT_TRUE(s.am->requests.empty());
        EXPECT_EQ(s.anim->history(), history);
        // Null for hero 1, which has no effect to check.
        if (s.magic) {
            EXPECT_FALSE(s.magic->activeSelf());
        }
        // Stopping needs no living hero: the attack sound is always stopped.
        s.hero->StopAttack();
        EXPECT_EQ(s.am->requests, (std::vector<std::string>{"Stop:BatHitBall"}));
    }
}

// attackSound marks the sound as already started: a second StartAttack during the same attack asks
// for nothing. StopAttack clears the mark, so the next attack is heard again and the count reaches
// 2.
TEST_F(HeroScene, TheAttackSoundStartsOncePerAttack) {
    Build(1);
    hero->StartAttack();
    hero->StartAttack();
    EXPECT_EQ(Count(am->requests, "Play:BatHitBall"), 1);
    EXPECT_TRUE(bat->isPlaying());
    EXPECT_TRUE(hero->attackSound);
    hero->StopAttack();
    EXPECT_FALSE(bat->isPlaying());
    EXPECT_FALSE(hero->attackSound);
    EXPECT_FALSE(hero->attack);
    hero->StartAttack();
    EXPECT_EQ(Count(am->requests, "Play:BatHitBall"), 2);
}

TEST_F(HeroScene, ShowingTheHolderTargetsTheLauncher) {
    Build(0);
    EXPECT_EQ(hero->playerTransform, engine::Vector3(1.5f, -4.25f, 0));
    player->gameObject().SetPosition({-1.2f, -4.25f, 0});
    holder->SetActive(false);
    // The target is a stored position, not a link to the launcher: after the launcher has moved it
    // keeps the old value, and only showing the holder again refreshes it.
    EXPECT_EQ(hero->playerTransform, engine::Vector3(1.5f, -4.25f, 0));
    holder->SetActive(true);
    EXPECT_EQ(hero->playerTransform, engine::Vector3(-1.2f, -4.25f, 0));
}

TEST_F(HeroScene, HidingTheHolderEndsItsWalks) {
    Build(0);
    hero->playerTransform = {2.5f, holder->position().y, 0};
    hero->Walk();
    hero->Walk();
    // A second Walk does not replace the first; both routines run side by side until they end or
    // the holder is hidden.
    EXPECT_EQ(w.routineCount(), 2);
    holder->SetActive(false);
    EXPECT_EQ(w.routineCount(), 0);
}

TEST_F(HeroScene, TheAnimatorIsFoundOnTheHolderOrItsShownChildrenAndAgainOnceGone) {
    Build(1);
    // A hidden model is skipped.
    model->SetActive(false);
    engine::GameObject* shownModel = w.CreateObject("OtherModel", holder);
    auto* shownAnim = shownModel->AddComponent<engine::Animator>();
    shownAnim->controller = ControllerFor(1);
    hero->GetAnimator();
    // The hidden model comes first among the children and has an animator too, so this passes only
    // if inactive children are skipped.
    EXPECT_EQ(hero->anim.get(), shownAnim);

    // The model is replaced: the next attack finds the new animator by itself.
    w.Destroy(shownModel);
    // The reference goes empty without a frame being run, so the hero can tell at once that its
    // animator is gone.
    EXPECT_FALSE(hero->anim);
    engine::GameObject* next = w.CreateObject("NextModel", holder);
    auto* nextAnim = next->AddComponent<engine::Animator>();
    nextAnim->controller = ControllerFor(1);
    // No GetAnimator call in between: the attack itself must notice the empty reference and search
    // again.
    hero->StartAttack();
    EXPECT_EQ(hero->anim.get(), nextAnim);
    EXPECT_EQ(nextAnim->currentState(), "attack");
}

TEST_F(HeroScene, ReviveFarFromItsSpotWalksBack) {
    Build(0);
    holder->SetPosition({2, kFloorY, 0});
    hero->Die();
    hero->Revive();
    EXPECT_FALSE(hero->dead);
    EXPECT_EQ(hero->playerTransform, engine::Vector3(0, kFloorY, 0));
    // The walk back has already begun inside Revive, so the hero is left of its starting point
    // before a frame is run.
    EXPECT_LT(holder->position().x, 2.0f);
    FinishWalks();
    EXPECT_LE(hero->distanceBetween(), 0.6f);
}

TEST_F(HeroScene, WallDistancesAreMeasuredAlongX) {
    Build(0);
    // Height and depth are far from zero on purpose. With the walls at 2.5 and -2.5 the distances
    // are 1.5 and 3.5, and neither y = 3 nor z = 2 may enter them.
    holder->SetPosition({1.0f, 3.0f, 2.0f});
    EXPECT_FLOAT_EQ(hero->distanceToRightWall(), 1.5f);
    EXPECT_FLOAT_EQ(hero->distanceToLeftWall(), 3.5f);
    hero->playerTransform = {1.0f, 0.0f, -2.0f};
    // Here the other axes do count: the differences are 0, 3 and 4, which give exactly 5.
    EXPECT_FLOAT_EQ(hero->distanceBetween(), 5.0f);
}

} // namespace
