#include "engine/ui/PageCarousel.h"

#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {
// The release speed is measured over this much of the end of the drag.
constexpr double kVelocityWindow = 0.1;
// A flick must move the pages at least this far, so a quick tap never turns a page.
constexpr float kFlickMinDistance = 20;
// Closer than this to its page, the snap ends exactly on it.
constexpr float kSettleDistance = 0.5f;
} // namespace

int PageCarousel::pageCount() const {
    return content ? content->childCount() : 0;
}

float PageCarousel::PageStep() const {
    if (pageWidth > 0) return pageWidth;
    auto* rect = gameObject().GetComponent<RectTransform>();
    float width = rect ? rect->size().x : 0;
    return width > 0 ? width : 1;
}

float PageCarousel::LocalX(Vector2 canvasPoint) const {
    return transform().InverseTransformPoint(canvasPoint).x;
}

int PageCarousel::ClampPage(int page) const {
    return std::clamp(page, 0, std::max(0, pageCount() - 1));
}

int PageCarousel::NearestPage() const {
    return ClampPage(static_cast<int>(std::round(_offset / PageStep())));
}

void PageCarousel::GoToPage(int page) {
    if (!_started) {
        startingPage = page;
        return;
    }
    SnapTo(ClampPage(page));
}

void PageCarousel::Start() {
    if (!content && transform().childCount() > 0) content = transform().GetChild(0);
    _started = true;
    _page = _target = ClampPage(startingPage);
    _offset = _page * PageStep();
    PlacePages(true);
}

void PageCarousel::Update() {
    if (_dragging) {
        Sample(_pointerX);
        return;
    }
    if (!_snapping) return;
    float goal = _target * PageStep();
    float k = 1 - std::exp(-snapRate * Time::unscaledDeltaTime());
    _offset += (goal - _offset) * k;
    if (std::abs(goal - _offset) < kSettleDistance) {
        Settle();
    } else {
        PlacePages(false);
    }
}

void PageCarousel::OnDisable() {
    // A drag cut short resumes as a snap once the carousel is back.
    if (_dragging) {
        _dragging = false;
        _target = NearestPage();
        _snapping = true;
    }
}

void PageCarousel::OnPointerDown(const PointerEvent& e) {
    if (pageCount() == 0) return;
    _dragging = true;
    _snapping = false;
    _dragStartOffset = _offset;
    _dragStartPage = NearestPage();
    _dragStartX = _pointerX = LocalX(e.position);
    _samples.clear();
    Sample(_pointerX);
}

void PageCarousel::OnDrag(const PointerEvent& e) {
    if (!_dragging) return;
    _pointerX = LocalX(e.position);
    float last = (pageCount() - 1) * PageStep();
    _offset = std::clamp(_dragStartOffset - (_pointerX - _dragStartX), 0.0f, last);
    Sample(_pointerX);
    PlacePages(false);
}

void PageCarousel::OnPointerUp(const PointerEvent& e) {
    if (!_dragging) return;
    OnDrag(e);
    _dragging = false;
    int target = NearestPage();
    float velocity = ReleaseVelocity(); // positive: the pointer went right, towards page 0
    float moved = _offset - _dragStartOffset;
    if (target == _dragStartPage && std::abs(velocity) >= flickSpeed &&
        std::abs(moved) >= kFlickMinDistance && (velocity < 0) == (moved > 0))
        target = ClampPage(_dragStartPage + (moved > 0 ? 1 : -1));
    SnapTo(target);
    // Measured on the pointer, not the pages, which do not move at either end.
    if (std::abs(_pointerX - _dragStartX) < kFlickMinDistance) onTap.Invoke();
}

void PageCarousel::Sample(float x) {
    double now = Time::realtimeSinceStartup();
    _samples.emplace_back(now, x);
    // Keep one sample at or before the window's start, so the window is always spanned.
    while (_samples.size() > 2 && _samples[1].first <= now - kVelocityWindow)
        _samples.pop_front();
}

float PageCarousel::ReleaseVelocity() const {
    if (_samples.size() < 2) return 0;
    auto [t0, x0] = _samples.front();
    auto [t1, x1] = _samples.back();
    return t1 > t0 ? static_cast<float>((x1 - x0) / (t1 - t0)) : 0.0f;
}

void PageCarousel::SnapTo(int page) {
    _target = page;
    _snapping = true;
    if (std::abs(_target * PageStep() - _offset) < kSettleDistance) Settle();
}

void PageCarousel::Settle() {
    _snapping = false;
    _offset = _target * PageStep();
    PlacePages(true);
    if (_target == _page) return;
    _page = _target;
    onPageChanged.Invoke(_page);
}

void PageCarousel::PlacePages(bool onlyCurrent) {
    if (!content) return;
    float step = PageStep();
    for (int i = 0; i < content->childCount(); ++i) {
        Transform* page = content->GetChild(i);
        float x = i * step - _offset;
        if (auto* rect = page->gameObject().GetComponent<RectTransform>()) {
            rect->anchoredPosition.x = x;
        } else {
            Vector3 p = page->localPosition();
            page->SetLocalPosition({x, p.y, p.z});
        }
        bool show = onlyCurrent ? i == _target : std::abs(x) < step;
        if (page->gameObject().activeSelf() != show) page->gameObject().SetActive(show);
    }
}

} // namespace eng
