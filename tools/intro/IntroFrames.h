#pragma once

namespace eng {
class Image;
class Transform;
} // namespace eng

namespace intro {

// The objects of the intro clip, posed for a moment of it: the studio logo fades in and out
// over the sea while a few bubbles rise, then the title art settles in with a slight zoom.
class IntroFrames {
public:
    // Builds the objects in the engine's current world; the pictures come from Resources.
    IntroFrames();
    void Pose(float seconds);

private:
    eng::Image* _logo;
    eng::Image* _title;
    eng::Transform* _bubbles[6];
};

} // namespace intro
