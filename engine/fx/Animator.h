#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/reactive/Signal.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Component.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Transform;

// A keyframed clip. Each track drives one object, found by its path of child names from the
// animator's object ("" is the object itself, "body/eye" a grandchild): local position,
// scale and rotation, and the colour and picture of its image (the colour of its text when it
// has no image). Values between keys are interpolated linearly, pictures change at their key.
struct AnimationClip {
    template <class T> struct Key {
        float time = 0;
        T value;
    };
    struct Track {
        std::string path;
        std::vector<Key<Vector3>> position;
        std::vector<Key<Vector3>> scale;
        std::vector<Key<float>> rotation;
        std::vector<Key<Color>> color;
        std::vector<Key<std::shared_ptr<Sprite>>> sprite;
    };
    std::vector<Track> tracks;
    bool loop = false;
    float length = 0; // seconds; 0: the time of the last key

    float Length() const;
};

// Plays named states, each a clip, on game time. Play starts a state from its beginning; a
// name without a state is logged and ignored, and the current state plays on. A state that
// does not loop holds its last pose and reports its end once through onStateEnd.
class Animator : public Component {
public:
    std::map<std::string, AnimationClip, std::less<>> states;
    std::string defaultState; // played when the animator starts, unless another already is
    float speed = 1;

    Signal<const std::string&> onStateEnd;

    void Play(std::string_view stateName);
    const std::string& currentStateName() const { return _state; }

    void Start() override;
    void Update() override;

private:
    const AnimationClip* CurrentClip() const;
    void Sample(const AnimationClip& clip);

    std::string _state;
    std::vector<Ref<Transform>> _targets; // one per track of the current clip
    float _time = 0;
    bool _ended = false;
};

} // namespace eng
