#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace eng {

// Position, scale and rotation about z (degrees, counter-clockwise positive; y up), relative to
// the parent. Every scene object has exactly one, created with it. The hierarchy itself
// (parent, ordered children) is reached through here.
class Transform : public Component {
public:
    Transform() : Component(FrameHooks::Unused) {}
    Vector3 localPosition() const { return _localPosition; }
    void SetLocalPosition(Vector3 p) { _localPosition = p; }
    Vector3 localScale() const { return _localScale; }
    void SetLocalScale(Vector3 s) { _localScale = s; }
    float localRotation() const { return _localRotation; }
    void SetLocalRotation(float degrees) { _localRotation = degrees; }

    Vector3 position() const; // world
    void SetPosition(Vector3 world);
    float rotation() const; // world, degrees
    void SetRotation(float degrees);
    Vector3 lossyScale() const;

    // Local point -> world point, and back.
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;

    Transform* parent() const;
    // Keeps the world position when `worldPositionStays`; otherwise keeps the local values.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const;
    Transform* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    Transform* root() const;
    bool IsChildOf(const Transform* ancestor) const; // true for itself too

private:
    Vector3 _localPosition;
    Vector3 _localScale = Vector3::one();
    float _localRotation = 0;
};

} // namespace eng
