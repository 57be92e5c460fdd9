#include "gameplay/PathDotCuller.h"

#include "engine/scene/SceneObject.h"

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
    while (_firstShown > 0 && !below(_firstShown - 1)) {
        --_firstShown;
        dots.GetChild(static_cast<int>(_firstShown))->gameObject().SetActive(true);
    }
}
