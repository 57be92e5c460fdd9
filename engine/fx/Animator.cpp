/*
 * Turns keyed clips into poses on a tree of scene objects. Play resolves the track paths once into
 * a list of targets parallel to the clip's tracks, rewinds the clock and applies the first pose;
 * Update then advances the clock and samples the clip again. Sampling relies on that list matching
 * the tracks by index, so the clip is looked up by name and its track count compared before each
 * update. Keys are expected in time order.
 */
#include "engine/fx/Animator.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {
Vector3 Mix(Vector3 a, Vector3 b, float t) {
    return Vector3::Lerp(a, b, t);
}
float Mix(float a, float b, float t) {
    return a + (b - a) * t;
}
Color Mix(Color a, Color b, float t) {
    return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)};
}

// Keys are taken in time order as written; the last key at or before `t` and the one after.
template <class T> T Interpolate(const std::vector<AnimationClip::Key<T>>& keys, float t) {
    if (t <= keys.front().time) return keys.front().value;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const auto& a = keys[i - 1];
        const auto& b = keys[i];
        if (t < b.time) {
            float span = b.time - a.time;
            return span > 0 ? Mix(a.value, b.value, (t - a.time) / span) : b.value;
        }
    }
    return keys.back().value;
}

std::shared_ptr<Sprite> Step(const std::vector<AnimationClip::Key<std::shared_ptr<Sprite>>>& keys,
                             float t) {
    // Searched from the back, so the first match is the latest key already reached. Before the
    // first key its picture shows all the same, and keys must not be empty.
    auto it = std::find_if(keys.rbegin(), keys.rend(), [t](auto& k) { return k.time <= t; });
    return it != keys.rend() ? it->value : keys.front().value;
}

template <class Keys> float LastTime(const Keys& keys) {
    return keys.empty() ? 0.0f : keys.back().time;
}

// Takes one name per round: "body/eye" looks for "body", then for "eye" among its children. The
// first child of that name wins, a missing one gives null, and an empty path gives the starting
// object.
Transform* FindPath(Transform& from, std::string_view path) {
    Transform* at = &from;
    while (!path.empty() && at) {
        auto slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        Transform* next = nullptr;
        for (int i = 0; i < at->childCount() && !next; ++i) {
            if (at->GetChild(i)->gameObject().name() == name) next = at->GetChild(i);
        }
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return at;
}
} // namespace

float AnimationClip::Length() const {
    // A set length wins even when keys lie beyond it. Otherwise the longest channel counts: last
    // keys at 1.5 and 2 give 2.
    if (length > 0) return length;
    float last = 0;
    for (const auto& t : tracks) {
        last = std::max({last, LastTime(t.position), LastTime(t.scale), LastTime(t.rotation),
                         LastTime(t.color), LastTime(t.sprite)});
    }
    return last;
}

void Animator::Start() {
    // A state played before the start is kept.
    if (_state.empty() && !defaultState.empty()) Play(defaultState);
}

const AnimationClip* Animator::CurrentClip() const {
    auto it = states.find(_state);
    // The states are public and may change after Play; a different number of tracks would make the
    // target indexes wrong, so such a clip is not sampled.
    if (it == states.end() || it->second.tracks.size() != _targets.size()) return nullptr;
    return &it->second;
}

void Animator::Play(std::string_view stateName) {
    auto it = states.find(stateName);
    if (it == states.end()) {
        Log::Warning("Animator on " + gameObject().name() + ": no state \"" +
                     std::string(stateName) + "\"");
        return;
    }
    _state = it->first;
    _time = 0;
    _ended = false;
    _targets.clear();
    for (const auto& track : it->second.tracks) {
        Transform* target = FindPath(transform(), track.path);
        if (!target)
            Log::Warning("Animator on " + gameObject().name() + ": state \"" + _state +
                         "\" animates missing \"" + track.path + "\"");
        // A missing object is stored as null rather than skipped, to keep the indexes in step with
        // the tracks.
        _targets.emplace_back(target);
    }
    // The first pose is applied at once, without waiting for the next Update.
    Sample(it->second);
}

void Animator::Update() {
    const AnimationClip* clip = CurrentClip();
    if (!clip || _ended) return;
    _time += Time::deltaTime() * speed;
    float length = clip->Length();
    bool finished = !clip->loop && _time >= length;
    // Held at the exact end, so a long frame still lands on the final pose.
    if (finished) _time = length;
    Sample(*clip);
    if (finished) {
        // Set before the signal, since a handler may call Play, which clears it; set afterwards,
        // it would freeze the new state.
        _ended = true;
        onStateEnd.Invoke(_state);
    }
}

void Animator::Sample(const AnimationClip& clip) {
    float length = clip.Length();
    // A loop of 2 seconds at time 5 samples 1. A loop of length 0 takes the other branch, as fmod
    // by zero gives no number.
    float t = clip.loop && length > 0 ? std::fmod(_time, length) : std::min(_time, length);
    for (std::size_t i = 0; i < clip.tracks.size(); ++i) {
        const auto& track = clip.tracks[i];
        Transform* target = _targets[i].get();
        if (!target) continue;
        if (!track.position.empty()) target->SetLocalPosition(Interpolate(track.position, t));
        if (!track.scale.empty()) target->SetLocalScale(Interpolate(track.scale, t));
        if (!track.rotation.empty()) target->SetLocalRotation(Interpolate(track.rotation, t));
        auto* image = target->gameObject().GetComponent<Image>();
        if (!track.color.empty()) {
            Color c = Interpolate(track.color, t);
            if (image) {
                image->color = c;
            } else if (auto* text = target->gameObject().GetComponent<Text>()) {
                text->color = c;
            }
        }
        if (!track.sprite.empty() && image) image->sprite = Step(track.sprite, t);
    }
}

} // namespace eng
