// The paged scroll view: integer page layout, snapping glide in game time, fast swipes timed in real time.
#include "presentation/scroll_snap_rect.h"

#include <algorithm>
#include <limits>

#include "platform/object.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace {

// The glide ends once the content is closer to its page than this, squared (0.5 UI units).
constexpr float kArrivedSquared = 0.25f;

// Stays squared because its callers only compare lengths, so no square root is needed.
float SquaredLength(engine::Vector2 v) {
    return v.x * v.x + v.y * v.y;
}

} // namespace

void ScrollSnapRect::Start() {
    // A missing scroll view, rectangle or content leaves the position list empty. SetPage and
    // LerpToPage then return early, so no glide ever starts and Update has nothing to move.
    _scrollRectComponent = gameObject().GetComponent<engine::ScrollRect>();
    _scrollRectRect = gameObject().GetComponent<engine::RectTransform>();
    _container = _scrollRectComponent ? _scrollRectComponent->content : nullptr;
    // Counted once here; the layout, the index limits and the icon check all rely on this number.
    _pageCount = _container ? _container->gameObject().childCount() : 0;

    const bool h = _scrollRectComponent && _scrollRectComponent->horizontal;
    const bool v = _scrollRectComponent && _scrollRectComponent->vertical;
    if (h && !v) {
        _horizontal = true;
    } else if (v && !h) {
        _horizontal = false;
    } else {
        world().log().Warning(DIRECTION_WARNING);
        _horizontal = true;
    }
    _lerp = false;
    // The order matters: SetPage does nothing until the positions are filled, and
    // InitPageSelection decides whether icons are shown before the first one is marked.
    SetPagePositions();
    SetPage(startingPage);
    InitPageSelection();
    if (_showPageSelection)
        SetPageSelection(_currentPage);

    // The page is read at click time, not now. As LerpToPage updates it at once, a second click
    // during a glide goes one page further.
    if (nextButton)
        if (auto* button = nextButton->GetComponent<engine::Button>())
            button->onClick.Add([this] { LerpToPage(_currentPage + 1); });
    if (prevButton)
        if (auto* button = prevButton->GetComponent<engine::Button>())
            button->onClick.Add([this] { LerpToPage(_currentPage - 1); });
}

void ScrollSnapRect::SetPagePositions() {
    _pagePositions.clear();
    if (!_scrollRectRect || !_container)
        return;
    const engine::Rect r = _scrollRectRect->rect();
    // Whole units throughout, so that every page stands on an exact position.
    int w = 0, h = 0, offsetX = 0, offsetY = 0, containerWidth = 0, containerHeight = 0;
    // With a view 800 wide and 3 pages, the content is 2400 wide and the pages stand at x = -800,
    // 0 and 800, giving content positions 800, 0 and -800. Vertically the sign is turned round so
    // that page 0 is at the top: with a height of 600 the pages stand at y = 600, 0 and -600.
    if (_horizontal) {
        w = static_cast<int>(r.width);
        offsetX = w / 2;
        containerWidth = w * _pageCount;
        _fastSwipeThresholdMaxLimit = w;
    } else {
        h = static_cast<int>(r.height);
        offsetY = h / 2;
        containerHeight = h * _pageCount;
        _fastSwipeThresholdMaxLimit = h;
    }
    _container->sizeDelta = {static_cast<float>(containerWidth), static_cast<float>(containerHeight)};
    _container->anchoredPosition = {static_cast<float>(containerWidth / 2),
                                    static_cast<float>(containerHeight / 2)};
    for (int i = 0; i < _pageCount; ++i) {
        engine::Vector2 p =
            _horizontal ? engine::Vector2{static_cast<float>(i * w - containerWidth / 2 + offsetX), 0}
                        : engine::Vector2{0, static_cast<float>(-(i * h - containerHeight / 2 + offsetY))};
        // A child without a rectangle is not moved but still gets a position below, so list
        // indices stay equal to page indices.
        if (auto* page = _container->gameObject().GetChild(i)->GetComponent<engine::RectTransform>())
            page->anchoredPosition = p;
        // Moving the content by the opposite of a page's offset brings that page into view.
        _pagePositions.push_back(-p);
    }
}

int ScrollSnapRect::Clamp(int aPageIndex) const {
    // The inner max keeps the upper limit from falling to -1 without pages, since std::clamp
    // requires limits in order.
    return std::clamp(aPageIndex, 0, std::max(_pageCount - 1, 0));
}

engine::Vector2 ScrollSnapRect::ContentPosition() const {
    return _container ? _container->anchoredPosition : engine::Vector2{};
}

void ScrollSnapRect::SetPage(int aPageIndex) {
    // Without pages there is nowhere to go.
    if (_pagePositions.empty())
        return;
    aPageIndex = Clamp(aPageIndex);
    _container->anchoredPosition = _pagePositions[static_cast<std::size_t>(aPageIndex)];
    _currentPage = aPageIndex;
}

void ScrollSnapRect::LerpToPage(int aPageIndex) {
    if (_pagePositions.empty())
        return;
    aPageIndex = Clamp(aPageIndex);
    _lerpTo = _pagePositions[static_cast<std::size_t>(aPageIndex)];
    _lerp = true;
    // Set when the glide starts, not when it arrives, so further steps count from the target page.
    _currentPage = aPageIndex;
}

void ScrollSnapRect::NextScreen() {
    LerpToPage(_currentPage + 1);
}

void ScrollSnapRect::PreviousScreen() {
    LerpToPage(_currentPage - 1);
}

