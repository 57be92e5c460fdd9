/*
 * Offers static helpers for finding and adjusting scene nodes, and holds the typed searches as
 * templates. Apart from FindParent, these pair a name test with GetComponent, and a node that has
 * the right name but lacks the component is passed over while the search goes on. Deep searches
 * for one result use FirstDescendant, which stops at the first hit; the deep search for a list
 * uses EachDescendant, which walks the whole subtree.
 */
#pragma once

#include "engine/core/Math.h"
#include "engine/device/Device.h"
#include "engine/scene/SceneObject.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class Image;
class RectTransform;
} // namespace eng

// Small class-wide helpers over scene nodes. "Contains" compares ordinally and case-sensitively;
// descendants are visited depth-first, inactive ones included.
class ExtensionSceneObject {
public:
    using Transform = eng::Transform;
    using SceneObject = eng::SceneObject;

    // One list for the whole program, since it is static and inline. Entries from different
    // callers collect here until the next ExecuteTurnOffObjects.
    static inline std::vector<eng::Ref<SceneObject>> turnOffObjects;

    // With isDeep false only direct children are tested; tr itself is never a candidate.
    template <class T> static T* FindChild(Transform* tr, std::string_view name, bool isDeep) {
        return FirstDescendant<T>(tr, isDeep,
                                  [&](const SceneObject& o) { return Contains(o.name(), name); });
    }
    template <class T>
    static T* FindChildMatch(Transform* tr, std::string_view name, bool is_ul_allow) {
        // The wanted name is folded once here and each candidate as it is met, so with is_ul_allow
        // "Btn_OK" finds "btn_ok". The whole name must match, not just a part.
        std::string wanted = is_ul_allow ? Lower(name) : std::string(name);
        return FirstDescendant<T>(tr, true, [&](const SceneObject& o) {
            return (is_ul_allow ? Lower(o.name()) : o.name()) == wanted;
        });
    }
    // Looks at direct children only, while the overload without a type argument goes down the
    // whole subtree. It gathers every match before taking the first.
    template <class T> static T* FindContain(Transform* tr, std::string_view containString) {
        auto all = FindContains<T>(tr, containString);
        return all.empty() ? nullptr : all.front();
    }
    template <class T>
    static std::vector<T*> FindContains(Transform* tr, std::string_view containString) {
        std::vector<T*> out;
        for (int i = 0; tr && i < tr->childCount(); ++i) {
            SceneObject& child = tr->GetChild(i)->gameObject();
            if (!Contains(child.name(), containString)) continue;
            // Matching children without a T are left out, so the list can be shorter than the
            // number of matching names and holds no nulls.
            if (T* t = child.GetComponent<T>()) out.push_back(t);
        }
        return out;
    }
    template <class T> static T* GetContainsInChildren(Transform* tr, std::string_view name) {
        return FindChild<T>(tr, name, true);
    }
    // Results come in depth-first order, a parent ahead of its children, with tr itself left out.
    template <class T>
    static std::vector<T*> GetContainsInChildrens(Transform* tr, std::string_view name) {
        std::vector<T*> out;
        EachDescendant(tr, [&](SceneObject& o) {
            if (!Contains(o.name(), name)) return;
            if (T* t = o.GetComponent<T>()) out.push_back(t);
        });
        return out;
    }
    // The nearest ancestor with a T wins; a T on tr itself is not considered.
    template <class T> static T* FindParent(Transform* tr) {
        for (Transform* p = tr ? tr->parent() : nullptr; p; p = p->parent()) {
            if (T* t = p->gameObject().GetComponent<T>()) return t;
        }
        return nullptr;
    }

    static Transform* FindParent(Transform* tr, std::string_view name);
    static Transform* FindContain(Transform* tr, std::string_view containString);
    static std::vector<SceneObject*> FindContainsSceneObject(Transform* tr,
                                                             std::string_view containString,
                                                             std::vector<SceneObject*>& childs);
    static SceneObject* FindChildSceneObject(Transform* tr, std::string_view name);
    static std::vector<SceneObject*> FindChildSceneObjects(Transform* tr, std::string_view name);

    static eng::Vector3 SetLocalScaleXYZ(Transform* tr, float _value);
    static eng::Vector3 SetPositionLocalX(Transform* tr, float value);
    static eng::Vector3 SetPositionLocalY(Transform* tr, float value);
    static eng::Vector3 SetPositionLocalZ(Transform* tr, float value);
    static eng::Vector3 SetPositionX(Transform* tr, float value);
    static eng::Vector3 SetPositionY(Transform* tr, float value);
    static eng::Vector3 SetPositionZ(Transform* tr, float value);

    static eng::Vector3 WorldToScreenPos(eng::Vector3 worldPos);
    static eng::Vector3 ScreenToViewport(eng::Vector3 ScreenPos);
    static eng::Vector3 ScreenToWorld(eng::Vector3 ScreenPos);

    static std::chrono::seconds GetRemainTime(eng::Clock::TimePoint dateTimeUtc);

    // A limit_y_size of -1 leaves the height unlimited; any other value becomes the final height,
    // with the width scaled to match.
    static void SetSizeFromX(eng::Image* image, float base_value, float limit_y_size);
    // The content needs a GridLayoutGroup on its own object; without one a warning is logged and
    // the size stays as it was.
    static void InitContentSize(eng::RectTransform* Content, int cnt_cell);

    static void ReserveTurnOff(SceneObject* turnOff);
    static void ExecuteTurnOffObjects();

private:
    static bool Contains(std::string_view haystack, std::string_view needle) {
        // An empty needle is found at position 0, so it matches every name.
        return haystack.find(needle) != std::string_view::npos;
    }
    static std::string Lower(std::string_view s);
    static void EachDescendant(Transform* tr, const std::function<void(SceneObject&)>& visit);
    // Tests a child, then that child's subtree, then the next sibling. The match object is copied
    // into each level, and its captured references stay valid because the search ends before the
    // caller returns.
    template <class T, class Match>
    static T* FirstDescendant(Transform* tr, bool deep, Match match) {
        if (!tr) return nullptr;
        for (int i = 0; i < tr->childCount(); ++i) {
            Transform* child = tr->GetChild(i);
            if (match(child->gameObject())) {
                if (T* t = child->gameObject().GetComponent<T>()) return t;
            }
            if (deep) {
                if (T* t = FirstDescendant<T>(child, true, match)) return t;
            }
        }
        return nullptr;
    }
};
