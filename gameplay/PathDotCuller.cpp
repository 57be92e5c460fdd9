#include "gameplay/PathDotCuller.h"

#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace {
// Paths are a few hundred units long; the cap stops a cursor whose step is lost in the rounding
// of a far coordinate from laying dots for ever.
constexpr std::size_t kMostDotsPerPath = 64;
} // namespace

void PathDotCuller::LayPath(std::string_view dotTemplate, eng::Vector3 from, eng::Vector3 to) {
    std::size_t laid = 0;
    for (eng::Vector3 cursor = from;
         laid < kMostDotsPerPath && eng::Vector3::Distance(cursor, to) > kClearance;
         cursor += (to - cursor).normalized() * kStep) {
        eng::SceneObject* dot = NextDot(dotTemplate);
        if (!dot) break; // logged by Instantiate; one line per path is enough
        dot->transform().SetLocalPosition(cursor);
        ++laid;
    }
    _paths.push_back(laid);
}

// A spare dot moves from the front to the end, so every index after it shifts down by one.
eng::SceneObject* PathDotCuller::NextDot(std::string_view dotTemplate) {
    if (_spare == 0) return eng::SceneObject::Instantiate(dotTemplate, &transform());
    eng::SceneObject& dot = transform().GetChild(0)->gameObject();
    dot.transform().SetAsLastSibling();
    --_spare;
    --_firstShown;
    dot.SetActive(true);
    return &dot;
}

void PathDotCuller::Reserve(std::string_view dotTemplate, std::size_t dots) {
    while (static_cast<std::size_t>(transform().childCount()) < dots) {
        eng::SceneObject* dot = eng::SceneObject::Instantiate(dotTemplate, &transform());
        if (!dot) return; // logged by Instantiate
        dot->SetActive(false);
        dot->transform().SetAsFirstSibling();
        ++_spare;
        ++_firstShown;
    }
}

std::size_t PathDotCuller::MostDotsAlong(float length) {
    // A dot at each step while more than kClearance is left.
    if (!(length > kClearance)) return 0;
    const auto dots = static_cast<std::size_t>(std::ceil((length - kClearance) / kStep));
    return std::min(kMostDotsPerPath, dots);
}

void PathDotCuller::TakeBackOldestPath() {
    if (_paths.empty()) return;
    const std::size_t count =
        std::min(_paths.front(), static_cast<std::size_t>(transform().childCount()) - _spare);
    _paths.pop_front();
    for (std::size_t i = _spare; i < _spare + count; ++i)
        transform().GetChild(static_cast<int>(i))->gameObject().SetActive(false);
    _spare += count;
    _firstShown = std::max(_firstShown, _spare);
}

void PathDotCuller::LateUpdate() {
    eng::Transform& dots = transform();
    const std::size_t count = static_cast<std::size_t>(dots.childCount());
    auto below = [&](std::size_t i) {
        return dots.GetChild(static_cast<int>(i))->position().y < -kMargin;
    };
    while (_firstShown < count && below(_firstShown)) {
        dots.GetChild(static_cast<int>(_firstShown))->gameObject().SetActive(false);
        ++_firstShown;
    }
    while (_firstShown > _spare && !below(_firstShown - 1)) {
        --_firstShown;
        dots.GetChild(static_cast<int>(_firstShown))->gameObject().SetActive(true);
    }
}
