#pragma once

#include "engine/resources/Resources.h"

namespace eng {

// A movie file (".webm"), loaded by resource path ("Intro/720x1280"). Loading only finds the
// file; the player opens and decodes it.
class VideoClip : public Asset {
public:
    ~VideoClip() override;
};

} // namespace eng
