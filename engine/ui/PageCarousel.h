#pragma once

#include "engine/core/Object.h"
#include "engine/reactive/Signal.h"
#include "engine/ui/UiPointerTarget.h"

#include <deque>
#include <utility>

namespace eng {

class Transform;

// A horizontal page-snapping carousel, on the viewport's rectangle. The pages are the
// children of `content`, in order; the carousel puts page i one page width right of page i-1
// (through anchoredPosition.x, relative to each page's anchors) and scrolls them with the
// pointer. On release it snaps to the nearest page, so a drag past half a page turns it; a
// flick faster than flickSpeed turns it too. Once settled only the current page is active
// (the lobby and the tutorial read the current page from that); while moving, the pages in
// view are. onPageChanged fires once each time it settles on a different page. Scrolling
// runs on unscaled time, so it works while the game stands still. The carousel places the
// pages itself: give the content no GridLayoutGroup, which would place them too.
class PageCarousel : public UiPointerTarget {
public:
    Ref<Transform> content; // the pages' parent; this object's first child when not set
    int startingPage = 0;   // read when the carousel starts
    float pageWidth = 0;    // 0: the carousel's own rectangle width
    float flickSpeed = 800; // canvas units per second
    float snapRate = 12;    // per second: how fast the remaining distance closes

    Signal<int> onPageChanged;
    // A press and release with the pointer kept within a flick's minimum distance: a tap,
    // which turns no page by itself.
    Signal<> onTap;

    int currentPage() const { return _page; }
    int targetPage() const { return _target; } // the page a snap under way ends on
    int pageCount() const;
    bool moving() const { return _dragging || _snapping; }
    // Scrolls to `page` (clamped); before the carousel starts, sets the starting page.
    void GoToPage(int page);

    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnPointerDown(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;

private:
    float PageStep() const;
    float LocalX(Vector2 canvasPoint) const;
    int ClampPage(int page) const;
    int NearestPage() const;
    void Sample(float x);
    float ReleaseVelocity() const;
    void SnapTo(int page);
    void Settle();
    void PlacePages(bool onlyCurrent);

    bool _started = false;
    bool _dragging = false;
    bool _snapping = false;
    int _page = 0;     // the page settled on
    int _target = 0;   // the page being snapped to
    float _offset = 0; // scroll position: page i is centred at offset i * PageStep()
    float _dragStartOffset = 0;
    float _dragStartX = 0;
    int _dragStartPage = 0;
    float _pointerX = 0;
    std::deque<std::pair<double, float>> _samples; // (real time, pointer x) of the last moments
};

} // namespace eng
