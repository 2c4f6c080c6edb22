// The paged scroll view: pages laid out side by side, a glide to a page after every drag, page icons.
#pragma once

#include <string>
#include <vector>

#include "platform/behaviour.h"
#include "platform/math.h"
#include "platform/render.h"

namespace engine {
class GameObject;
class Image;
class RectTransform;
class ScrollRect;
} // namespace engine

/// Turns the scroll view on its object into a paged view. The content's children are the pages, each one
/// view wide (or high); after every drag the content glides to a page: the next or previous one after a
/// short fast swipe, otherwise the nearest. The scroll view keeps its own dragging and inertia.
class ScrollSnapRect : public engine::Script<ScrollSnapRect> {
public:
    /// Warning when the scroll view allows both directions or neither.
    static inline const std::string DIRECTION_WARNING =
        "Confusing setting of horizontal/vertical direction. Default set to horizontal.";
    /// Warning when the icons are not as many as the pages.
    static inline const std::string ICON_COUNT_WARNING =
        "Different count of pages and selection icons - will not show page selection";
    /// Warning for an icon without an image: this text, the icon's index, then `MISSING_IMAGE_AFTER`.
    static inline const std::string MISSING_IMAGE_BEFORE = "Page selection icon at position ";
    /// The end of the missing-image warning.
    static inline const std::string MISSING_IMAGE_AFTER = " is missing Image component";

    /// Page shown when the view starts.
    int startingPage = 0;
    /// Seconds of real time under which a drag can count as a fast swipe.
    float fastSwipeThresholdTime = 0.3f;
    /// Distance in UI units that a fast swipe must exceed.
    int fastSwipeThresholdDistance = 100;
    /// Speed of the snapping glide: the part of the remaining way covered per second of game time.
    float decelerationRate = 10;
    /// Optional button that glides one page back.
    engine::GameObject* prevButton = nullptr;
    /// Optional button that glides one page on.
    engine::GameObject* nextButton = nullptr;
    /// Icon look of the pages not on show.
    engine::SpriteRef unselectedPage;
    /// Icon look of the page on show.
    engine::SpriteRef selectedPage;
    /// Parent whose children are the page icons, one per page, in page order.
    engine::GameObject* pageSelectionIcons = nullptr;

    /// Glides one page on (stays on the last page).
    void NextScreen();
    /// Glides one page back (stays on page 0).
    void PreviousScreen();
    /// Jumps to a page at once (clamped to the pages there are).
    void SetPage(int aPageIndex);
    /// Starts a glide to a page (clamped to the pages there are).
    void LerpToPage(int aPageIndex);
    /// The page whose position is closest to the content's; on a tie the lower index.
    int GetNearestPage() const;
    /// Lays out the pages and fills the page positions.
    void SetPagePositions();
    /// Checks and collects the page icons.
    void InitPageSelection();
    /// Marks the icon of a page as selected and the one marked before as unselected.
    void SetPageSelection(int aPageIndex);

    /// The page last jumped or glided to.
    int currentPage() const { return _currentPage; }
    /// The number of pages.
    int pageCount() const { return _pageCount; }
    /// True while a glide is under way.
    bool gliding() const { return _lerp; }
    /// The page whose icon is marked, or −1 for none.
    int selectedIcon() const { return _previousPageSelectionIndex; }
    /// The content position that shows each page.
    const std::vector<engine::Vector2>& pagePositions() const { return _pagePositions; }
    /// The largest distance a fast swipe may cover: one page, in whole units.
    int fastSwipeThresholdMaxLimit() const { return _fastSwipeThresholdMaxLimit; }
    /// True when the pages run left to right.
    bool horizontal() const { return _horizontal; }

    void Start() override;
    void Update() override;
    void OnBeginDrag(const engine::PointerEventData& aEventData) override;
    void OnDrag(const engine::PointerEventData& aEventData) override;
    void OnEndDrag(const engine::PointerEventData& aEventData) override;
    void VisitRefs(engine::RefVisitor& v) override;

private:
    int Clamp(int aPageIndex) const;
    engine::Vector2 ContentPosition() const;

    int _fastSwipeThresholdMaxLimit = 0;
    engine::ScrollRect* _scrollRectComponent = nullptr;
    engine::RectTransform* _scrollRectRect = nullptr;
    engine::RectTransform* _container = nullptr;
    bool _horizontal = false;
    int _pageCount = 0;
    int _currentPage = 0;
    bool _lerp = false;
    engine::Vector2 _lerpTo;
    std::vector<engine::Vector2> _pagePositions;
    bool _dragging = false;
    float _timeStamp = 0;
    engine::Vector2 _startPosition;
    bool _showPageSelection = false;
    int _previousPageSelectionIndex = 0;
    std::vector<engine::Image*> _pageSelectionImages;
};
