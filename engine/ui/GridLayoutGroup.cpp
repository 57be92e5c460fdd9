#include "engine/ui/GridLayoutGroup.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {
// How many cells of `cell` with `gap` between them fit in `extent`; at least one.
int CellsThatFit(float extent, float cell, float gap) {
    float step = cell + gap;
    if (step <= 0) return 1;
    // A little slack so that an extent sized for exactly n cells holds n.
    return std::max(1, static_cast<int>(std::floor((extent + gap + 0.001f) / step)));
}
} // namespace

void GridLayoutGroup::ArrangeChildren() const {
    auto* own = gameObject().GetComponent<RectTransform>();
    if (!own) return;
    Vector2 area = own->size();
    bool rowsFirst = startAxis == Axis::Horizontal;
    int perLine = rowsFirst ? CellsThatFit(area.x, cellSize.x, spacing.x)
                            : CellsThatFit(area.y, cellSize.y, spacing.y);
    int index = 0;
    for (auto& child : gameObject().children()) {
        auto* rect = child->activeSelf() ? child->GetComponent<RectTransform>() : nullptr;
        if (!rect) continue;
        int column = rowsFirst ? index % perLine : index / perLine;
        int row = rowsFirst ? index / perLine : index % perLine;
        ++index;
        rect->anchorMin = rect->anchorMax = {0, 1};
        rect->sizeDelta = cellSize;
        rect->anchoredPosition = {column * (cellSize.x + spacing.x) + rect->pivot.x * cellSize.x,
                                  -row * (cellSize.y + spacing.y) -
                                      (1 - rect->pivot.y) * cellSize.y};
    }
}

} // namespace eng
