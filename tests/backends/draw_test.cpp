// Scenes drawn off screen and read back pixel by pixel.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/sdl_app.h"
#include "platform/backends/sprite_cache.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr Color kBackground{0.1f, 0.2f, 0.3f, 1};
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

std::string Svg(const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">" +
           body + "</svg>";
}

// A folder of tiny sprites: plain white and blue squares, one red on the left and blue on the right, a
// white square in a red frame a quarter of its side wide, a black veil of half opacity, and a white upright
// bar with a red bar across its top; and a HUD's bar.
fs::path MakeAssets() {
    std::string tmpl = (fs::temp_directory_path() / "tovrin_draw_XXXXXX").string();
    fs::path root = mkdtemp(tmpl.data());
    fs::create_directories(root / "sprites");
    auto write = [&](const std::string& name, const std::string& body) {
        std::ofstream(root / "sprites" / (name + ".svg")) << Svg(body);
    };
    write("white", "<rect width=\"16\" height=\"16\" fill=\"#ffffff\"/>");
    write("blue", "<rect width=\"16\" height=\"16\" fill=\"#0000ff\"/>");
    write("framed", "<rect width=\"16\" height=\"16\" fill=\"#ff0000\"/><rect x=\"4\" y=\"4\" width=\"8\" "
                    "height=\"8\" fill=\"#ffffff\"/>");
    write("dim", "<rect width=\"16\" height=\"16\" fill=\"#000000\" opacity=\"0.5\"/>");
    write("arrow", "<rect x=\"6\" width=\"4\" height=\"16\" fill=\"#ffffff\"/><rect x=\"2\" width=\"12\" "
                   "height=\"4\" fill=\"#ff0000\"/>");
    write("halves",
          "<rect width=\"8\" height=\"16\" fill=\"#ff0000\"/><rect x=\"8\" width=\"8\" height=\"16\" "
          "fill=\"#0000ff\"/>");
    // A HUD's bar, four times as wide as it is high, translucent with an opaque rim along its foot.
    std::ofstream(root / "sprites" / "bar.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"16\" viewBox=\"0 0 64 16\">"
           "<rect width=\"64\" height=\"16\" fill=\"#203060\" opacity=\"0.9\"/><rect y=\"13\" "
           "width=\"64\" height=\"3\" fill=\"#ffffff\"/></svg>";
    return root;
}

SpriteRef MakeSprite(const std::string& name, Vector2 size = {1, 1}, Vector2 pivot = {0.5f, 0.5f}) {
    auto s = std::make_shared<Sprite>();
    s->name = name;
    s->size = size;
    s->pivot = pivot;
    return s;
}

std::string Show(Color c) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a);
    return buf;
}

