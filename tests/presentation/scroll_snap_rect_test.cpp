// The paged scroll view: the integer layout, fast and slow swipes, clamping, the nearest page, the glide, the
// previous/next buttons and the page icons, driven through its events and through real pointer drags.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/scroll_snap_rect.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.f / 60.f;

SpriteRef MakeSprite(Vector2 pixels) {
    auto s = std::make_shared<Sprite>();
    s->pixelSize = pixels;
    return s;
}

// A canvas at the reference resolution (one pixel a UI unit) with a paged view in its middle: `pages` pages
// in a view of `size`, scrolling the given ways.
struct Pager {
    World w;
    ScriptedInput in;
    GameObject* view = nullptr;
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    ScrollSnapRect* snap = nullptr;

    explicit Pager(int pages = 3, Vector2 size = {600, 400}, bool horizontal = true, bool vertical = false) {
        w.SetScreen({1080, 1920});
        w.input().SetSource(&in);
        GameObject* root = w.CreateObject("Canvas");
        root->AddComponent<Canvas>();
        root->AddComponent<RectTransform>();
        view = Rect(root, "view", size);
        view->AddComponent<Image>();
        scroll = view->AddComponent<ScrollRect>();
        scroll->horizontal = horizontal;
        scroll->vertical = vertical;
        scroll->viewport = view->GetComponent<RectTransform>();
        content = Rect(view, "content", {0, 0})->GetComponent<RectTransform>();
        scroll->content = content;
        for (int i = 0; i < pages; ++i)
            Rect(&content->gameObject(), "page" + std::to_string(i), size)->AddComponent<Image>();
        snap = view->AddComponent<ScrollSnapRect>();
    }
    GameObject* Rect(GameObject* parent, const std::string& name, Vector2 size) {
        GameObject* o = w.CreateObject(name, parent);
        o->AddComponent<RectTransform>()->sizeDelta = size;
        return o;
    }
    // A row of `n` icons under the view; with sprites given, the view marks them.
    GameObject* Icons(int n) {
        GameObject* icons = w.CreateObject("icons", view);
        for (int i = 0; i < n; ++i)
            Rect(icons, "icon" + std::to_string(i), {10, 10})->AddComponent<Image>();
        snap->pageSelectionIcons = icons;
        return icons;
    }
    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i)
            w.Step(kFrame);
    }
    // The view's start (its first frame).
    void Start() { Frames(); }
    Vector2 At() const { return content->anchoredPosition; }
    Vector2 PageAt(int i) const { return snap->pagePositions()[static_cast<std::size_t>(i)]; }
    // A drag through the view's events: it begins, its first move is seen at the content's place, the content
    // is pulled `distance` units towards the later pages over `seconds` of real time, and the drag ends.
    void Drag(float distance, float seconds) {
        PointerEventData d;
        snap->OnBeginDrag(d);
        snap->OnDrag(d);
        content->anchoredPosition += snap->horizontal() ? Vector2{-distance, 0} : Vector2{0, distance};
        w.Step(seconds);
        snap->OnDrag(d);
        snap->OnEndDrag(d);
    }
    int Warnings(const std::string& text) {
        int n = 0;
        for (const LogLine& l : w.log().lines())
            n += l.level == LogLevel::Warning && l.text == text;
        return n;
    }
    // Glides until at rest (bounded).
    void Settle() {
        for (int i = 0; i < 600 && snap->gliding(); ++i)
            Frames();
    }
};

} // namespace

