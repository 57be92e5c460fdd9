/*
 * Passes one drawn ring state on to the arcs found under this group, so they all receive the same
 * values.
 */
#include "gameplay/ObstacleParent.h"

#include "engine/scene/SceneObject.h"
#include "gameplay/ObstacleCircle.h"

void ObstacleParent::SetChildInfo(bool dir, float speed, float size, eng::Color color, bool isThorn,
                                  bool is2Layer) {
    gameObject().ForEachInChildren<ObstacleCircle>([&](ObstacleCircle& circle) {
        circle.SetCircleInfoFromData(dir, speed, size, color, isThorn, is2Layer);
    });
}