::testing::AssertionResult Near(Color got, Color want, float tol = 0.04f) {
    if (std::fabs(got.r - want.r) <= tol && std::fabs(got.g - want.g) <= tol &&
        std::fabs(got.b - want.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << Show(got) << ", want " << Show(want);
}

float Difference(Color a, Color b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}

// Where the pixels that differ from the background lie.
struct Ink {
    int count = 0;
    float cx = 0, cy = 0;          // centroid, screen pixels from the bottom left
    int minX = 1 << 30, maxX = -1; // extent
    int minY = 1 << 30, maxY = -1;
};

// A 200×400 screen; the main camera shows x in [-2.5, 2.5] and y in [-5, 5], 40 pixels per unit.
struct DrawTest : ::testing::Test {
    static fs::path assets;
    static void SetUpTestSuite() { assets = MakeAssets(); }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(assets, ec);
    }

    World w;
    Camera* cam = nullptr;
    ScriptedInput in;
    std::unique_ptr<OffscreenRenderer> out = std::make_unique<OffscreenRenderer>(assets.string());

    DrawTest() {
        w.SetScreen({200, 400});
        w.input().SetSource(&in);
        GameObject* c = w.CreateObject("Main Camera");
        c->tag = "MainCamera";
        c->localPosition = {0, 0, -10};
        cam = c->AddComponent<Camera>();
        cam->backgroundColor = kBackground;
    }

    SpriteRenderer* AddSprite(const std::string& name, Vector3 at, Vector2 size = {1, 1},
                              Color tint = Color::White()) {
        GameObject* o = w.CreateObject(name);
        o->localPosition = at;
        auto* r = o->AddComponent<SpriteRenderer>();
        r->sprite = MakeSprite(name, size);
        r->color = tint;
        return r;
    }

    void Draw() { out->DrawFrame(w); }

    Color At(Vector2 world) const {
        Vector3 s = cam->WorldToScreenPoint(world.To3());
        return out->PixelAt(static_cast<int>(std::floor(s.x)), static_cast<int>(std::floor(s.y)));
    }
    Color AtPixel(float x, float y) const {
        return out->PixelAt(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
    }

    // The pixels inside (or, with `outside`, outside) a screen rectangle that are not the background.
    Ink InkIn(Rect r, bool outside = false) const {
        Ink ink;
        for (int y = 0; y < out->height(); ++y)
            for (int x = 0; x < out->width(); ++x) {
                bool inside = r.Contains({x + 0.5f, y + 0.5f});
                if (inside == outside)
                    continue;
                if (Difference(out->PixelAt(x, y), kBackground) < 0.15f)
                    continue;
                ++ink.count;
                ink.cx += static_cast<float>(x);
                ink.cy += static_cast<float>(y);
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
            }
        if (ink.count > 0) {
            ink.cx /= static_cast<float>(ink.count);
            ink.cy /= static_cast<float>(ink.count);
        }
        return ink;
    }

    Rect ScreenBox(const Rect& worldBox) const {
        Vector3 lo = cam->WorldToScreenPoint({worldBox.x, worldBox.y, 0});
        Vector3 hi = cam->WorldToScreenPoint({worldBox.xMax(), worldBox.yMax(), 0});
        return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    }
};

fs::path DrawTest::assets;

} // namespace

// --- sprites ---------------------------------------------------------------------------------------

TEST_F(DrawTest, SpriteIsTintedAtItsPlaceOverTheBackground) {
    AddSprite("white", {1, 1}, {1, 1}, kRed);
    AddSprite("blue", {-1, -2}, {1, 1});
    Draw();
    EXPECT_TRUE(Near(At({1, 1}), kRed));
    EXPECT_TRUE(Near(At({1.4f, 1.4f}), kRed)) << "the sprite covers its whole world size";
    EXPECT_TRUE(Near(At({1.6f, 1}), kBackground));
    EXPECT_TRUE(Near(At({1, 0.4f}), kBackground));
    EXPECT_TRUE(Near(At({-1, -2}), kBlue)) << "the image's own colour, untinted";
    EXPECT_TRUE(Near(At({0, 0}), kBackground));
    EXPECT_EQ(out->stats().missingSprites, 0);
}

TEST_F(DrawTest, SemiTransparentTintBlendsWithWhatIsBelow) {
    AddSprite("white", {0, 0}, {1, 1}, {1, 1, 1, 0.5f});
    Draw();
    Color want{(1 + kBackground.r) / 2, (1 + kBackground.g) / 2, (1 + kBackground.b) / 2, 1};
    EXPECT_TRUE(Near(At({0, 0}), want));
}

TEST_F(DrawTest, FlipsAndMirroringScalesSwapTheImagesSides) {
    struct Case {
        const char* what;
        bool flipX;
        float scaleX;
        Color left, right;
    } cases[] = {
        {"as drawn", false, 1, kRed, kBlue},
        {"flipped", true, 1, kBlue, kRed},
        {"negative scale", false, -1, kBlue, kRed},
        {"flipped and negative scale", true, -1, kRed, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpriteRenderer* s = AddSprite("halves", {0, 0}, {2, 2});
        s->flipX = c.flipX;
        s->gameObject().localScale = {c.scaleX, 1, 1};
        Draw();
        EXPECT_TRUE(Near(At({-0.5f, 0}), c.left));
        EXPECT_TRUE(Near(At({0.5f, 0}), c.right));
        w.Destroy(&s->gameObject());
        w.Step(0);
    }
}

TEST_F(DrawTest, RotationTurnsCounterClockwiseAboutThePivot) {
    struct Case {
        float degrees;
        Vector2 covered, empty;
    } cases[] = {
        {0, {0, 1.5f}, {0, -1.0f}},
        {90, {-1.5f, 0}, {1.5f, 0}},
        {-90, {1.5f, 0}, {-1.5f, 0}},
        {180, {0, -1.5f}, {0, 1.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        GameObject* o = w.CreateObject("bar");
        auto* r = o->AddComponent<SpriteRenderer>();
        r->sprite = MakeSprite("white", {0.5f, 2}, {0.5f, 0}); // a bar standing on its pivot
        r->color = kGreen;
        o->localRotation = c.degrees;
        Draw();
        EXPECT_TRUE(Near(At(c.covered), kGreen));
        EXPECT_TRUE(Near(At(c.empty), kBackground));
        w.Destroy(o);
        w.Step(0);
    }
}

TEST_F(DrawTest, RotationTurnsTheImageCounterClockwise) {
    for (float degrees : {0.f, 30.f, 90.f, -90.f, 180.f}) {
        SCOPED_TRACE(degrees);
        SpriteRenderer* s = AddSprite("halves", {0, 0}, {2, 2});
        s->gameObject().localRotation = degrees;
        Draw();
        // A point of each half, turned with the image.
        float r = degrees * kDeg2Rad;
        Vector2 red{-0.5f * std::cos(r), -0.5f * std::sin(r)};
        EXPECT_TRUE(Near(At(red), kRed));
        EXPECT_TRUE(Near(At(-1 * red), kBlue));
        w.Destroy(&s->gameObject());
        w.Step(0);
    }
}

TEST_F(DrawTest, HiddenRenderersDrawNothing) {
    struct Case {
        const char* what;
        std::function<void(SpriteRenderer&)> hide;
    } cases[] = {
        {"object hidden", [](SpriteRenderer& s) { s.gameObject().SetActive(false); }},
        {"renderer disabled", [](SpriteRenderer& s) { s.enabled = false; }},
        {"layer not in the camera's mask",
         [this](SpriteRenderer& s) {
             s.gameObject().SetLayer(5);
             cam->cullingMask = ~(1u << 5);
         }},
        {"parent hidden",
         [this](SpriteRenderer& s) {
             GameObject* parent = w.CreateObject("parent");
             s.gameObject().SetParent(parent);
             parent->SetActive(false);
         }},
        {"no sprite", [](SpriteRenderer& s) { s.sprite = nullptr; }},
        {"transparent tint", [](SpriteRenderer& s) { s.color.a = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cam->cullingMask = 0xffffffffu;
        SpriteRenderer* s = AddSprite("white", {0, 0}, {2, 2}, kRed);
        Draw();
        ASSERT_TRUE(Near(At({0, 0}), kRed)) << "shown before it is hidden";
        c.hide(*s);
        Draw();
        EXPECT_TRUE(Near(At({0, 0}), kBackground));
        w.Destroy(&s->gameObject());
        w.Step(0);
    }
}

TEST_F(DrawTest, LaterInDrawOrderIsDrawnOver) {
    struct Case {
        const char* what;
        int redLayer, redOrder, greenLayer, greenOrder;
        bool redFirst;
        Color top;
    } cases[] = {
        {"same order: the later attached on top", 0, 0, 0, 0, true, kGreen},
        {"same order, attached the other way", 0, 0, 0, 0, false, kRed},
        {"higher order on top", 0, 3, 0, 1, true, kRed},
        {"higher layer beats a higher order", 1, -5, 0, 10, true, kRed},
        {"lower layer under", 0, 10, 1, -5, false, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpriteRenderer *red = nullptr, *green = nullptr;
        if (c.redFirst) {
            red = AddSprite("white", {0, 0}, {2, 2}, kRed);
            green = AddSprite("white", {0.5f, 0}, {2, 2}, kGreen);
        } else {
            green = AddSprite("white", {0.5f, 0}, {2, 2}, kGreen);
            red = AddSprite("white", {0, 0}, {2, 2}, kRed);
        }
        red->sortingLayer = c.redLayer;
        red->sortingOrder = c.redOrder;
        green->sortingLayer = c.greenLayer;
        green->sortingOrder = c.greenOrder;
        Draw();
        EXPECT_TRUE(Near(At({0.25f, 0}), c.top)) << "where both overlap";
        EXPECT_TRUE(Near(At({-0.8f, 0}), kRed)) << "only red";
        EXPECT_TRUE(Near(At({1.3f, 0}), kGreen)) << "only green";
        w.Destroy(&red->gameObject());
        w.Destroy(&green->gameObject());
        w.Step(0);
    }
}

TEST_F(DrawTest, MissingImageIsARoundedPlaceholderReportedOnce) {
    AddSprite("nosuch", {0, 0}, {2, 2}, kRed);
    Draw();
    Draw();
    EXPECT_TRUE(Near(At({0, 0}), kRed));
    EXPECT_TRUE(Near(At({0.9f, 0}), kRed)) << "the placeholder fills the sprite's bounds";
    EXPECT_TRUE(Near(At({-0.99f, 0.99f}), kBackground)) << "its corners are rounded off";
    EXPECT_TRUE(Near(At({1.1f, 0}), kBackground));
    int warnings = 0;
    for (const LogLine& l : w.log().lines())
        if (l.level == LogLevel::Warning && l.text.find("'nosuch'") != std::string::npos)
            ++warnings;
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(out->stats().missingSprites, 1);
}

// --- world text, lines, particles ------------------------------------------------------------------

TEST_F(DrawTest, WorldTextInksItsBoundsInItsColourAndNothingFarOutside) {
    GameObject* o = w.CreateObject("count");
    o->localPosition = {0.5f, 1};
    auto* t = o->AddComponent<TextMesh>();
    t->text = "88";
    t->fontSize = 40;
    t->characterSize = 0.25f; // one world unit per line: 40 pixels
    t->color = Color{1, 1, 0, 1};
    Draw();
    Rect box = ScreenBox(t->Bounds());
    Ink inside = InkIn(box);
    EXPECT_GT(inside.count, static_cast<int>(box.width * box.height * 0.1f));
    // The bounds guess a character's width; the glyphs may spill a little, never far.
    Rect margin{box.x - 20, box.y - 20, box.width + 40, box.height + 40};
    EXPECT_EQ(InkIn(margin, true).count, 0);
    // Somewhere a stroke is fully covered, in the text's colour.
    float best = 10;
    for (int y = static_cast<int>(box.y); y < static_cast<int>(box.yMax()); ++y)
        for (int x = static_cast<int>(box.x); x < static_cast<int>(box.xMax()); ++x)
            best = std::min(best, Difference(out->PixelAt(x, y), t->color));
    EXPECT_LT(best, 0.1f);
}

TEST_F(DrawTest, WorldTextSitsOnItsAnchor) {
    struct Case {
        TextAnchor anchor;
        int dx, dy; // the side of the position the ink lies on: -1, 0 (around it) or 1
    } cases[] = {
        {TextAnchor::MiddleCenter, 0, 0}, {TextAnchor::UpperLeft, 1, -1},   {TextAnchor::LowerRight, -1, 1},
        {TextAnchor::MiddleLeft, 1, 0},   {TextAnchor::UpperCenter, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        GameObject* o = w.CreateObject("label");
        auto* t = o->AddComponent<TextMesh>();
        t->text = "HH";
        t->fontSize = 40;
        t->characterSize = 0.25f;
        t->anchor = c.anchor;
        Draw();
        Ink ink = InkIn({0, 0, 200, 400});
        ASSERT_GT(ink.count, 50);
        Vector3 p = cam->WorldToScreenPoint({0, 0, 0});
        auto side = [](float v) { return v > 6 ? 1 : (v < -6 ? -1 : 0); };
        EXPECT_EQ(side(ink.cx - p.x), c.dx);
        EXPECT_EQ(side(ink.cy - p.y), c.dy);
        w.Destroy(o);
        w.Step(0);
    }
}

TEST_F(DrawTest, LineIsAThickPolylineWithItsWidthsAndColours) {
    GameObject* o = w.CreateObject("line");
    auto* l = o->AddComponent<LineRenderer>();
    l->SetPositionCount(3);
    l->SetPosition(0, {-2, -2, 0});
    l->SetPosition(1, {0, 2, 0});
    l->SetPosition(2, {2, -2, 0});
    l->startWidth = 0.4f;
    l->endWidth = 0.1f;
    l->startColor = kRed;
    l->endColor = kBlue;
    Draw();
    // Along the first and the second segment.
    Color first = At({-1, 0}), second = At({1, 0});
    EXPECT_GT(first.r, 0.6f) << Show(first);
    EXPECT_GT(second.b, 0.6f) << Show(second);
    EXPECT_GT(first.r, second.r);
    // Width: about 0.4 near the start, so 0.15 off the line is inside; about 0.1 near the end, so it is not.
    // (Both points are 0.15 off the line, next to (-1.85, -1.7) and (1.85, -1.7).)
    EXPECT_GT(Difference(At({-1.984f, -1.633f}), kBackground), 0.5f);
    EXPECT_TRUE(Near(At({1.984f, -1.633f}), kBackground));
    // Off the line and past its ends.
    EXPECT_TRUE(Near(At({0, 0}), kBackground));
    EXPECT_TRUE(Near(At({0, 2.4f}), kBackground));
    EXPECT_TRUE(Near(At({-2.3f, -2.4f}), kBackground));
}

TEST_F(DrawTest, LinePointsInLocalSpaceFollowTheObject) {
    GameObject* o = w.CreateObject("line");
    o->localPosition = {1, 1, 0};
    auto* l = o->AddComponent<LineRenderer>();
    l->useWorldSpace = false;
    l->SetPositionCount(2);
    l->SetPosition(0, {-1, 0, 0});
    l->SetPosition(1, {1, 0, 0});
    l->startWidth = l->endWidth = 0.2f;
    l->startColor = l->endColor = kGreen;
    Draw();
    EXPECT_TRUE(Near(At({1, 1}), kGreen));
    EXPECT_TRUE(Near(At({1, 0}), kBackground));
}

TEST_F(DrawTest, ParticlesAreSoftTintedDotsWhereTheyAre) {
    GameObject* o = w.CreateObject("sparks");
    o->localPosition = {-1, 2};
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->burstCount = 1;
    ps->rateOverTime = 0;
    ps->startSpeed = 0;
    ps->startSize = 1;
    ps->startLifetime = 10;
    ps->startColor = kGreen;
    ps->Play();
    ps->Advance(0.01f);
    ASSERT_EQ(ps->particleCount(), 1);
    Draw();
    EXPECT_TRUE(Near(At({-1, 2}), kGreen, 0.1f));
    EXPECT_TRUE(Near(At({-1, 2.7f}), kBackground));
    Color rim = At({-1.4f, 2});
    EXPECT_GT(Difference(rim, kGreen), 0.1f) << "fades towards the rim: " << Show(rim);
}

// --- the UI ----------------------------------------------------------------------------------------

namespace {

struct Layout {
    Vector2 position;
    Vector2 size{100, 100};
};

// One canvas at the screen's size (one UI unit per pixel) over a world with a camera.
struct UiDrawTest : DrawTest {
    GameObject* root = nullptr;

    UiDrawTest() {
        root = w.CreateObject("Canvas");
        auto* c = root->AddComponent<Canvas>();
        c->referenceResolution = {200, 400};
        root->AddComponent<RectTransform>();
    }
    GameObject* AddRect(GameObject* parent, const std::string& name, const Layout& l) {
        GameObject* o = w.CreateObject(name, parent);
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchoredPosition = l.position;
        rt->sizeDelta = l.size;
        return o;
    }
    Image* AddImage(GameObject* parent, const Layout& l, Color c, const std::string& sprite = "") {
        auto* img = AddRect(parent, "image", l)->AddComponent<Image>();
        img->color = c;
        if (!sprite.empty())
            img->sprite = MakeSprite(sprite);
        return img;
    }
    Text* AddLabel(GameObject* parent, const Layout& l, const std::string& s) {
        auto* t = AddRect(parent, "label", l)->AddComponent<Text>();
        t->text = s;
        t->fontSize = 24;
        t->color = Color::White();
        return t;
    }
    // The screen pixel at a UI point (the canvas's centre is the screen's centre).
    Color AtUi(Vector2 p) const { return AtPixel(100 + p.x, 200 + p.y); }
};

} // namespace

TEST_F(UiDrawTest, ImageFillsItsRectangleOverTheWorld) {
    AddSprite("white", {0, 0}, {5, 10}, kRed); // the world under the whole canvas
    AddImage(root, {{-40, 60}, {60, 40}}, kGreen);
    AddImage(root, {{40, -60}, {60, 40}}, Color::White(), "blue");
    Draw();
    EXPECT_TRUE(Near(AtUi({-40, 60}), kGreen));
    EXPECT_TRUE(Near(AtUi({-40 - 28, 60 + 18}), kGreen)) << "near its corner";
    EXPECT_TRUE(Near(AtUi({-40 - 33, 60}), kRed)) << "just outside";
    EXPECT_TRUE(Near(AtUi({-40, 60 + 23}), kRed)) << "just above";
    EXPECT_TRUE(Near(AtUi({40, -60}), kBlue)) << "its sprite stretched over it";
    EXPECT_TRUE(Near(AtUi({40 + 28, -60 - 18}), kBlue));
    EXPECT_TRUE(Near(AtUi({40 + 34, -60}), kRed));
}

TEST_F(UiDrawTest, FilledImageDrawsOnlyItsLeftPart) {
    for (bool withSprite : {false, true}) {
        SCOPED_TRACE(withSprite ? "sprite" : "plain");
        Image* img = AddImage(root, {{0, 0}, {100, 40}}, withSprite ? Color::White() : kBlue,
                              withSprite ? "blue" : "");
        img->type = ImageType::Filled;
        img->fillAmount = 0.3f;
        Draw();
        EXPECT_TRUE(Near(AtUi({-45, 0}), kBlue));
        EXPECT_TRUE(Near(AtUi({-25, 0}), kBlue));
        EXPECT_TRUE(Near(AtUi({-15, 0}), kBackground));
        EXPECT_TRUE(Near(AtUi({40, 0}), kBackground));
        w.Destroy(&img->gameObject());
        w.Step(0);
    }
}

TEST_F(UiDrawTest, SlicedImageKeepsItsFrameWhenStretched) {
    struct Case {
        ImageType type;
        Color insideLeftEdge; // 20 pixels in from the left, halfway up
    } cases[] = {
        // Stretched to 160 × 40, the frame's sides become 40 pixels wide; in nine slices they stay 10.
        {ImageType::Simple, kRed},
        {ImageType::Sliced, Color::White()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Image* img = AddImage(root, {{0, 0}, {160, 40}}, Color::White(), "framed");
        img->type = c.type;
        Draw();
        EXPECT_TRUE(Near(AtUi({-80 + 20, 0}), c.insideLeftEdge));
        EXPECT_TRUE(Near(AtUi({-80 + 4, 0}), kRed)) << "the frame";
        EXPECT_TRUE(Near(AtUi({0, 16}), kRed)) << "the top of the frame, 10 pixels high either way";
        EXPECT_TRUE(Near(AtUi({0, 0}), Color::White())) << "the middle";
        w.Destroy(&img->gameObject());
        w.Step(0);
    }
}

TEST_F(UiDrawTest, ButtonsShowPressedAndDisabled) {
    // Three buttons with the blue sprite: one left alone, one held down, one not interactable.
    auto add = [&](float x) {
        Image* img = AddImage(root, {{x, 0}, {50, 50}}, Color::White(), "blue");
        auto* b = img->gameObject().AddComponent<Button>();
        b->targetGraphic = img;
        return b;
    };
    Button* normal = add(-60);
    Button* pressed = add(0);
    Button* disabled = add(60);
    disabled->interactable = false;
    in.Press({100, 200}); // the middle button's centre
    w.Step(1.f / 60);
    ASSERT_EQ(pressed->state(), ButtonState::Pressed);
    ASSERT_EQ(normal->state(), ButtonState::Normal);
    Draw();
    Color n = AtUi({-60, 0}), p = AtUi({0, 0}), d = AtUi({60, 0});
    EXPECT_TRUE(Near(n, kBlue));
    EXPECT_TRUE(Near(p, {0, 0, 0.78f, 1})) << "a little darker";
    // Grey level of pure blue at half alpha over the background.
    float grey = 29.f / 256;
    EXPECT_TRUE(
        Near(d, {(grey + kBackground.r) / 2, (grey + kBackground.g) / 2, (grey + kBackground.b) / 2, 1}));
    EXPECT_GT(Difference(d, n), 0.5f);
}

TEST_F(UiDrawTest, DisabledPlainButtonIsGreyedToo) {
    Image* img = AddImage(root, {{0, 0}, {50, 50}}, kRed);
    auto* b = img->gameObject().AddComponent<Button>();
    b->targetGraphic = img;
    Draw();
    Color before = AtUi({0, 0});
    b->interactable = false;
    Draw();
    Color after = AtUi({0, 0});
    EXPECT_TRUE(Near(before, kRed));
    float grey = 0.299f;
    EXPECT_TRUE(
        Near(after, {(grey + kBackground.r) / 2, (grey + kBackground.g) / 2, (grey + kBackground.b) / 2, 1}));
}

TEST_F(UiDrawTest, LabelsAreAlignedInTheirRectangleAndCentredVertically) {
    struct Case {
        TextAlign align;
        int side; // where the ink's centre lies against the rectangle's centre
    } cases[] = {{TextAlign::Left, -1}, {TextAlign::Center, 0}, {TextAlign::Right, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        Text* t = AddLabel(root, {{0, 50}, {180, 60}}, "Hi");
        t->align = c.align;
        Draw();
        Rect rect{10, 220, 180, 60}; // on the screen
        Ink ink = InkIn(rect);
        ASSERT_GT(ink.count, 30);
        EXPECT_EQ(InkIn(rect, true).count, 0);
        float dx = ink.cx - rect.center().x;
        EXPECT_EQ(dx > 20 ? 1 : (dx < -20 ? -1 : 0), c.side) << dx;
        EXPECT_NEAR(ink.cy, rect.center().y, 6);
        w.Destroy(&t->gameObject());
        w.Step(0);
    }
}

TEST_F(UiDrawTest, LongLabelsWrapBetweenWords) {
    const std::string words = "one two three four five six";
    Text* oneLine = AddLabel(root, {{0, 150}, {1000, 60}}, words);
    oneLine->fontSize = 20;
    Draw();
    Ink line = InkIn({0, 320, 200, 80});
    w.Destroy(&oneLine->gameObject());
    w.Step(0);

    Text* t = AddLabel(root, {{0, 0}, {120, 200}}, words);
    t->fontSize = 20;
    Draw();
    Rect rect{40, 100, 120, 200};
    Ink ink = InkIn(rect);
    ASSERT_GT(ink.count, 100);
    EXPECT_EQ(InkIn(rect, true).count, 0) << "no line spills out sideways";
    ASSERT_GT(line.count, 0);
    EXPECT_GT(ink.maxY - ink.minY, 3 * (line.maxY - line.minY)) << "three lines or more";
}

TEST_F(UiDrawTest, LabelColourAndFontSizeFollowTheCanvasScale) {
    Text* t = AddLabel(root, {{0, 0}, {200, 100}}, "M");
    t->color = kGreen;
    t->fontSize = 20;
    Draw();
    Ink small = InkIn({0, 0, 200, 400});
    t->fontSize = 40;
    Draw();
    Ink large = InkIn({0, 0, 200, 400});
    ASSERT_GT(small.count, 10);
    EXPECT_NEAR(static_cast<float>(large.maxY - large.minY),
                2.f * static_cast<float>(small.maxY - small.minY), 4);
    float best = 10;
    for (int y = large.minY; y <= large.maxY; ++y)
        for (int x = large.minX; x <= large.maxX; ++x)
            best = std::min(best, Difference(out->PixelAt(x, y), kGreen));
    EXPECT_LT(best, 0.1f);
}

TEST_F(UiDrawTest, ScrollViewContentIsClippedToItsViewport) {
    GameObject* view = AddRect(root, "scroll", {{0, 0}, {100, 100}});
    auto* scroll = view->AddComponent<ScrollRect>();
    GameObject* viewport = AddRect(view, "viewport", {{0, 0}, {100, 100}});
    scroll->viewport = viewport->GetComponent<RectTransform>();
    GameObject* content = AddRect(viewport, "content", {{0, 0}, {100, 100}});
    scroll->content = content->GetComponent<RectTransform>();
    AddImage(content, {{0, 0}, {180, 40}}, kGreen); // wider than the viewport
    AddImage(root, {{0, 120}, {180, 20}}, kRed);    // drawn after, outside any viewport
    Draw();
    EXPECT_TRUE(Near(AtUi({0, 0}), kGreen));
    EXPECT_TRUE(Near(AtUi({45, 0}), kGreen));
    EXPECT_TRUE(Near(AtUi({55, 0}), kBackground)) << "clipped at the viewport's edge";
    EXPECT_TRUE(Near(AtUi({-80, 0}), kBackground));
    EXPECT_TRUE(Near(AtUi({80, 120}), kRed)) << "what follows is not clipped";
}

TEST_F(UiDrawTest, HigherCanvasOrderIsDrawnOver) {
    GameObject* top = w.CreateObject("Top");
    auto* c = top->AddComponent<Canvas>();
    c->referenceResolution = {200, 400};
    c->sortingOrder = 1;
    root->GetComponent<Canvas>()->sortingOrder = 2; // made first, drawn last
    AddImage(top, {{0, 0}, {100, 100}}, kGreen);
    AddImage(root, {{30, 0}, {100, 100}}, kRed);
    Draw();
    EXPECT_TRUE(Near(AtUi({0, 0}), kRed));
    EXPECT_TRUE(Near(AtUi({-40, 0}), kGreen));
}

// --- caches and assets -----------------------------------------------------------------------------

TEST(QuantiseSizeTest, NeverSmallerAndAtMostAFewPercentLarger) {
    int previous = 0;
    for (float px = 0.5f; px < 3000; px *= 1.013f) {
        int q = QuantiseSize(px);
        EXPECT_GE(static_cast<float>(q), px - 1e-3f) << px;
        EXPECT_LE(static_cast<float>(q), std::max(std::ceil(px), px * 1.07f)) << px;
        EXPECT_GE(q, previous) << "grows with the size";
        previous = q;
    }
    EXPECT_EQ(QuantiseSize(17.f), 17);
    EXPECT_EQ(QuantiseSize(31.2f), 32);
    EXPECT_EQ(QuantiseSize(65.f), 68);
}

TEST_F(UiDrawTest, ASteadyFrameMakesNoTextures) {
    for (int i = 0; i < 20; ++i)
        AddSprite("white", {-2 + 0.2f * static_cast<float>(i), 0}, {0.3f, 0.3f}, kRed);
    GameObject* o = w.CreateObject("count");
    o->AddComponent<TextMesh>()->text = "12";
    AddSprite("nosuch", {0, 3});
    AddImage(root, {{0, -100}, {80, 40}}, Color::White(), "blue");
    AddLabel(root, {{0, -150}, {150, 40}}, "Play");
    // Sizes that hold get their exact textures within a few frames; after that nothing new is made.
    for (int i = 0; i < 4; ++i)
        Draw();
    RenderStats first = out->stats();
    EXPECT_GT(first.texturesCreated, 0);
    for (int i = 0; i < 10; ++i)
        Draw();
    RenderStats later = out->stats();
    EXPECT_EQ(later.texturesCreated, first.texturesCreated);
    EXPECT_EQ(later.spritesRasterised, first.spritesRasterised);
}

TEST_F(DrawTest, APulsingSpriteReusesAFewTextures) {
    SpriteRenderer* s = AddSprite("white", {0, 0}, {2, 2}, kRed);
    auto pulse = [&] {
        for (int i = 0; i < 60; ++i) {
            float k = 1 + 0.2f * std::sin(static_cast<float>(i) * 2 * kPi / 60);
            s->gameObject().localScale = {k, k, 1};
            Draw();
        }
    };
    pulse();
    int afterOne = out->stats().spritesRasterised;
    // 64 to 96 pixels wide: nine sizes in steps of 4, and the exact sizes where the pulse turns and holds.
    EXPECT_LE(afterOne, 16) << "a handful, not one for each of the 60 frames";
    pulse();
    EXPECT_EQ(out->stats().spritesRasterised, afterOne) << "the second pulse finds every size made";
    EXPECT_TRUE(Near(At({0, 0}), kRed));
}

TEST_F(DrawTest, ASpriteFreedAfterGoingUnusedIsMadeAgainWhenItComesBack) {
    // A small red sprite drawn many times (found again without its key), then left unused while large
    // sizes of a blue one fill the cache beyond its budget, so that the unused ones are freed; the red one
    // then comes back at its size and is drawn again.
    SpriteRenderer* red = AddSprite("white", {-1.5f, 0}, {0.5f, 0.5f}, kRed);
    for (int i = 0; i < 5; ++i)
        Draw();
    EXPECT_TRUE(Near(At({-1.5f, 0}), kRed));
    red->gameObject().SetActive(false);
    SpriteRenderer* big = AddSprite("blue", {0, 0}, {1, 1});
    for (int i = 0; i < 200 && out->stats().texturesEvicted == 0; ++i) {
        const float side = 12 + 0.7f * static_cast<float>(i % 40); // 480 to 1600 pixels across
        big->gameObject().localScale = {side, side, 1};
        Draw();
    }
    ASSERT_GT(out->stats().texturesEvicted, 0) << "the cache went over its budget and freed what was unused";
    big->gameObject().SetActive(false);
    red->gameObject().SetActive(true);
    for (int i = 0; i < 3; ++i) {
        Draw();
        EXPECT_TRUE(Near(At({-1.5f, 0}), kRed)) << "frame " << i;
    }
}

TEST_F(DrawTest, TextCacheKeepsWhatIsShownAndFreesWhatIsNot) {
    // More labels on screen than the cache keeps before it frees anything: none of them is dropped.
    std::vector<GameObject*> many;
    for (int i = 0; i < 900; ++i) {
        GameObject* o = w.CreateObject("tiny");
        o->localPosition = {-2.4f + 0.005f * static_cast<float>(i), 4};
        auto* t = o->AddComponent<TextMesh>();
        t->text = std::to_string(i);
        t->characterSize = 0.1f;
        t->fontSize = 10;
        many.push_back(o);
    }
    for (int i = 0; i < 3; ++i)
        Draw();
    int made = out->stats().texturesCreated;
    for (int i = 0; i < 3; ++i)
        Draw();
    EXPECT_EQ(out->stats().texturesCreated, made) << "a label on screen is never freed";
    EXPECT_EQ(out->stats().texturesEvicted, 0);

    // Once hidden they go, after a while, as a changing label keeps adding lines.
    for (GameObject* o : many)
        o->SetActive(false);
    GameObject* o = w.CreateObject("score");
    auto* t = o->AddComponent<TextMesh>();
    t->characterSize = 0.25f;
    t->fontSize = 20;
    for (int i = 0; i < 200; ++i) {
        t->text = std::to_string(i);
        Draw();
    }
    EXPECT_GT(out->stats().texturesEvicted, 800);
    EXPECT_GT(InkIn(ScreenBox(t->Bounds())).count, 20);
}

TEST_F(DrawTest, LinesOfWorldTextLineUpOnTheAnchorsSide) {
    struct Case {
        TextAnchor anchor;
        float lo, hi; // where the short second line's ink centre lies, in pixels from the anchor
    } cases[] = {
        {TextAnchor::MiddleLeft, 0, 20},
        {TextAnchor::MiddleCenter, -10, 10},
        {TextAnchor::MiddleRight, -20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        GameObject* o = w.CreateObject("label");
        auto* t = o->AddComponent<TextMesh>();
        t->text = "WWW\ni";
        t->fontSize = 40;
        t->characterSize = 0.25f;
        t->anchor = c.anchor;
        Draw();
        Ink second = InkIn({0, 160, 200, 40}); // the line below the anchor (screen y 200)
        ASSERT_GT(second.count, 10);
        EXPECT_GE(second.cx - 100, c.lo);
        EXPECT_LE(second.cx - 100, c.hi);
        w.Destroy(o);
        w.Step(0);
    }
}

TEST_F(DrawTest, AssetsFolderComesFromTheEnvironment) {
    const char* old = std::getenv("TOVRIN_ASSETS");
    std::string saved = old ? old : "";
    setenv("TOVRIN_ASSETS", assets.c_str(), 1);
    EXPECT_EQ(FindAssetsFolder(), assets);
    OffscreenRenderer fromEnv;
    AddSprite("blue", {0, 0});
    fromEnv.DrawFrame(w);
    EXPECT_TRUE(Near(fromEnv.PixelAt(100, 200), kBlue)) << "the image, not a placeholder";
    if (old)
        setenv("TOVRIN_ASSETS", saved.c_str(), 1);
    else
        unsetenv("TOVRIN_ASSETS");
}

TEST_F(DrawTest, NoCameraDrawsBlackUnderTheUi) {
    cam->gameObject().SetActive(false);
    AddSprite("white", {0, 0}, {2, 2}, kRed);
    Draw();
    EXPECT_TRUE(Near(At({0, 0}), Color::Black()));
}

TEST_F(DrawTest, TheImageFollowsAChangeOfScreenSize) {
    Draw();
    EXPECT_EQ(out->width(), 200);
    EXPECT_EQ(out->height(), 400);
    w.SetScreen({120, 260});
    AddSprite("white", {0, 0}, {1, 1}, kGreen);
    Draw();
    EXPECT_EQ(out->width(), 120);
    EXPECT_EQ(out->height(), 260);
    EXPECT_TRUE(Near(out->PixelAt(60, 130), kGreen));
    EXPECT_TRUE(Near(out->PixelAt(2, 2), kBackground));
}

// --- drawing near its floor ------------------------------------------------------------------------

TEST(TurnStepTest, AnglesGoToTheNearestBakedStep) {
    const float step = 360.f / static_cast<float>(kTurnSteps);
    struct Case {
        float degrees;
        int want;
    } cases[] = {
        {0, 0},
        {step, 1},
        {-step, kTurnSteps - 1},
        {180, kTurnSteps / 2},
        {360, 0},
        {720 + step * 0.4f, 0},
        {step * 0.6f, 1},
        {-720 - step, kTurnSteps - 1},
        {std::nanf(""), 0},
        {1e30f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        const int got = TurnStep(c.degrees);
        EXPECT_GE(got, 0);
        EXPECT_LT(got, kTurnSteps);
        if (std::isfinite(c.degrees) && std::fabs(c.degrees) < 1e6f) {
            EXPECT_EQ(got, c.want);
        }
    }
}

TEST_F(DrawTest, AFlatVeilDimsWhatIsBelowByItsOwnAlphaTimesTheTint) {
    struct Case {
        float tintAlpha;
        float kept; // how much of the background shows through
    } cases[] = {{1, 0.5f}, {0.5f, 0.75f}, {0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tintAlpha);
        SpriteRenderer* veil = AddSprite("dim", {0, 0}, {5, 10}, {1, 1, 1, c.tintAlpha});
        SpriteRenderer* under = AddSprite("white", {1, 1}, {1, 1}, kRed);
        under->sortingOrder = -1;
        Draw();
        const Color bg{kBackground.r * c.kept, kBackground.g * c.kept, kBackground.b * c.kept, 1};
        EXPECT_TRUE(Near(At({-1, -2}), bg, 0.02f));
        EXPECT_TRUE(Near(At({1, 1}), {c.kept, 0, 0, 1}, 0.02f)) << "a sprite under the veil is dimmed too";
        w.Destroy(&veil->gameObject());
        w.Destroy(&under->gameObject());
        w.Step(0);
    }
}

TEST_F(DrawTest, TurnedSmallSpritesKeepTheirShapeAtEveryAngle) {
    // The arrow points up (+y) unturned; turned by a, its red top lies along (-sin a, cos a). Flipped top to
    // bottom it points down, and then turns the same way about its own axes.
    for (bool flipped : {false, true})
        for (float degrees : {10.f, 45.f, 100.f, 200.f, -33.f}) {
            SCOPED_TRACE(degrees);
            SCOPED_TRACE(flipped ? "flipped" : "as drawn");
            SpriteRenderer* s = AddSprite("arrow", {0.5f, -1}, {2, 2});
            s->flipY = flipped;
            s->gameObject().localRotation = degrees;
            Draw();
            const float r = degrees * kDeg2Rad;
            const Vector2 up = (flipped ? -1.f : 1.f) * Vector2{-std::sin(r), std::cos(r)};
            EXPECT_TRUE(Near(At(Vector2{0.5f, -1} + 0.8f * up), kRed, 0.1f));
            EXPECT_TRUE(Near(At(Vector2{0.5f, -1} + -0.6f * up), Color::White(), 0.1f));
            EXPECT_TRUE(
                Near(At(Vector2{0.5f, -1} + -0.6f * up + 0.6f * Vector2{up.y, -up.x}), kBackground, 0.1f))
                << "beside the bar's foot there is nothing";
            w.Destroy(&s->gameObject());
            w.Step(0);
        }
}

TEST_F(DrawTest, AScreenFillingPictureOutOfItsProportionsCoversExactlyItsRectangle) {
    w.SetScreen({1080, 1920});
    cam->orthographicSize = 9.6f; // 100 pixels a unit
    // Wider than the screen and squashed: 12 x 17 units of a square image.
    AddSprite("halves", {0.5f, 0.5f}, {12, 17});
    Draw();
    EXPECT_TRUE(Near(AtPixel(560, 960), kRed)) << "the red half ends on the picture's middle, x = 0.5";
    EXPECT_TRUE(Near(AtPixel(600, 960), kBlue));
    // From y = -8 to 9: pixels 160 to 1860 from the bottom.
    EXPECT_TRUE(Near(AtPixel(540, 1850), kRed));
    EXPECT_TRUE(Near(AtPixel(540, 1870), kBackground)) << "the top stops 0.6 units below the screen's";
    EXPECT_TRUE(Near(AtPixel(540, 170), kRed));
    EXPECT_TRUE(Near(AtPixel(540, 150), kBackground)) << "the bottom stops 1.6 units above the screen's";
    EXPECT_TRUE(Near(AtPixel(2, 960), kRed)) << "it covers the screen's whole width";
    EXPECT_TRUE(Near(AtPixel(1077, 960), kBlue));
}

TEST_F(UiDrawTest, TheFloorDrawsTheSamePicture) {
    // Turned, tinted and half-transparent sprites, a veil, a line, world text and UI over them.
    AddSprite("halves", {0, 2}, {2, 2})->gameObject().localRotation = 30;
    AddSprite("white", {-1, -1}, {1, 1}, {0, 1, 0, 0.5f});
    AddSprite("dim", {1, 0}, {2, 3});
    AddSprite("framed", {1, -3}, {1.5f, 1.5f})->gameObject().localRotation = -70;
    AddImage(root, {{0, -150}, {120, 40}}, {1, 1, 1, 0.7f}, "blue");
    AddImage(root, {{0, 100}, {60, 30}}, kRed);
    AddLabel(root, {{0, 150}, {160, 40}}, "FLOOR");
    Draw();
    std::vector<Color> frame;
    for (int y = 0; y < out->height(); ++y)
        for (int x = 0; x < out->width(); ++x)
            frame.push_back(out->PixelAt(x, y));
    ASSERT_GT(out->PrepareFloor(w), 5u);
    out->DrawFloor();
    int differing = 0;
    float worst = 0;
    for (int y = 0, i = 0; y < out->height(); ++y)
        for (int x = 0; x < out->width(); ++x, ++i) {
            const float d = Difference(out->PixelAt(x, y), frame[static_cast<std::size_t>(i)]);
            worst = std::max(worst, d);
            differing += d > 0.1f ? 1 : 0;
        }
    // Copies land on whole pixels in the floor: only a few edge pixels may tell them apart.
    EXPECT_LT(differing, out->width() * out->height() / 200) << "worst difference " << worst;
}

TEST_F(DrawTest, AFadingSpriteBlendsAtEachAlphaAndMakesOnlyAFewTextures) {
    SpriteRenderer* s = AddSprite("white", {0, 0}, {2, 2});
    Draw();
    const int before = out->stats().texturesCreated;
    for (int i = 0; i <= 200; ++i) {
        const float a = static_cast<float>(i) / 200.f;
        s->color = {1, 1, 1, a};
        Draw();
        const Color want{kBackground.r + (1 - kBackground.r) * a, kBackground.g + (1 - kBackground.g) * a,
                         kBackground.b + (1 - kBackground.b) * a, 1};
        ASSERT_TRUE(Near(At({0, 0}), want, 0.025f)) << "alpha " << a;
    }
    EXPECT_LE(out->stats().texturesCreated - before, 40) << "a texture for each of a few steps of alpha";
}

// The pixels in which two renderers' last frames differ at all.
int DifferingPixels(const OffscreenRenderer& one, const OffscreenRenderer& other) {
    int n = 0;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x) {
            const Color a = one.PixelAt(x, y), b = other.PixelAt(x, y);
            n += a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a ? 1 : 0;
        }
    return n;
}

TEST_F(UiDrawTest, FramesKeptInALayerAreThePictureOfEveryCallDrawn) {
    // A screen-filling background, still sprites (one turned), a sprite that pulses in size, one that comes
    // and goes, one that flies over everything, world text whose number changes, and UI on top: each frame
    // drawn with the layer must be, pixel for pixel, the frame drawn call by call.
    AddSprite("white", {0, 0}, {30, 30}, {0.2f, 0.3f, 0.25f, 1})->sortingOrder = -2;
    SpriteRenderer* pulse = AddSprite("blue", {-0.8f, 0.5f}, {0.8f, 0.8f});
    pulse->sortingOrder = -1; // under the still sprites, so that a layer holds it
    for (int i = 0; i < 6; ++i)
        AddSprite(i % 2 ? "framed" : "halves", {-1.5f + 0.6f * static_cast<float>(i), 2.5f}, {1, 1});
    AddSprite("halves", {0.4f, 0.6f}, {1.2f, 1.2f})->gameObject().localRotation = 30;
    SpriteRenderer* blink = AddSprite("framed", {1, -1}, {0.7f, 0.7f});
    SpriteRenderer* fly = AddSprite("arrow", {-2, -3}, {0.4f, 0.4f});
    fly->overUI = true; // drawn last, after the layer
    auto* label = w.CreateObject("number")->AddComponent<TextMesh>();
    label->gameObject().localPosition = {0, -2};
    label->characterSize = 0.1f;
    AddImage(root, {{0, 170}, {200, 60}}, {0, 0, 0, 0.6f}, "dim");
    AddLabel(root, {{0, 170}, {160, 40}}, "SCORE");
    OffscreenRenderer plain(assets.string());
    plain.KeepLayer(false);
    for (int frame = 0; frame < 48; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const float t = static_cast<float>(frame);
        // Steady for a few frames, then pulsing (at times into the turned sprite, which then cannot be cut
        // exactly), counting down, and blinking.
        pulse->gameObject().localScale = {1 + 0.4f * std::sin(t * 0.7f) * (frame > 12), 1, 1};
        blink->gameObject().SetActive(frame < 12 || frame % 11 < 7);
        fly->gameObject().localPosition = {-2 + 0.09f * t, -3 + 0.13f * t, 0};
        label->text = std::to_string(40 - std::max(frame - 12, 0) / 3);
        w.Step(0);
        out->DrawFrame(w);
        plain.DrawFrame(w);
        ASSERT_EQ(DifferingPixels(*out, plain), 0);
    }
    const RenderStats kept = out->stats(), drawn = plain.stats();
    EXPECT_GE(kept.layersBuilt, 2) << "rebuilt when a sprite came or went";
    EXPECT_GE(kept.layersRepaired, 10) << "the pulse and the number redrawn in place";
    EXPECT_GE(kept.layersCopied, 3) << "steady frames copy it";
    EXPECT_EQ(drawn.layersBuilt + drawn.layersRepaired + drawn.layersCopied, 0);
}

TEST_F(UiDrawTest, ClosingCallsKeptWithTheLayerAreThePictureOfEveryCallDrawn) {
    // A field under a HUD of two translucent bars (the lower one stretched off both sides) and a number:
    // more sprites than the layer redraws in place fly under the bars and away, one turned at times, a sprite
    // of the field pulses (the layer is redrawn in place), and the HUD's number changes now and then. Each
    // frame drawn with the layer and the closing calls kept must be, pixel for pixel, the frame drawn call by
    // call.
    AddSprite("white", {0, 0}, {30, 30}, {0.2f, 0.3f, 0.25f, 1})->sortingOrder = -2;
    SpriteRenderer* pulse = AddSprite("blue", {-0.8f, 0.5f}, {0.8f, 0.8f});
    pulse->sortingOrder = -1;
    for (int i = 0; i < 6; ++i)
        AddSprite(i % 2 ? "framed" : "halves", {-1.5f + 0.6f * static_cast<float>(i), 2.5f}, {1, 1});
    std::vector<SpriteRenderer*> fliers;
    for (int i = 0; i < 40; ++i)
        fliers.push_back(AddSprite(i % 2 ? "arrow" : "white", {0, 0}, {0.3f, 0.3f}, {1, 0.8f, 0.6f, 0.9f}));
    AddImage(root, {{0, 175}, {200, 50}}, Color::White(), "bar"); // drawn pixel for pixel
    AddImage(root, {{0, -172}, {230, 56}}, {1, 1, 1, 0.85f}, "halves");
    Text* number = AddLabel(root, {{40, 175}, {80, 40}}, "0");
    OffscreenRenderer plain(assets.string());
    plain.KeepLayer(false);
    for (int frame = 0; frame < 60; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const float t = static_cast<float>(frame);
        pulse->gameObject().localScale = {1 + 0.3f * std::sin(t * 0.5f) * (frame % 20 > 12), 1, 1};
        for (std::size_t i = 0; i < fliers.size(); ++i) {
            const float k = static_cast<float>(i);
            GameObject& o = fliers[i]->gameObject();
            // Up to the top bar and down under the lower one, each at its own pace.
            o.localPosition = {-2.2f + 0.11f * k, 4.8f * std::sin(t * (0.11f + 0.003f * k) + k), 0};
            o.localRotation = i == 1 && frame > 30 ? 20.f : 0.f;
        }
        number->text = std::to_string(frame / 10);
        w.Step(0);
        out->DrawFrame(w);
        plain.DrawFrame(w);
        ASSERT_EQ(DifferingPixels(*out, plain), 0);
    }
    const RenderStats kept = out->stats();
    EXPECT_GE(kept.closingsCopied, 20) << "the HUD comes with the layer in most frames";
    EXPECT_GE(kept.closingsCrossed, 5) << "fliers under the bars redrawn in order";
    EXPECT_GE(kept.layersRepaired, 5) << "the closing layer follows the layer's repairs";
    EXPECT_EQ(plain.stats().closingsCopied, 0);
}

TEST_F(UiDrawTest, LargeStretchedPicturesPreparedAtTheirSizeGiveTheStretchedPixels) {
    // Translucent bars whose art is not of their proportions (as the HUD's are), one cut to a fill, one
    // running off the screen, one cut by a scroll view's viewport, and a small one: each frame drawn with
    // them prepared at the size they cover must be, pixel for pixel, the frame that stretches them as it
    // draws them; a bar that changes size is prepared again at its new size. With the layer kept, a bar
    // drawn once into it at a new size needs no preparing: only the pixels are compared then.
    w.SetScreen({1080, 1920});
    AddSprite("white", {0, 0}, {30, 30}, {0.2f, 0.3f, 0.25f, 1})->sortingOrder = -2;
    for (int i = 0; i < 5; ++i)
        AddSprite(i % 2 ? "framed" : "halves", {-1.5f + 0.7f * static_cast<float>(i), 1.5f}, {0.6f, 0.6f});
    Image* top = AddImage(root, {{0, 170.3f}, {130, 40.7f}}, {1, 1, 1, 0.92f}, "framed");
    AddImage(root, {{0, -170}, {150, 45}}, {0.8f, 0.9f, 1, 0.92f}, "halves");
    Image* filled = AddImage(root, {{10, 60}, {120, 50}}, {1, 1, 1, 0.8f}, "framed");
    filled->type = ImageType::Filled;
    filled->fillAmount = 0.7f;
    AddImage(root, {{-95, -60}, {120, 44}}, {1, 1, 1, 0.7f}, "halves"); // runs off the left edge
    AddImage(root, {{60, -110}, {20, 12}}, Color::White(), "framed");   // too small to be worth it
    GameObject* view = AddRect(root, "view", {{0, 0}, {100, 80}});
    auto* scroll = view->AddComponent<ScrollRect>();
    GameObject* viewport = AddRect(view, "viewport", {{0, 0}, {100, 80}});
    scroll->viewport = viewport->GetComponent<RectTransform>();
    AddImage(AddRect(viewport, "content", {{0, 0}, {100, 80}}), {{20, 0}, {160, 60}}, {1, 1, 1, 0.9f},
             "halves");
    for (const bool layer : {false, true}) {
        SCOPED_TRACE(layer ? "with the layer" : "without the layer");
        OffscreenRenderer drawn(assets.string());
        drawn.KeepLayer(layer);
        OffscreenRenderer stretched(assets.string());
        stretched.PrepareStretched(false);
        struct Phase {
            const char* what;
            Vector2 topSize; // the top bar's size in UI units in this phase
            int frames;
            bool pulse;       // its height changes in every frame
            int preparedMore; // the textures the phase prepares (at least)
        };
        const Phase phases[] = {
            {"steady", {130, 40.7f}, 4, false, 3},
            {"the top bar taller", {130, 47.2f}, 4, false, 1},
            {"the top bar wider and back", {170, 40.7f}, 4, false, 1},
            {"the top bar pulsing", {130, 40.7f}, 6, true, 0},
        };
        int prepared = 0;
        for (const Phase& phase : phases) {
            SCOPED_TRACE(phase.what);
            for (int frame = 0; frame < phase.frames; ++frame) {
                SCOPED_TRACE("frame " + std::to_string(frame));
                Vector2 size = phase.topSize;
                if (phase.pulse)
                    size.y += 3.1f * static_cast<float>(frame + 1);
                top->gameObject().GetComponent<RectTransform>()->sizeDelta = size;
                w.Step(0);
                drawn.DrawFrame(w);
                stretched.DrawFrame(w);
                ASSERT_EQ(DifferingPixels(drawn, stretched), 0);
            }
            const int now = drawn.stats().stretchesPrepared;
            if (phase.pulse) {
                EXPECT_EQ(now, prepared) << "a picture whose size changes every frame is stretched as drawn";
            } else if (!layer) {
                EXPECT_GE(now - prepared, phase.preparedMore);
            }
            prepared = now;
        }
        EXPECT_EQ(stretched.stats().stretchesPrepared, 0);
    }
}

// The game rasterises its art with its own build of SDL2_image's nanosvg, in bands of rows on threads: every
// art file, at every size a frame asks for, must come out as SDL2_image's IMG_LoadSizedSVG_RW gives it, pixel
// for pixel, whether on one thread (one band an image) or on several (bands of a few rows of a large image).
TEST(RasteriseAllTest, BandsOnThreadsGiveSdlImagesPixelsForEveryArtFile) {
    const fs::path folder = FindAssetsFolder() / "sprites";
    std::vector<std::vector<unsigned char>> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == ".svg") {
            std::ifstream in(entry.path(), std::ios::binary);
            files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    ASSERT_GE(files.size(), 10u) << "the game's art in " << folder;
    // Each file at a probe's size, squashed, tall, one pixel, and large (as a first frame asks for them: a
    // screen's half, split in many bands), a job with no image and one that is not an image.
    const int sizes[][2] = {{64, 64}, {300, 120}, {37, 290}, {1, 1}, {598, 981}};
    const std::vector<unsigned char> notSvg{'<', 'p', '>', 'n', 'o'};
    std::vector<RasterJob> one, many;
    for (const auto& svg : files)
        for (const auto& s : sizes)
            one.push_back({&svg, s[0], s[1], nullptr});
    one.push_back({nullptr, 10, 10, nullptr});
    one.push_back({&notSvg, 10, 10, nullptr});
    many = one;
    RasteriseAll(one, 1);
    RasteriseAll(many, 4);
    auto sameRows = [](SDL_Surface* a, SDL_Surface* b) {
        if (a->w != b->w || a->h != b->h)
            return std::string("size ") + std::to_string(a->w) + "x" + std::to_string(a->h) + " against " +
                   std::to_string(b->w) + "x" + std::to_string(b->h);
        for (int y = 0; y < a->h; ++y)
            if (std::memcmp(static_cast<const char*>(a->pixels) + static_cast<std::ptrdiff_t>(y) * a->pitch,
                            static_cast<const char*>(b->pixels) + static_cast<std::ptrdiff_t>(y) * b->pitch,
                            static_cast<std::size_t>(a->w) * 4) != 0)
                return "row " + std::to_string(y);
        return std::string();
    };
    int compared = 0;
    for (std::size_t i = 0; i + 2 < one.size(); ++i) {
        SCOPED_TRACE("file " + std::to_string(i / std::size(sizes)) + " at " +
                     std::to_string(one[i].width) + "x" + std::to_string(one[i].height));
        SDL_Surface* a = one[i].result;
        SDL_Surface* b = many[i].result;
        SDL_RWops* rw = SDL_RWFromConstMem(one[i].svg->data(), static_cast<int>(one[i].svg->size()));
        SDL_Surface* loaded = IMG_LoadSizedSVG_RW(rw, one[i].width, one[i].height);
        SDL_RWclose(rw);
        ASSERT_NE(loaded, nullptr) << IMG_GetError();
        SDL_Surface* reference = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(a->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888));
        ASSERT_EQ(b->format->format, a->format->format);
        EXPECT_EQ(sameRows(reference, a), "") << "on one thread";
        EXPECT_EQ(sameRows(reference, b), "") << "in bands on four threads";
        ++compared;
        SDL_FreeSurface(reference);
        SDL_FreeSurface(a);
        SDL_FreeSurface(b);
    }
    EXPECT_EQ(compared, static_cast<int>(files.size() * std::size(sizes))) << "every file rasterised";
    for (const auto* jobs : {&one, &many}) {
        EXPECT_EQ((*jobs)[jobs->size() - 2].result, nullptr) << "no image gives nothing";
        EXPECT_EQ((*jobs)[jobs->size() - 1].result, nullptr) << "a file that is no SVG gives nothing";
    }
}

// The first frame stretches a screen-sized picture in bands of rows on threads, with SDL's own arithmetic:
// every pixel must be SDL_SoftStretchLinear's, growing and shrinking, by odd factors, in one direction only,
// at the smallest source, and whatever the pixels (random ones, alpha included).
TEST(StretchLinearTest, GivesSdlsPixelsInBandsOfRowsOnThreads) {
    const int cases[][4] = {{598, 981, 1195, 1772}, {540, 960, 1080, 1920}, {2, 2, 37, 5}, {300, 7, 299, 300},
                            {1080, 1920, 541, 961}, {17, 400, 17, 1}, {3, 3, 3, 3}, {640, 4, 2000, 9}};
    std::uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c[0]) + "x" + std::to_string(c[1]) + " to " + std::to_string(c[2]) + "x" +
                     std::to_string(c[3]));
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, c[0], c[1], 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(src, nullptr);
        for (int y = 0; y < src->h; ++y)
            for (int x = 0; x < src->w; ++x)
                reinterpret_cast<Uint32*>(static_cast<char*>(src->pixels) + static_cast<std::ptrdiff_t>(y) * src->pitch)[x] =
                    next();
        SDL_Surface* theirs = SDL_CreateRGBSurfaceWithFormat(0, c[2], c[3], 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* ours = SDL_CreateRGBSurfaceWithFormat(0, c[2], c[3], 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_EQ(SDL_SoftStretchLinear(src, nullptr, theirs, nullptr), 0) << SDL_GetError();
        for (int threads : {1, 4}) {
            SDL_FillRect(ours, nullptr, 0x12345678);
            ASSERT_TRUE(StretchLinear(src, ours, threads));
            for (int y = 0; y < ours->h; ++y)
                ASSERT_EQ(std::memcmp(static_cast<const char*>(theirs->pixels) + static_cast<std::ptrdiff_t>(y) * theirs->pitch,
                                      static_cast<const char*>(ours->pixels) + static_cast<std::ptrdiff_t>(y) * ours->pitch,
                                      static_cast<std::size_t>(ours->w) * 4),
                          0)
                    << "row " << y << " on " << threads << " threads";
        }
        SDL_FreeSurface(src);
        SDL_FreeSurface(theirs);
        SDL_FreeSurface(ours);
    }
    // What it does not take: a source of one pixel's width, another format.
    SDL_Surface* thin = SDL_CreateRGBSurfaceWithFormat(0, 1, 10, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* other = SDL_CreateRGBSurfaceWithFormat(0, 10, 10, 32, SDL_PIXELFORMAT_ABGR8888);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, 20, 20, 32, SDL_PIXELFORMAT_ARGB8888);
    EXPECT_FALSE(StretchLinear(thin, dst, 4));
    EXPECT_FALSE(StretchLinear(other, dst, 4));
    EXPECT_FALSE(StretchLinear(nullptr, dst, 4));
    SDL_FreeSurface(thin);
    SDL_FreeSurface(other);
    SDL_FreeSurface(dst);
}

TEST_F(UiDrawTest, SmallPicturesCopiedByOurBlitterAreSdlsPixels) {
    // A field under a translucent HUD bar with a scroll view's clipped list: balls, turned at many angles,
    // some tinted translucent or coloured, fly over the field, under the bar and off every edge of the
    // screen, and small images sit in the list, cut by its viewport. Each frame with our blitter must be,
    // pixel for pixel, the frame SDL draws alone.
    AddSprite("white", {0, 0}, {30, 30}, {0.2f, 0.3f, 0.25f, 1})->sortingOrder = -2;
    for (int i = 0; i < 4; ++i)
        AddSprite("framed", {-1.5f + 1.f * static_cast<float>(i), 2.5f}, {0.8f, 0.8f});
    std::vector<SpriteRenderer*> balls;
    const Color tints[] = {Color::White(), {1, 1, 1, 0.55f}, {1, 0.5f, 0.2f, 1}, {0.3f, 0.9f, 1, 0.8f}};
    for (int i = 0; i < 48; ++i)
        balls.push_back(AddSprite(i % 3 ? "arrow" : "halves", {0, 0}, {0.45f, 0.45f}, tints[i % 4]));
    AddImage(root, {{0, 175}, {200, 50}}, Color::White(), "bar");
    GameObject* view = AddRect(root, "scroll", {{0, -60}, {120, 60}});
    auto* scroll = view->AddComponent<ScrollRect>();
    GameObject* viewport = AddRect(view, "viewport", {{0, 0}, {120, 60}});
    scroll->viewport = viewport->GetComponent<RectTransform>();
    GameObject* content = AddRect(viewport, "content", {{0, 0}, {120, 60}});
    scroll->content = content->GetComponent<RectTransform>();
    for (int i = 0; i < 5; ++i)
        AddImage(content, {{-70.f + 35.f * static_cast<float>(i), 20}, {30, 30}}, {1, 1, 1, 0.7f}, "framed");
    OffscreenRenderer sdl(assets.string());
    sdl.OwnBlits(false);
    for (int frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const float t = static_cast<float>(frame);
        for (std::size_t i = 0; i < balls.size(); ++i) {
            const float k = static_cast<float>(i);
            GameObject& o = balls[i]->gameObject();
            // Out past each side of the screen (2.5 by 5 units from its centre) and back, each its own way.
            o.localPosition = {2.9f * std::sin(t * (0.07f + 0.004f * k) + k),
                               5.3f * std::cos(t * (0.05f + 0.003f * k) + 2 * k), 0};
            o.localRotation = 7.5f * k + 11 * t;
        }
        w.Step(0);
        out->DrawFrame(w);
        sdl.DrawFrame(w);
        ASSERT_EQ(DifferingPixels(*out, sdl), 0);
    }
    EXPECT_GE(out->stats().picturesBlitted, 40 * 40) << "the balls are ours";
    EXPECT_GE(out->stats().closingsCrossed, 5) << "balls under the bar redrawn in order";
    EXPECT_EQ(sdl.stats().picturesBlitted, 0);
}