TEST(ScrollSnapLayout, PagesStandOneViewApartInWholeUnits) {
    struct Case {
        const char* name;
        Vector2 size;
        bool horizontal;
        std::vector<Vector2> pages; // the pages' own anchored positions
        Vector2 containerSize;
        int maxLimit;
    };
    const Case cases[] = {
        {"600 wide", {600, 400}, true, {{-600, 0}, {0, 0}, {600, 0}}, {1800, 0}, 600},
        {"601.7 wide is taken as 601", {601.7f, 400}, true, {{-601, 0}, {0, 0}, {601, 0}}, {1803, 0}, 601},
        {"400 high", {600, 400}, false, {{0, 400}, {0, 0}, {0, -400}}, {0, 1200}, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pager p(3, c.size, c.horizontal, !c.horizontal);
        p.Start();
        EXPECT_EQ(p.snap->pageCount(), 3);
        EXPECT_EQ(p.snap->horizontal(), c.horizontal);
        EXPECT_EQ(p.content->sizeDelta, c.containerSize);
        EXPECT_EQ(p.snap->fastSwipeThresholdMaxLimit(), c.maxLimit);
        ASSERT_EQ(p.snap->pagePositions().size(), 3u);
        for (int i = 0; i < 3; ++i) {
            auto* page = p.content->gameObject().GetChild(i)->GetComponent<RectTransform>();
            EXPECT_EQ(page->anchoredPosition, c.pages[static_cast<std::size_t>(i)]) << i;
            EXPECT_EQ(p.PageAt(i), -c.pages[static_cast<std::size_t>(i)]) << i;
        }
        // The view starts on page 0, the page drawn in its middle.
        EXPECT_EQ(p.snap->currentPage(), 0);
        EXPECT_EQ(p.At(), p.PageAt(0));
        EXPECT_EQ(p.Warnings(ScrollSnapRect::DIRECTION_WARNING), 0);
    }
}

TEST(ScrollSnapLayout, BothDirectionsOrNeitherWarnOnceAndRunHorizontally) {
    for (bool both : {true, false}) {
        SCOPED_TRACE(both ? "both" : "neither");
        Pager p(3, {600, 400}, both, both);
        p.Start();
        p.Frames(10);
        EXPECT_EQ(p.Warnings(ScrollSnapRect::DIRECTION_WARNING), 1);
        EXPECT_TRUE(p.snap->horizontal());
        EXPECT_EQ(p.PageAt(2), (Vector2{-600, 0}));
    }
}

TEST(ScrollSnapLayout, StartingPageIsClampedAndShownAtOnce) {
    const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {5, 2}, {-3, 0}};
    for (auto [starting, shown] : cases) {
        Pager p;
        p.snap->startingPage = starting;
        p.Start();
        EXPECT_EQ(p.snap->currentPage(), shown) << starting;
        EXPECT_EQ(p.At(), p.PageAt(shown)) << starting;
        EXPECT_FALSE(p.snap->gliding());
    }
}