int ScrollSnapRect::GetNearestPage() const {
    const engine::Vector2 c = ContentPosition();
    // With no positions the loop is skipped and the current page is the answer.
    int best = _currentPage;
    float bestDistance = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < _pagePositions.size(); ++i) {
        float d = SquaredLength(c - _pagePositions[i]);
        // The strict comparison lets the lower index win a tie.
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

void ScrollSnapRect::InitPageSelection() {
    _showPageSelection = unselectedPage != nullptr && selectedPage != nullptr;
    if (!_showPageSelection)
        return;
    if (!pageSelectionIcons || pageSelectionIcons->childCount() != _pageCount) {
        world().log().Warning(ICON_COUNT_WARNING);
        _showPageSelection = false;
        return;
    }
    // No icon is marked yet. With the field's initial 0, SetPageSelection(0) would take page 0 as
    // already marked and return.
    _previousPageSelectionIndex = -1;
    _pageSelectionImages.clear();
    for (int i = 0; i < pageSelectionIcons->childCount(); ++i) {
        auto* image = pageSelectionIcons->GetChild(i)->GetComponent<engine::Image>();
        if (!image)
            world().log().Warning(MISSING_IMAGE_BEFORE + std::to_string(i) + MISSING_IMAGE_AFTER);
        // A null is stored too, so that later icons keep their page's index; SetPageSelection
        // skips it.
        _pageSelectionImages.push_back(image);
    }
}

void ScrollSnapRect::SetPageSelection(int aPageIndex) {
    // Update and OnDrag call this repeatedly, so sprites are touched only when the page changes.
    if (aPageIndex == _previousPageSelectionIndex)
        return;
    const auto count = static_cast<int>(_pageSelectionImages.size());
    if (_previousPageSelectionIndex >= 0 && _previousPageSelectionIndex < count)
        if (engine::Image* old =
                _pageSelectionImages[static_cast<std::size_t>(_previousPageSelectionIndex)]) {
            old->sprite = unselectedPage;
            old->SetNativeSize();
        }
    if (aPageIndex >= 0 && aPageIndex < count)
        if (engine::Image* now = _pageSelectionImages[static_cast<std::size_t>(aPageIndex)]) {
            now->sprite = selectedPage;
            now->SetNativeSize();
        }
    _previousPageSelectionIndex = aPageIndex;
}

void ScrollSnapRect::Update() {
    if (!_lerp)
        return;
    // Each frame covers a share of the remaining way: at rate 10 and a 0.02 s frame, 160 of 800
    // units. The cap at 1 makes a long frame land on the target instead of overshooting.
    const float f = std::min(decelerationRate * world().time().deltaTime, 1.f);
    const engine::Vector2 a = _container->anchoredPosition;
    _container->anchoredPosition = a + (_lerpTo - a) * f;
    // Shrinking steps may never meet the target exactly, so the last half unit is jumped.
    if (SquaredLength(_container->anchoredPosition - _lerpTo) < kArrivedSquared) {
        _container->anchoredPosition = _lerpTo;
        _lerp = false;
        // The scroll view's own inertia must not carry the content off the page.
        if (_scrollRectComponent)
            _scrollRectComponent->velocity = {};
    }
    // Follows the content rather than _currentPage, so the mark changes as the content passes the
    // midpoint between pages.
    if (_showPageSelection)
        SetPageSelection(GetNearestPage());
}

void ScrollSnapRect::OnBeginDrag(const engine::PointerEventData&) {
    // Stops a running glide, which would otherwise keep pulling the content against the drag.
    _lerp = false;
    _dragging = false;
}

void ScrollSnapRect::OnDrag(const engine::PointerEventData&) {
    // The first move, not the press, sets the start of the swipe's time and distance.
    if (!_dragging) {
        _dragging = true;
        _timeStamp = static_cast<float>(world().time().realtimeSinceStartup);
        _startPosition = ContentPosition();
    } else if (_showPageSelection) {
        SetPageSelection(GetNearestPage());
    }
}

void ScrollSnapRect::OnEndDrag(const engine::PointerEventData&) {
    if (!_dragging) {
        // No move of this drag was seen: its start is not known (what is stored belongs to an earlier drag).
        LerpToPage(GetNearestPage());
        return;
    }
    const engine::Vector2 now = ContentPosition();
    // Positive: the content was pulled towards the later pages.
    const float difference = _horizontal ? _startPosition.x - now.x : now.y - _startPosition.y;
    const float held = static_cast<float>(world().time().realtimeSinceStartup) - _timeStamp;
    const float distance = std::abs(difference);
    // With the default limits and an 800 wide view, pulling the content from 800 to 650 in 0.2 s
    // covers 150 units and goes one page on. The same pull in 0.5 s, or one of 800 units or more,
    // settles on the nearest page.
    if (held < fastSwipeThresholdTime && distance > static_cast<float>(fastSwipeThresholdDistance) &&
        distance < static_cast<float>(_fastSwipeThresholdMaxLimit)) {
        LerpToPage(difference > 0 ? _currentPage + 1 : _currentPage - 1);
    } else {
        LerpToPage(GetNearestPage());
    }
    _dragging = false;
}

void ScrollSnapRect::VisitRefs(engine::RefVisitor& v) {
    v(prevButton);
    v(nextButton);
    v(pageSelectionIcons);
    v(_scrollRectComponent);
    v(_scrollRectRect);
    v(_container);
    v(_pageSelectionImages);
}
