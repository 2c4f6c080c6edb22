/*
 * Drives the UI through a scripted pointer and checks layout, hit testing, draw order, buttons and
 * scroll views. The base fixture makes a world with one canvas whose units equal screen pixels,
 * and its helpers build rectangles, images and buttons under it. Press, Move and Release each
 * queue one pointer event and step one frame, so its effects can be checked right after the call.
 * The scroll fixture adds a list and a probe that records drag callbacks. Positions are in pixels
 * with the origin at the bottom left and y pointing up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/behaviour.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "platform/world.h"

using namespace engine;

namespace {

// The length of every step the fixture takes. The glide test derives its expected speeds from it,
// so both must use the same constant.
constexpr float kFrame = 1.f / 60.f;

void ExpectRect(const Rect& r, Rect e, float tol = 1e-3f) {
    EXPECT_NEAR(r.x, e.x, tol);
    EXPECT_NEAR(r.y, e.y, tol);
    EXPECT_NEAR(r.width, e.width, tol);
    EXPECT_NEAR(r.height, e.height, tol);
}

// The defaults give a 100 x 100 rectangle in the middle of its parent. Directly on the 1080 x 1920
// canvas that is x 490 to 590 and y 910 to 1010, which is why many tests press at (540, 960).
struct Layout {
    Vector2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 position;
    Vector2 size{100, 100};
};

// A phone screen with one canvas at the reference resolution, and the scripted pointer wired in.
struct UiTest : ::testing::Test {
    World w;
    ScriptedInput in;
    GameObject* root = nullptr;
    Canvas* canvas = nullptr;

    UiTest() {
        // Equal to the size at which the canvas scale is 1, so tests can write UI units and pixels
        // as the same numbers until they change the screen.
        w.SetScreen({1080, 1920});
        w.input().SetSource(&in);
        root = w.CreateObject("Canvas");
        canvas = root->AddComponent<Canvas>();
        root->AddComponent<RectTransform>();
    }

    // Siblings are drawn and hit in the order they are created, the latest on top, so the order of
    // calls in a test matters.
    GameObject* AddRect(GameObject* parent, const std::string& name, const Layout& l) {
        GameObject* o = w.CreateObject(name, parent);
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchorMin = l.anchorMin;
        rt->anchorMax = l.anchorMax;
        rt->pivot = l.pivot;
        rt->anchoredPosition = l.position;
        rt->sizeDelta = l.size;
        return o;
    }
    Image* AddImage(GameObject* parent, const std::string& name, const Layout& l) {
        return AddRect(parent, name, l)->AddComponent<Image>();
    }
    Button* AddButton(GameObject* parent, const std::string& name, const Layout& l) {
        Image* img = AddImage(parent, name, l);
        auto* b = img->gameObject().AddComponent<Button>();
        // The button and its graphic share one object, so hiding or destroying that object takes
        // both.
        b->targetGraphic = img;
        return b;
    }
    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i)
            w.Step(kFrame);
    }
    // Queues the event and runs the frame that consumes it. Since a press and a release made this
    // way fall in different frames, a tap within a single frame needs a hand-made InputFrame.
    void Press(Vector2 p) {
        in.Press(p);
        Frames();
    }
    void Move(Vector2 p) {
        in.Move(p);
        Frames();
    }
    void Release(Vector2 p) {
        in.Release(p);
        Frames();
    }
};

} // namespace

// --- canvas and rectangles -------------------------------------------------------------------------

TEST(Canvas, ScaleFactorBlendsWidthAndHeightInLogSpace) {
    struct Case {
        Screen screen;
        float match;
        float scale;
    };
    // The factor is (width / 1080)^(1 - match) * (height / 1920)^match. For 1440 x 1920 and match
    // 0.25 that is (4/3)^0.75 * 1, and for 1080 x 2340 at 0.5 the square root of 2340 / 1920. A
    // screen without width gives 1 instead of 0, so that dividing by the factor stays possible.
    const Case cases[] = {
        {{1080, 1920}, 0.5f, 1},  {{1080, 2340}, 0.5f, std::sqrt(2340.f / 1920.f)},
        {{1080, 2340}, 0, 1},     {{1080, 2340}, 1, 2340.f / 1920.f},
        {{540, 960}, 0.5f, 0.5f}, {{1440, 1920}, 0.25f, std::pow(1440.f / 1080.f, 0.75f)},
        {{0, 1920}, 0.5f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.width << "x" << c.screen.height << " match " << c.match);
        World w;
        w.SetScreen(c.screen);
        auto* canvas = w.CreateObject("Canvas")->AddComponent<Canvas>();
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-5f);
    }
}

TEST(Canvas, CoversTheWholeScreenInUiUnits) {
    World w;
    w.SetScreen({1080, 2340});
    GameObject* root = w.CreateObject("Canvas");
    auto* canvas = root->AddComponent<Canvas>();
    auto* rt = root->AddComponent<RectTransform>();
    rt->sizeDelta = {5, 5}; // the canvas sets its own rectangle
    // About 1.104, so the canvas measures roughly 978 x 2120 units. Multiplied by the factor this
    // covers the full 1080 x 2340 pixels again, and the 5 x 5 size set above has no influence.
    float s = std::sqrt(2340.f / 1920.f);
    EXPECT_NEAR(canvas->size().x, 1080 / s, 1e-2f);
    EXPECT_NEAR(canvas->size().y, 2340 / s, 1e-2f);
    ExpectRect(rt->ScreenRect(), {0, 0, 1080, 2340});
    EXPECT_NEAR(rt->Size().x, 1080 / s, 1e-2f);
    EXPECT_NEAR(rt->ScreenScale().x, s, 1e-5f);
}

TEST_F(UiTest, ScreenRectsOfAnchoredAndStretchedChildren) {
    struct Case {
        const char* what;
        Layout layout;
        Rect screen;
    };
    // The anchors pick a part of the parent, the size is added to the span between them, and the
    // pivot is the point placed at the offset. For the top left case the anchor is (0, 1920), the
    // offset moves it to (20, 1890), and since the pivot is the rectangle's own top left, its
    // lower edge is at 1890 - 100 = 1790. When stretched, the width is 1080 - 40 = 1040.
    const Case cases[] = {
        {"centred", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}}, {440, 910, 200, 100}},
        {"offset from the centre",
         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, -50}, {200, 100}},
         {540, 860, 200, 100}},
        {"top left corner", {{0, 1}, {0, 1}, {0, 1}, {20, -30}, {200, 100}}, {20, 1790, 200, 100}},
        {"bottom right corner, centre pivot",
         {{1, 0}, {1, 0}, {0.5f, 0.5f}, {-100, 100}, {200, 100}},
         {880, 50, 200, 100}},
        {"stretched with margins", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}}, {20, 20, 1040, 1880}},
        {"bar along the bottom", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 50}, {0, 150}}, {0, 50, 1080, 150}},
        {"top half", {{0, 0.5f}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, {0, 960, 1080, 960}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rectangles of earlier cases stay on the canvas; siblings do not influence each other's
        // layout.
        auto* rt = AddRect(root, c.what, c.layout)->GetComponent<RectTransform>();
        ExpectRect(rt->ScreenRect(), c.screen);
        EXPECT_NEAR(rt->Size().x, c.screen.width, 1e-3f);
        EXPECT_NEAR(rt->Size().y, c.screen.height, 1e-3f);
        // rect() is relative to the pivot.
        EXPECT_NEAR(rt->rect().x, -c.layout.pivot.x * c.screen.width, 1e-3f);
        EXPECT_NEAR(rt->rect().y, -c.layout.pivot.y * c.screen.height, 1e-3f);
    }
}

TEST_F(UiTest, NestedRectsFollowParentsScaleAndCanvasScale) {
    // A 400 x 400 panel doubled in size: it covers 800 x 800 pixels about the centre.
    GameObject* panel =
        AddRect(root, "panel", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400}});
    // The scale acts on the pixels, not on the panel's own size. Children are laid out in its 400
    // x 400 units and doubled afterwards: the inset is 400 - 20 = 380 units wide, so 760 pixels,
    // and its offset of 10 units shifts its centre by 20 pixels to x 560.
    panel->localScale = {2, 2, 1};
    GameObject* corner = AddRect(panel, "corner", {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {50, 50}});
    GameObject* inset = AddRect(panel, "inset", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {10, 0}, {-20, -20}});
    ExpectRect(panel->GetComponent<RectTransform>()->ScreenRect(), {140, 560, 800, 800});
    ExpectRect(corner->GetComponent<RectTransform>()->ScreenRect(), {840, 1260, 100, 100});
    ExpectRect(inset->GetComponent<RectTransform>()->ScreenRect(), {180, 580, 760, 760});
    EXPECT_EQ(corner->GetComponent<RectTransform>()->parent(), panel->GetComponent<RectTransform>());

    // On a taller screen everything scales with the canvas.
    w.SetScreen({1080, 2340});
    // The panel stays centred, now at y 1170, and the corner child still touches its right edge,
    // because both are scaled by the same factor.
    float s = std::sqrt(2340.f / 1920.f);
    Rect p = panel->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_NEAR(p.width, 800 * s, 1e-2f);
    EXPECT_NEAR(p.center().x, 540, 1e-2f);
    EXPECT_NEAR(p.center().y, 1170, 1e-2f);
    EXPECT_NEAR(corner->GetComponent<RectTransform>()->ScreenRect().xMax(), p.xMax(), 1e-2f);
}

TEST_F(UiTest, ObjectWithoutRectPassesItsParentsRectOn) {
    GameObject* group = w.CreateObject("group", root);
    group->localScale = {3, 3, 1}; // without a RectTransform its transform plays no part
    auto* rt =
        AddRect(group, "child", {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {30, 40}})->GetComponent<RectTransform>();
    ExpectRect(rt->ScreenRect(), {10, 20, 30, 40});
    // Only the direct parent object is asked, so this is null although the canvas root further up
    // has a RectTransform.
    EXPECT_EQ(rt->parent(), nullptr);
}

TEST_F(UiTest, SetNativeSizeTakesTheSpritesPixelSize) {
    Image* img = AddImage(root, "icon", {});
    img->SetNativeSize();
    EXPECT_EQ(img->rectTransform()->sizeDelta, (Vector2{100, 100})) << "no sprite: unchanged";
    auto sprite = std::make_shared<Sprite>();
    sprite->pixelSize = {256, 64};
    img->sprite = sprite;
    img->SetNativeSize();
    EXPECT_EQ(img->rectTransform()->sizeDelta, (Vector2{256, 64}));
}

// --- raycast and draw order ------------------------------------------------------------------------

TEST_F(UiTest, RaycastIsTopMostFirstAndSkipsHiddenAndNonTargets) {
    Image* back = AddImage(root, "background", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    Image* panel = AddImage(root, "panel", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 600}});
    Image* icon = AddImage(&panel->gameObject(), "icon", {});
    Text* label = icon->gameObject().AddComponent<Text>();
    // The text shares the icon's object and rectangle. Left as a target it would show up in the
    // hit lists below as well.
    label->raycastTarget = false;
    Image* hiddenPopup =
        AddImage(root, "popup", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 800}});
    hiddenPopup->gameObject().SetActive(false);
    Image* overlay =
        AddImage(root, "overlay", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 0}, {100, 100}});

    // A second canvas made earlier in the list but drawn above.
    GameObject* topRoot = w.CreateObject("Top Canvas");
    // This canvas has no RectTransform, yet children anchored to its centre land in the middle of
    // the screen.
    topRoot->AddComponent<Canvas>()->sortingOrder = 5;
    Image* toast = AddImage(topRoot, "toast", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 50}});
    // Lower than the 5 of the other canvas, so the toast comes before everything on this one.
    canvas->sortingOrder = 1;

    const Vector2 centre{540, 960};
    // The overlay covers x 690 to 790 and misses the centre. At x 740 it is hit first, while the
    // icon, which ends at 590, is not hit at all. Children come before their parent because they
    // are drawn over it.
    EXPECT_EQ(w.ui().RaycastAll(centre), (std::vector<Graphic*>{toast, icon, panel, back}));
    EXPECT_EQ(w.ui().RaycastAll({740, 960}), (std::vector<Graphic*>{overlay, panel, back}));
    EXPECT_EQ(w.ui().RaycastAll({10, 10}), (std::vector<Graphic*>{back}));
    EXPECT_TRUE(w.ui().IsPointerOverUI({10, 10}));

    back->gameObject().SetActive(false);
    EXPECT_TRUE(w.ui().RaycastAll({10, 10}).empty());
    EXPECT_FALSE(w.ui().IsPointerOverUI({10, 10}));
    // Hiding a parent hides its children.
    panel->gameObject().SetActive(false);
    EXPECT_EQ(w.ui().RaycastAll(centre), (std::vector<Graphic*>{toast}));
    topRoot->SetActive(false);
    // Nothing is left here: the background and the panel were hidden before, and the panel took
    // its icon with it.
    EXPECT_TRUE(w.ui().RaycastAll(centre).empty());
}

TEST_F(UiTest, CanvasesAndTheirElementsComeInDrawOrder) {
    Image* a = AddImage(root, "a", {});
    Image* a1 = AddImage(&a->gameObject(), "a1", {});
    // Added after the image on the same object, so it is drawn right after it.
    Text* a1Label = a1->gameObject().AddComponent<Text>();
    Image* b = AddImage(root, "b", {});
    Image* hidden = AddImage(root, "hidden", {});
    hidden->gameObject().SetActive(false);
    // Active itself but under a hidden parent, so it must not be drawn either.
    AddImage(&hidden->gameObject(), "under hidden", {});

    // A canvas inside another is drawn on its own, not as part of its parent's walk.
    GameObject* inner = w.CreateObject("Inner Canvas", &b->gameObject());
    auto* innerCanvas = inner->AddComponent<Canvas>();
    innerCanvas->sortingOrder = 2;
    Image* innerImage = AddImage(inner, "inner image", {});
    GameObject* templ = w.CreateTemplate("Popup Canvas");
    // Belongs to a template, so it must be missing from the list of canvases.
    templ->AddComponent<Canvas>();
    GameObject* back = w.CreateObject("Back Canvas");
    auto* backCanvas = back->AddComponent<Canvas>();
    backCanvas->sortingOrder = -1;

    // Sorted by sortingOrder: -1, then the fixture's canvas at 0, then 2. The order of creation
    // was different.
    EXPECT_EQ(w.ui().Canvases(), (std::vector<Canvas*>{backCanvas, canvas, innerCanvas}));
    std::vector<UIDrawItem> items;
    w.ui().CollectDrawItems(*canvas, items);
    std::vector<Graphic*> order;
    for (const UIDrawItem& it : items)
        order.push_back(it.graphic);
    EXPECT_EQ(order, (std::vector<Graphic*>{a, a1, a1Label, b}));
    // The child a1 is centred in a, which is centred on the screen, so both cover the same
    // rectangle.
    ExpectRect(items[1].screenRect, {490, 910, 100, 100});
    EXPECT_EQ(items[1].scale, (Vector2{1, 1}));
    // The vector still holds the four items of the first call. A size of one afterwards shows that
    // the call replaces the contents instead of adding to them.
    w.ui().CollectDrawItems(*innerCanvas, items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].graphic, innerImage);
}

// --- buttons ---------------------------------------------------------------------------------------

namespace {

// How a test presses the pointer, and where.
struct Gesture {
    // The pointer goes down at the first point, visits the moves in order with one frame for each,
    // and is released at the second point.
    Vector2 down, up;
    std::vector<Vector2> moves;
};

} // namespace

TEST_F(UiTest, ButtonClicksOnlyOnPressAndReleaseOnIt) {
    // The button is 200 x 100 around the centre, so it covers x 440 to 640 and y 910 to 1010. The
    // edge point lies one pixel inside its corner, the last one well above it.
    const Vector2 on{540, 960}, onEdge{639, 1009}, off{540, 1300};
    struct Case {
        const char* what;
        Gesture gesture;
        // The first callback runs before the press, the second one after the frame of the press
        // and before the moves. Both receive the fixture, so that a case can add elements of its
        // own.
        std::function<void(UiTest&, Button&)> setup;
        std::function<void(UiTest&, Button&)> duringHold;
        int clicks;
    };
    auto none = [](UiTest&, Button&) {};
    // Whether the button is interactable counts at the release: a button disabled during the press
    // and enabled while held still clicks. A cover made later lies on top and takes the press,
    // since it is no child of the button, unless it is not a raycast target.
    const Case cases[] = {
        {"tap", {on, on, {}}, none, none, 1},
        {"released on its edge", {on, onEdge, {}}, none, none, 1},
        {"moved off and back", {on, on, {off, on}}, none, none, 1},
        {"released elsewhere", {on, off, {}}, none, none, 0},
        {"pressed elsewhere", {off, on, {}}, none, none, 0},
        {"not interactable", {on, on, {}}, [](UiTest&, Button& b) { b.interactable = false; }, none, 0},
        {"hidden", {on, on, {}}, [](UiTest&, Button& b) { b.gameObject().SetActive(false); }, none, 0},
        {"hidden while held",
         {on, on, {}},
         none,
         [](UiTest&, Button& b) { b.gameObject().SetActive(false); },
         0},
        {"made interactable while held",
         {on, on, {}},
         [](UiTest&, Button& b) { b.interactable = false; },
         [](UiTest&, Button& b) { b.interactable = true; },
         1},
        {"covered by a later sibling",
         {on, on, {}},
         [](UiTest& t, Button&) { t.AddImage(t.root, "cover", {}); },
         none,
         0},
        {"covered by a sibling that takes no pointer",
         {on, on, {}},
         [](UiTest& t, Button&) { t.AddImage(t.root, "cover", {})->raycastTarget = false; },
         none,
         1},
        {"label on it",
         {on, on, {}},
         [](UiTest& t, Button& b) {
             // Both graphics of this child are raycast targets and lie over the button, so the
             // press hits the label first and has to find its way up to the button.
             t.AddImage(&b.gameObject(), "label", {})->gameObject().AddComponent<Text>();
         },
         none,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Button* button =
            AddButton(root, c.what, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}});
        int clicks = 0;
        button->onClick.Add([&] { ++clicks; });
        c.setup(*this, *button);
        Press(c.gesture.down);
        c.duringHold(*this, *button);
        for (Vector2 m : c.gesture.moves)
            Move(m);
        EXPECT_EQ(clicks, 0) << "nothing before the release";
        Release(c.gesture.up);
        EXPECT_EQ(clicks, c.clicks);
        // Idle frames after the release, to catch a click that is delivered late or repeated.
        Frames(3);
        EXPECT_EQ(clicks, c.clicks) << "one release, one click";
        // Clear the screen for the next case.
        w.Destroy(&button->gameObject());
        // Only the covering cases create this object; in the others FindChild returns null. A
        // cover left behind would block every later case.
        if (GameObject* cover = root->FindChild("cover"))
            w.Destroy(cover);
        // Gives the world a frame to finish the destruction before the next button appears at the
        // same place.
        Frames();
    }
}

TEST_F(UiTest, TapWithinOneFrameClicks) {
    Button* button = AddButton(root, "play", {});
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    InputFrame f;
    // Both flags in one frame, as happens when a finger touches and leaves between two updates.
    // The button must take the press before the release.
    f.pointerPressed = f.pointerReleased = true;
    f.pointerPosition = {540, 960};
    in.Push(f);
    Frames();
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, ButtonStateShowsThePress) {
    Button* button = AddButton(root, "play", {});
    EXPECT_EQ(button->state(), ButtonState::Normal);
    Press({540, 960});
    EXPECT_TRUE(button->pressed());
    EXPECT_EQ(button->state(), ButtonState::Pressed);
    EXPECT_EQ(w.ui().pressedButton(), button);
    Move({540, 1500});
    EXPECT_TRUE(button->pressed()) << "still held, though off the button";
    // Disabling hides the press without ending it: pressed() turns false and the state Disabled,
    // yet the system goes on holding the button until the release.
    button->interactable = false;
    EXPECT_FALSE(button->pressed());
    EXPECT_EQ(button->state(), ButtonState::Disabled);
    // Back to normal with the pointer still down, so that the release below ends a real press. It
    // happens off the button.
    button->interactable = true;
    Release({540, 1500});
    EXPECT_FALSE(button->pressed());
    EXPECT_EQ(button->state(), ButtonState::Normal);
    EXPECT_EQ(w.ui().pressedButton(), nullptr);
}

TEST_F(UiTest, ClickFromCodeNeedsAnInteractableShownButton) {
    Button* button = AddButton(root, "play", {});
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    // Runs the listeners before it returns; no frame is stepped in this test.
    button->Click();
    EXPECT_EQ(clicks, 1);
    // The two refusals are tried one at a time: first disabled but shown, then enabled but hidden.
    // The count stays at 1 for both.
    button->interactable = false;
    button->Click();
    button->interactable = true;
    button->gameObject().SetActive(false);
    button->Click();
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, ListenersChangeAtRunTime) {
    Button* button = AddButton(root, "play", {});
    std::vector<std::string> calls;
    // Declared before the listener, because the listener captures it by reference and reads the
    // id, which is assigned only after Add returns, when it runs.
    HandlerId once = 0;
    once = button->onClick.Add([&] {
        calls.push_back("once");
        button->onClick.Remove(once);
    });
    button->onClick.Add([&] {
        calls.push_back("adder");
        // In the first tap calls holds two entries here, so a listener is added, but it does not
        // run in the round that added it. In the second tap calls was cleared and holds one entry,
        // so another is added and again waits. Only the first new listener runs, which gives
        // exactly one "added".
        if (calls.size() < 3)
            button->onClick.Add([&] { calls.push_back("added"); });
    });
    HandlerId counted = button->onClick.Add([&] { calls.push_back("counted"); });

    auto tap = [&] {
        Press({540, 960});
        Release({540, 960});
    };
    tap();
    EXPECT_EQ(calls, (std::vector<std::string>{"once", "adder", "counted"}));
    calls.clear();
    // Removed between two rounds, whereas the first listener removes itself while its round is
    // running.
    button->onClick.Remove(counted);
    tap();
    EXPECT_EQ(calls, (std::vector<std::string>{"adder", "added"}));
}

TEST_F(UiTest, ClickHandlerMayHideOrDestroyItsScreen) {
    GameObject* menu = AddRect(root, "menu", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    Button* play = AddButton(menu, "play", {});
    GameObject* game = AddRect(root, "game", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    game->SetActive(false);
    // Lies exactly where the play button is, but under a hidden parent. A release that were tested
    // again after the menu handler would hit it.
    Button* pause = AddButton(game, "pause", {});
    int plays = 0, pauses = 0;
    play->onClick.Add([&] {
        ++plays;
        menu->SetActive(false);
        game->SetActive(true);
    });
    pause->onClick.Add([&] {
        ++pauses;
        // Destroys the parent of the very button whose listener is running, so the click code has
        // to survive losing its button.
        w.Destroy(game);
    });
    Press({540, 960});
    Release({540, 960});
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(pauses, 0) << "the screen shown by the click does not take the same release";
    Press({540, 960});
    Release({540, 960});
    EXPECT_EQ(pauses, 1);
    // A third tap at the same place: the menu is hidden and the game destroyed, so nothing is left
    // to click.
    Press({540, 960});
    Release({540, 960});
    EXPECT_EQ(plays + pauses, 2) << "both screens are gone";
}

TEST_F(UiTest, CopiedButtonPointsIntoItsCopyAndStartsWithoutListeners) {
    GameObject* t = w.CreateTemplate("card");
    t->AddComponent<RectTransform>();
    auto* img = t->AddComponent<Image>();
    auto* b = t->AddComponent<Button>();
    b->targetGraphic = img;
    // Gives the template a listener, so that a count of zero on the copy means it was dropped and
    // not that there was none.
    b->onClick.Add([] {});
    GameObject* copy = w.Instantiate(*t, root);
    auto* cb = copy->GetComponent<Button>();
    // The target is redirected to the copy's own image. Left alone, it would tie the copied button
    // to the template, which is never shown.
    EXPECT_EQ(cb->targetGraphic, copy->GetComponent<Image>());
    EXPECT_EQ(cb->onClick.Count(), 0);
    int clicks = 0;
    cb->onClick.Add([&] { ++clicks; });
    Press({540, 960});
    Release({540, 960});
    EXPECT_EQ(clicks, 1);
}

// --- scroll views ----------------------------------------------------------------------------------

namespace {

// Records the drag callbacks it receives.
struct DragProbe : Script<DragProbe> {
    std::vector<std::string> events;
    // Filled in step with events, so data[i] belongs to the callback named in events[i].
    std::vector<PointerEventData> data;
    void OnBeginDrag(const PointerEventData& d) override { Note("begin", d); }
    void OnDrag(const PointerEventData& d) override { Note("drag", d); }
    void OnEndDrag(const PointerEventData& d) override { Note("end", d); }
    void Note(const char* what, const PointerEventData& d) {
        events.push_back(what);
        data.push_back(d);
    }
};

// A 600 x 800 vertical list in the middle of the screen: a viewport filling it and a 2000 high content
// hanging from its top, with a button near the top of the content.
struct ScrollTest : UiTest {
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    Button* item = nullptr;
    DragProbe* probe = nullptr;

    ScrollTest() {
        // Covers x 240 to 840 and y 560 to 1360. The image gives it a surface the pointer can hit
        // where no item lies.
        GameObject* view =
            AddRect(root, "scroll", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 800}});
        view->AddComponent<Image>();
        scroll = view->AddComponent<ScrollRect>();
        scroll->horizontal = false;
        scroll->vertical = true;
        // On the same object as the ScrollRect, which is where the drag callbacks arrive.
        probe = view->AddComponent<DragProbe>();
        GameObject* port = AddRect(view, "viewport", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
        scroll->viewport = port->GetComponent<RectTransform>();
        // Stretched across the viewport and hung from its top edge with a top pivot, so a positive
        // y moves the list up and shows what lies further down. The 2000 high content can travel
        // 1200 before its lower end meets that of the 800 high viewport.
        content = AddRect(port, "content", {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 2000}})
                      ->GetComponent<RectTransform>();
        scroll->content = content;
        // Its top is 50 below the top of the content, so at rest it covers y 1210 to 1310 and its
        // centre is (540, 1260).
        item = AddButton(&content->gameObject(), "item",
                         {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -50}, {400, 100}});
    }
    // Screen point of the item's centre as the content sits now.
    Vector2 ItemCentre() const { return item->targetGraphic->rectTransform()->ScreenRect().center(); }
};

} // namespace

TEST_F(ScrollTest, PointerAreasAgreeWithThePointerTestEverywhere) {
    // A scroll view whose content runs out of its viewport (clipped), a graphic that takes no pointer, a
    // hidden one, and the list scrolled: at every point of a grid over the screen the areas gathered once
    // say what the pointer test says.
    AddImage(root, "untouchable", {{0, 0}, {0, 0}, {0, 0}, {50, 50}, {300, 300}})->raycastTarget = false;
    AddImage(root, "hidden", {{1, 1}, {1, 1}, {1, 1}, {-40, -40}, {300, 300}})->gameObject().SetActive(false);
    AddImage(root, "corner", {{1, 0}, {1, 0}, {1, 0}, {0, 0}, {200, 150}});
    // Moves the item to y 1910 to 2010, far above the viewport's top at 1360. Its lowest part is
    // still on the screen, where it must not count because of the clipping.
    content->anchoredPosition = {0, 700};
    std::vector<UISystem::PointerArea> areas;
    w.ui().CollectPointerAreas(areas);
    int over = 0, points = 0;
    // The step of 12.5 is exact in binary, so the coordinates gather no rounding error along the
    // way.
    for (float y = 0; y <= 1920; y += 12.5f)
        for (float x = 0; x <= 1080; x += 12.5f) {
            bool inArea = false;
            for (const auto& a : areas)
                inArea = inArea || a.Contains({x, y});
            // An assertion that stops at the first mismatch; the grid has more than 13000 points
            // and would flood the output otherwise.
            ASSERT_EQ(inArea, w.ui().IsPointerOverUI({x, y})) << "at " << x << ", " << y;
            over += inArea ? 1 : 0;
            ++points;
        }
    // Without these bounds the test would also pass if both sides called every point covered, or
    // none.
    EXPECT_GT(over, 0);
    EXPECT_LT(over, points);
}

TEST_F(ScrollTest, DragCallbacksReachTheBehavioursOfTheScrollView) {
    // Sits on the scroll view itself but is disabled, while the next probe is enabled but sits on
    // the canvas root. Neither may hear of the drag.
    auto* off = scroll->gameObject().AddComponent<DragProbe>();
    off->SetEnabled(false);
    auto* elsewhere = root->AddComponent<DragProbe>();
    Press({540, 900});
    Move({540, 905}); // within the threshold: no drag yet
    EXPECT_TRUE(probe->events.empty());
    // The move of 30 pixels from the press passes the threshold. This frame reports only the
    // begin; the first drag callback comes with the next move.
    Move({540, 930});
    EXPECT_TRUE(scroll->dragging());
    Move({540, 980});
    // The release happens 10 pixels beyond the last move, so it sends one more drag with that
    // distance before the end.
    Release({540, 990});
    EXPECT_FALSE(scroll->dragging());
    EXPECT_EQ(probe->events, (std::vector<std::string>{"begin", "drag", "drag", "end"}));
    EXPECT_EQ(probe->data[0].position, (Vector2{540, 930}));
    EXPECT_EQ(probe->data[0].pressPosition, (Vector2{540, 900}));
    EXPECT_EQ(probe->data[1].delta, (Vector2{0, 50}));
    EXPECT_EQ(probe->data[2].delta, (Vector2{0, 10}));
    EXPECT_EQ(probe->data[3].position, (Vector2{540, 990}));
    EXPECT_TRUE(off->events.empty());
    EXPECT_TRUE(elsewhere->events.empty());
}

TEST_F(ScrollTest, ContentFollowsThePointerAlongAllowedAxes) {
    Press({540, 900});
    // Only distances from here count: the move to y 1030 gives 100 and the one back to 980 gives
    // 50. The sideways part is dropped while horizontal is off.
    Move({560, 930}); // the drag begins here; the content follows from here on
    Move({600, 1030});
    EXPECT_EQ(content->anchoredPosition, (Vector2{0, 100}));
    Move({500, 980});
    EXPECT_EQ(content->anchoredPosition, (Vector2{0, 50}));
    // Enabled in the middle of a drag. The content then moves by the step from x 500 to 520, so by
    // 20, and not by the -40 that separates 520 from the beginning of the drag.
    scroll->horizontal = true;
    Move({520, 1000});
    EXPECT_EQ(content->anchoredPosition, (Vector2{20, 70}));
}

TEST_F(ScrollTest, ContentMovesInUiUnitsOnAScaledCanvas) {
    w.SetScreen({1080, 2340});
    float s = canvas->scaleFactor();
    Vector2 c = scroll->gameObject().GetComponent<RectTransform>()->ScreenRect().center();
    Press(c);
    // These 20 pixels only start the drag. The next move covers 100 * s pixels, which divided by
    // the canvas scale s is 100 units.
    Move(c + Vector2{0, 20});
    Move(c + Vector2{0, 20 + 100 * s});
    EXPECT_NEAR(content->anchoredPosition.y, 100, 1e-3f);
}

TEST_F(ScrollTest, ADragOverAButtonIsNotAClick) {
    int clicks = 0;
    item->onClick.Add([&] { ++clicks; });
    Vector2 at = ItemCentre();
    Press(at);
    EXPECT_TRUE(item->pressed());
    Move(at + Vector2{0, 40});
    EXPECT_FALSE(item->pressed()) << "the press became a drag";
    // Returning to the starting point does not turn the drag back into a click.
    Move(at);
    Release(at);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(probe->events.front(), "begin");

    // A tap that stays within the threshold is a click.
    at = ItemCentre();
    Press(at);
    // The distance is 5 pixels, the square root of 9 + 16, short enough to remain a tap.
    Move(at + Vector2{3, 4});
    Release(at + Vector2{3, 4});
    EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollTest, ReleasedContentGlidesAndSlowsDown) {
    Press({540, 900});
    // Starts the drag without moving the content, so the two moves after it bring the list to 60.
    Move({540, 920});
    Move({540, 950});
    Move({540, 980});
    float dragged = content->anchoredPosition.y;
    Release({540, 980});
    // The last move was 30 pixels in one frame; the glide begins in the frame of the release.
    const float keep = std::pow(0.135f, kFrame);
    EXPECT_NEAR(scroll->velocity.y, 30 / kFrame * keep, 1e-2f);
    EXPECT_NEAR(content->anchoredPosition.y, dragged + 30 * keep, 1e-3f);
    EXPECT_EQ(scroll->velocity.x, 0);
    EXPECT_EQ(probe->events.back(), "end");

    float before = content->anchoredPosition.y;
    float v0 = scroll->velocity.y;
    Frames();
    EXPECT_NEAR(scroll->velocity.y, v0 * keep, 1e-2f);
    EXPECT_NEAR(content->anchoredPosition.y, before + v0 * keep * kFrame, 1e-3f);
    float lastStep = content->anchoredPosition.y - before;
    for (int i = 0; i < 30; ++i) {
        float y = content->anchoredPosition.y;
        Frames();
        float step = content->anchoredPosition.y - y;
        EXPECT_GT(step, 0);
        EXPECT_LT(step, lastStep);
        lastStep = step;
    }
    // It comes to rest.
    Frames(60 * 5);
    EXPECT_EQ(scroll->velocity, Vector2{});
    float rest = content->anchoredPosition.y;
    Frames(10);
    EXPECT_EQ(content->anchoredPosition.y, rest);
    EXPECT_EQ(probe->events.size(), 4u) << "gliding sends no drag callbacks";
}

TEST_F(ScrollTest, NoGlideWithoutInertiaOrAfterHoldingStill) {
    // Decides what happens after the release; following the pointer works as before.
    scroll->inertia = false;
    Press({540, 900});
    Move({540, 920});
    Move({540, 960});
    Release({540, 960});
    EXPECT_EQ(scroll->velocity, Vector2{});
    float y = content->anchoredPosition.y;
    Frames(5);
    EXPECT_EQ(content->anchoredPosition.y, y);

    scroll->inertia = true;
    Press({540, 900});
    Move({540, 920});
    Move({540, 960});
    // A frame in which the pointer is held but does not move. The speed comes from the latest
    // movement, so it drops to zero, unlike in the glide test, where the release directly follows
    // a move.
    Move({540, 960});
    Release({540, 960});
    EXPECT_EQ(scroll->velocity, Vector2{});
}

TEST_F(ScrollTest, SetVelocityFlingsAndATouchStopsIt) {
    scroll->SetVelocity({300, 600});
    Frames(10);
    // Without any loss ten frames at 600 per second would cover 100 units, so 50 leaves ample room
    // for the slowing down.
    EXPECT_GT(content->anchoredPosition.y, 50);
    EXPECT_EQ(content->anchoredPosition.x, 0) << "the list only scrolls up and down";
    EXPECT_GT(scroll->velocity.y, 0);
    // A press is enough to stop the list, even if it never becomes a drag.
    Press({540, 900});
    EXPECT_EQ(scroll->velocity, Vector2{});
    float y = content->anchoredPosition.y;
    Frames(5);
    EXPECT_EQ(content->anchoredPosition.y, y);
}

// A hidden view neither glides nor follows the pointer; a drag it was under when hidden ends there, once,
// as a drag ends (a pager then settles on its page), and a press that never became a drag says nothing.
TEST_F(ScrollTest, HiddenScrollViewNeitherGlidesNorDragsAndEndsItsDrag) {
    // Hidden before a single frame has run, so any movement seen below would have happened while
    // hidden.
    scroll->SetVelocity({0, 600});
    scroll->gameObject().SetActive(false);
    Frames(5);
    EXPECT_EQ(content->anchoredPosition.y, 0);
    scroll->gameObject().SetActive(true);
    Press({540, 900});
    Move({540, 930});
    scroll->gameObject().SetActive(false);
    // The content stays at 0 because the frame that began the drag did not move it, and this move
    // finds the view hidden. That is also why no "drag" entry is expected.
    Move({540, 980});
    Release({540, 980});
    EXPECT_EQ(content->anchoredPosition.y, 0);
    EXPECT_EQ(probe->events, (std::vector<std::string>{"begin", "end"}));

    // Hidden between the last move and the release: the release ends it.
    probe->events.clear();
    scroll->gameObject().SetActive(true);
    Press({540, 900});
    Move({540, 930});
    // Unlike in the first part, the content follows once before the view is hidden, hence one
    // "drag" between begin and end.
    Move({540, 960});
    scroll->gameObject().SetActive(false);
    // Read after that move, so the comparison shows that the release shifts nothing more and
    // starts no glide.
    const float y = content->anchoredPosition.y;
    Release({540, 960});
    EXPECT_EQ(content->anchoredPosition.y, y);
    EXPECT_EQ(probe->events, (std::vector<std::string>{"begin", "drag", "end"}));

    // A press hidden before it became a drag ends with no callback.
    probe->events.clear();
    scroll->gameObject().SetActive(true);
    Press({540, 900});
    scroll->gameObject().SetActive(false);
    Move({540, 980});
    Release({540, 980});
    EXPECT_TRUE(probe->events.empty());
}

TEST_F(ScrollTest, TheViewportClipsHits) {
    // Scroll the item up past the top of the viewport.
    content->anchoredPosition = {0, 300};
    // The centre is 1260 + 300 = 1560, 200 above the viewport's top edge but inside the 1920 high
    // screen.
    Vector2 at = ItemCentre();
    ASSERT_GT(at.y, 1360) << "the item is above the viewport";
    ASSERT_LT(at.y, 1920) << "yet on the screen";
    EXPECT_TRUE(w.ui().RaycastAll(at).empty());
    std::vector<UIDrawItem> items;
    w.ui().CollectDrawItems(*canvas, items);
    // The image of the scroll view and that of the item. An element outside the clip is still
    // listed; the clip rectangle, here that of the viewport, tells the drawing code what to cut
    // off.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].graphic, item->targetGraphic);
    ExpectRect(items[1].clip, {240, 560, 600, 800});
    content->anchoredPosition = {};
    // The same point rule seen from the other side: moved back into the viewport, the item is hit
    // first again.
    EXPECT_EQ(w.ui().RaycastAll(ItemCentre()).front(), item->targetGraphic);
}

TEST_F(ScrollTest, ClampedContentStaysOverTheViewport) {
    scroll->movementType = MovementType::Clamped;
    // Pulling the top of the list down is held at the top.
    Press({540, 1000});
    Move({540, 980});
    // Goes 80 pixels below the start of the drag, which would put the content at -80 and open a
    // gap above the list.
    Move({540, 900});
    EXPECT_EQ(content->anchoredPosition.y, 0);
    Release({540, 900});
    // A fling far up stops at the bottom of the list: 2000 high in an 800 high window.
    scroll->SetVelocity({0, 100000});
    Frames(60);
    EXPECT_NEAR(content->anchoredPosition.y, 1200, 1e-2f);
    EXPECT_EQ(scroll->velocity, Vector2{});
}

TEST_F(ScrollTest, CopiedScrollViewPointsIntoItsCopy) {
    GameObject* copy = w.Instantiate(scroll->gameObject(), root);
    auto* s = copy->GetComponent<ScrollRect>();
    // Has to hold before the lines below follow the pointer.
    ASSERT_NE(s->content, nullptr);
    EXPECT_NE(s->content, content);
    // Both references must lead into the new tree, or dragging the copy would move the original
    // list.
    EXPECT_TRUE(s->content->gameObject().IsChildOf(copy));
    EXPECT_TRUE(s->viewport->gameObject().IsChildOf(copy));
}

// A vertical list on a page of a horizontal pager: each drag goes to the view that scrolls its way.
TEST_F(UiTest, NestedScrollViewsTakeTheDragsAlongTheirOwnAxis) {
    GameObject* pager =
        AddRect(root, "pager", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 800}});
    pager->AddComponent<Image>();
    auto* outer = pager->AddComponent<ScrollRect>();
    outer->horizontal = true;
    outer->vertical = false;
    auto* outerProbe = pager->AddComponent<DragProbe>();
    // At 1200 x 800 the pages are twice as wide as the pager, so there is room to move sideways.
    GameObject* pages =
        AddRect(pager, "pages", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1200, 800}});
    outer->content = pages->GetComponent<RectTransform>();
    GameObject* list = AddRect(pages, "list", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 800}});
    list->AddComponent<Image>();
    // Lies inside the pager's content, so a press on the list is inside both views and the
    // direction has to decide between them.
    auto* inner = list->AddComponent<ScrollRect>();
    inner->horizontal = false;
    inner->vertical = true;
    auto* innerProbe = list->AddComponent<DragProbe>();
    GameObject* rows = AddRect(list, "rows", {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 2000}});
    inner->content = rows->GetComponent<RectTransform>();
    Button* row = AddButton(rows, "row", {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -100}, {400, 100}});
    int clicks = 0;
    row->onClick.Add([&] { ++clicks; });

    struct Case {
        const char* name;
        Vector2 travel;
        ScrollRect* moved;
        DragProbe* told;
    };
    // The larger part of the travel chooses the axis. With equal parts the inner view, the one
    // nearest to the pressed element, takes the drag.
    const Case cases[] = {
        {"mostly up: the list", {30, 150}, inner, innerProbe},
        {"mostly sideways: the pager", {-150, 30}, outer, outerProbe},
        {"exactly diagonal: the list", {-100, 100}, inner, innerProbe},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inner->content->anchoredPosition = {};
        outer->content->anchoredPosition = {};
        // Without inertia the release adds no glide, so the positions below can be compared
        // exactly and no movement reaches into the next case.
        outer->inertia = inner->inertia = false;
        innerProbe->events.clear();
        outerProbe->events.clear();
        // Press on the row's button, so that the press starts inside both views.
        Vector2 at = row->targetGraphic->rectTransform()->ScreenRect().center();
        Press(at);
        // The first half is spent on passing the threshold and choosing the view, so the content
        // follows only the second half: 75 of the 150 in the first case.
        Move(at + c.travel * 0.5f);
        Move(at + c.travel);
        // Released where the last move ended, so no further drag callback comes between "drag" and
        // "end".
        Release(at + c.travel);
        ScrollRect* still = c.moved == inner ? outer : inner;
        EXPECT_EQ(still->content->anchoredPosition, Vector2{});
        Vector2 moved = c.moved->content->anchoredPosition;
        EXPECT_EQ(c.moved == inner ? moved.y : moved.x,
                  c.moved == inner ? c.travel.y * 0.5f : c.travel.x * 0.5f);
        EXPECT_EQ(c.told->events, (std::vector<std::string>{"begin", "drag", "end"}));
        DragProbe* other = c.told == innerProbe ? outerProbe : innerProbe;
        EXPECT_TRUE(other->events.empty());
    }
    // Each case pressed on the row's button, and each press became a drag, whichever view took it.
    EXPECT_EQ(clicks, 0);
}