// Where the view goes after a drag: a short fast one turns one page, anything else glides to the nearest
// page.
TEST(ScrollSnapSwipe, FastSwipesTurnOnePageOthersGoToTheNearest) {
    struct Case {
        const char* name;
        int from;
        float distance; // towards the later pages
        float seconds;
        int to;
    };
    const Case cases[] = {
        {"fast 150", 0, 150, 0.2f, 1},
        {"slow 150 goes back to the nearest", 0, 150, 0.4f, 0},
        {"fast, exactly the threshold", 0, 100, 0.2f, 0},
        {"fast, just over the threshold", 0, 101, 0.2f, 1},
        {"fast, just under a page", 0, 599, 0.2f, 1},
        {"fast, a page and a half is not a swipe", 0, 1000, 0.2f, 2},
        {"fast back", 2, -150, 0.2f, 1},
        {"fast back a page and a half", 2, -1000, 0.2f, 0},
        {"fast past the last page", 2, 150, 0.2f, 2},
        {"fast before the first page", 0, -150, 0.2f, 0},
        {"slow, past halfway", 0, 301, 1.0f, 1},
        {"slow, far past the last page", 2, 2000, 1.0f, 2},
        {"slow, far before the first page", 1, -2000, 1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pager p;
        p.snap->startingPage = c.from;
        p.Start();
        p.Drag(c.distance, c.seconds);
        EXPECT_EQ(p.snap->currentPage(), c.to);
        EXPECT_TRUE(p.snap->gliding());
        p.Settle();
        EXPECT_EQ(p.At(), p.PageAt(c.to));
    }
}

// The pointer may let go before any move of the drag reached the view: the drag's start is then unknown, and
// what an earlier quick swipe left behind must not turn a page.
TEST(ScrollSnapSwipe, ADragEndedBeforeItsFirstMoveGoesToTheNearestPage) {
    Pager p;
    p.Start();
    p.Drag(150, 0.1f); // a quick swipe from page 0 towards page 1
    EXPECT_EQ(p.snap->currentPage(), 1);
    // At once a new drag begins and ends without a move, the content still 150 from page 0.
    p.snap->OnBeginDrag({});
    p.snap->OnEndDrag({});
    EXPECT_EQ(p.snap->currentPage(), 0);
    p.Settle();
    EXPECT_EQ(p.At(), p.PageAt(0));
}

TEST(ScrollSnapSwipe, VerticalPagesSwipeUpwardsToTheLaterPages) {
    Pager p(3, {600, 400}, false, true);
    p.Start();
    p.Drag(150, 0.1f);
    EXPECT_EQ(p.snap->currentPage(), 1);
    p.Drag(-150, 0.1f);
    EXPECT_EQ(p.snap->currentPage(), 0);
    p.Drag(150, 0.5f);
    EXPECT_EQ(p.snap->currentPage(), 0);
}

TEST(ScrollSnapSwipe, FastSwipesAreTimedInRealTimeEvenWhenTheGameStandsStill) {
    Pager p;
    p.Start();
    p.w.time().timeScale = 0;
    p.Drag(150, 0.2f);
    EXPECT_EQ(p.snap->currentPage(), 1);
    // The glide runs in game time: it stands still.
    Vector2 before = p.At();
    p.Frames(30);
    EXPECT_TRUE(p.snap->gliding());
    EXPECT_EQ(p.At(), before);
    p.w.time().timeScale = 1;
    p.Settle();
    EXPECT_EQ(p.At(), p.PageAt(1));
}

TEST(ScrollSnapNearest, HalfwayCountsForTheLowerPage) {
    Pager p;
    p.snap->startingPage = 2;
    p.Start();
    p.content->anchoredPosition = {300, 0}; // halfway between page 0 (600) and page 1 (0)
    EXPECT_EQ(p.snap->GetNearestPage(), 0);
    p.content->anchoredPosition = {299, 0};
    EXPECT_EQ(p.snap->GetNearestPage(), 1);
    p.content->anchoredPosition = {-300, 0};
    EXPECT_EQ(p.snap->GetNearestPage(), 1);
    p.content->anchoredPosition = {-5000, 40};
    EXPECT_EQ(p.snap->GetNearestPage(), 2);
}

TEST(ScrollSnapGlide, CoversASixthAFrameAndLandsExactlyBelowHalfAUnit) {
    Pager p;
    p.Start();
    p.snap->LerpToPage(1);
    p.Frames();
    // 10 a second at 60 frames: a sixth of the 600 units in the first frame.
    EXPECT_NEAR(p.At().x, 500, 1e-3f);

    // From 0.9 units away: 0.75, 0.625, 0.52 are still gliding; 0.434 lands.
    p.content->anchoredPosition = p.PageAt(1) + Vector2{0.9f, 0};
    p.scroll->velocity = {50, 0};
    p.scroll->inertia = false;
    p.Frames(3);
    EXPECT_TRUE(p.snap->gliding());
    EXPECT_NE(p.At(), p.PageAt(1));
    p.scroll->inertia = true;
    p.scroll->velocity = {};
    p.Frames();
    EXPECT_FALSE(p.snap->gliding());
    EXPECT_EQ(p.At(), p.PageAt(1));
    EXPECT_EQ(p.scroll->velocity, (Vector2{}));
    // At rest it stays.
    p.Frames(10);
    EXPECT_EQ(p.At(), p.PageAt(1));
}

TEST(ScrollSnapGlide, ADragStopsTheGlideWhereItIs) {
    Pager p;
    p.Start();
    p.snap->LerpToPage(2);
    p.Frames(3);
    Vector2 there = p.At();
    p.snap->OnBeginDrag({});
    p.Frames(5);
    EXPECT_FALSE(p.snap->gliding());
    EXPECT_EQ(p.At(), there);
}

TEST(ScrollSnapButtons, NextAndPreviousTurnOnePageAndStopAtTheEnds) {
    Pager p;
    GameObject* next = p.Rect(p.view, "next", {50, 50});
    GameObject* prev = p.Rect(p.view, "prev", {50, 50});
    auto* nextButton = next->AddComponent<Button>();
    auto* prevButton = prev->AddComponent<Button>();
    p.snap->nextButton = next;
    p.snap->prevButton = prev;
    p.Start();
    const std::pair<Button*, int> presses[] = {{prevButton, 0}, {nextButton, 1}, {nextButton, 2},
                                               {nextButton, 2}, {prevButton, 1}, {prevButton, 0}};
    for (auto [button, page] : presses) {
        button->Click();
        EXPECT_EQ(p.snap->currentPage(), page);
        p.Settle();
        EXPECT_EQ(p.At(), p.PageAt(page));
    }
    // A press during a glide retargets it from the page it heads for.
    nextButton->Click();
    p.Frames(2);
    nextButton->Click();
    EXPECT_EQ(p.snap->currentPage(), 2);
    p.snap->PreviousScreen();
    EXPECT_EQ(p.snap->currentPage(), 1);
    p.snap->NextScreen();
    p.snap->NextScreen();
    p.snap->NextScreen();
    EXPECT_EQ(p.snap->currentPage(), 2);
}

TEST(ScrollSnapIcons, TheIconOfThePageOnShowIsMarked) {
    Pager p;
    GameObject* icons = p.Icons(3);
    p.snap->unselectedPage = MakeSprite({20, 20});
    p.snap->selectedPage = MakeSprite({36, 36});
    p.Start();
    auto icon = [&](int i) { return icons->GetChild(i)->GetComponent<Image>(); };
    EXPECT_EQ(p.snap->selectedIcon(), 0);
    EXPECT_EQ(icon(0)->sprite, p.snap->selectedPage);
    EXPECT_EQ(icon(0)->rectTransform()->sizeDelta, (Vector2{36, 36}));
    EXPECT_EQ(icon(1)->sprite, nullptr); // untouched until a page is left for it
    p.snap->NextScreen();
    p.Settle();
    EXPECT_EQ(p.snap->selectedIcon(), 1);
    EXPECT_EQ(icon(1)->sprite, p.snap->selectedPage);
    EXPECT_EQ(icon(0)->sprite, p.snap->unselectedPage);
    EXPECT_EQ(icon(0)->rectTransform()->sizeDelta, (Vector2{20, 20}));
    // A jump changes no icon.
    p.snap->SetPage(2);
    EXPECT_EQ(p.snap->selectedIcon(), 1);
}

TEST(ScrollSnapIcons, IconsThatDoNotMatchThePagesAreNeverChanged) {
    struct Case {
        const char* name;
        int icons; // -1: no icon parent
        bool sprites;
        int countWarnings;
    };
    const Case cases[] = {
        {"two icons for three pages", 2, true, 1},
        {"four icons for three pages", 4, true, 1},
        {"no icon parent", -1, true, 1},
        {"no sprites: ignored without a word", 2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pager p;
        GameObject* icons = c.icons >= 0 ? p.Icons(c.icons) : nullptr;
        if (c.sprites) {
            p.snap->unselectedPage = MakeSprite({20, 20});
            p.snap->selectedPage = MakeSprite({36, 36});
        }
        p.Start();
        p.snap->NextScreen();
        p.Settle();
        p.Drag(150, 0.1f);
        p.Settle();
        EXPECT_EQ(p.Warnings(ScrollSnapRect::ICON_COUNT_WARNING), c.countWarnings);
        EXPECT_EQ(p.w.log().lines().size(), static_cast<std::size_t>(c.countWarnings));
        for (int i = 0; icons && i < icons->childCount(); ++i) {
            EXPECT_EQ(icons->GetChild(i)->GetComponent<Image>()->sprite, nullptr) << i;
            EXPECT_EQ(icons->GetChild(i)->GetComponent<RectTransform>()->sizeDelta, (Vector2{10, 10})) << i;
        }
    }
}

TEST(ScrollSnapIcons, AnIconWithoutAnImageIsSkippedWithAWarning) {
    Pager p;
    GameObject* icons = p.w.CreateObject("icons", p.view);
    p.Rect(icons, "icon0", {10, 10})->AddComponent<Image>();
    p.Rect(icons, "icon1", {10, 10}); // no image
    p.Rect(icons, "icon2", {10, 10})->AddComponent<Image>();
    p.snap->pageSelectionIcons = icons;
    p.snap->unselectedPage = MakeSprite({20, 20});
    p.snap->selectedPage = MakeSprite({36, 36});
    p.Start();
    EXPECT_EQ(p.Warnings("Page selection icon at position 1 is missing Image component"), 1);
    p.snap->NextScreen();
    p.Settle();
    p.snap->NextScreen();
    p.Settle();
    EXPECT_EQ(p.snap->selectedIcon(), 2);
    EXPECT_EQ(icons->GetChild(0)->GetComponent<Image>()->sprite, p.snap->unselectedPage);
    EXPECT_EQ(icons->GetChild(2)->GetComponent<Image>()->sprite, p.snap->selectedPage);
}

// The whole way: the pointer drags the view, the UI delivers the drag events, the view snaps.
TEST(ScrollSnapPointer, RealDragsTurnPagesOrSnapBack) {
    struct Case {
        const char* name;
        float dx;      // pointer travel, screen pixels (negative: leftwards, towards the later pages)
        int moves;     // frames the pointer moves over
        int holdStill; // frames it rests before letting go
        int to;
    };
    const Case cases[] = {
        {"quick flick left", -200, 6, 0, 1},
        {"slow short drag snaps back", -150, 40, 20, 0},
        {"slow long drag goes to the nearest", -420, 40, 20, 1},
        {"flick right on page 0 stays", 200, 6, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pager p;
        p.Start();
        Vector2 at{540, 960};
        p.in.Press(at);
        p.Frames();
        for (int i = 1; i <= c.moves; ++i) {
            p.in.Move(at + Vector2{c.dx * static_cast<float>(i) / static_cast<float>(c.moves), 0});
            p.Frames();
        }
        for (int i = 0; i < c.holdStill; ++i) {
            p.in.Move(at + Vector2{c.dx, 0});
            p.Frames();
        }
        p.in.Release(at + Vector2{c.dx, 0});
        p.Frames();
        EXPECT_EQ(p.snap->currentPage(), c.to);
        p.Settle();
        EXPECT_EQ(p.At(), p.PageAt(c.to));
        p.Frames(30);
        EXPECT_EQ(p.At(), p.PageAt(c.to)); // the scroll view's inertia does not carry it off
    }
}

// The view is hidden while a finger still drags it halfway between two pages (the shop closed by the back
// key), and the finger goes on and lets go: shown again, it comes to rest on a page.
TEST(ScrollSnapPointer, ADragWhoseViewIsHiddenStillEndsOnAPage) {
    for (bool releaseBeforeShowing : {true, false}) {
        SCOPED_TRACE(releaseBeforeShowing ? "released while hidden" : "held while hidden, shown, released");
        Pager p;
        p.Start();
        const Vector2 at{540, 960};
        p.in.Press(at);
        p.Frames();
        for (int i = 1; i <= 30; ++i) {
            p.in.Move(at + Vector2{-250.f * static_cast<float>(i) / 30.f, 0});
            p.Frames();
        }
        ASSERT_NE(p.At(), p.PageAt(0)) << "the content follows the finger";
        p.view->SetActive(false);
        p.in.Move(at + Vector2{-300, 0});
        p.Frames();
        if (releaseBeforeShowing) {
            p.in.Release(at + Vector2{-300, 0});
            p.Frames();
        }
        p.view->SetActive(true);
        if (!releaseBeforeShowing) {
            p.in.Release(at + Vector2{-300, 0});
            p.Frames();
        }
        p.Settle();
        const int page = p.snap->currentPage();
        EXPECT_TRUE(page == 0 || page == 1) << page;
        EXPECT_EQ(p.At(), p.PageAt(page));
    }
}
