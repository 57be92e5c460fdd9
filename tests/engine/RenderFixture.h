/*
 * Gives rendering tests a whole engine that draws offscreen, builders for cameras, canvases,
 * rectangles and images, and ways to read the result back. A test builds its scene, calls Draw to
 * run frames, then samples pixels with At or scans an area with LitIn. Near and Dark judge single
 * pixels, and the stream operator prints them in failure messages. The constructor swaps the
 * global resource root and the destructor puts it back.
 */
#pragma once

#include "engine/app/Engine.h"
#include "engine/backend/sdl/OffscreenBackend.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteLoader.h"
#include "engine/resources/Resources.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

namespace render_testing {

inline std::filesystem::path FixtureDir() {
    // __FILE__ ties the folder to this header's place in the source tree, not to the build
    // directory; if the compiler was given a relative path, the working directory still matters.
    return std::filesystem::path(__FILE__).parent_path() / "fixtures";
}

// An engine drawing into an offscreen picture, with the fixture pictures as its assets.
// With $REEFDASH_SHOTS set, each test leaves its last frame there as <Suite>.<Test>.png.
class OffscreenTest : public ::testing::Test {
protected:
    explicit OffscreenTest(int width = 720, int height = 1280) {
        auto backend = eng::OffscreenBackend::Create(width, height);
        if (!backend) throw std::runtime_error("no offscreen backend");
        _backend = backend.get();
        _engine = std::make_unique<eng::Engine>(std::move(backend));
        eng::Resources::SetRoot(FixtureDir());
    }
    ~OffscreenTest() override {
        const char* dir = std::getenv("REEFDASH_SHOTS");
        if (dir && *dir && eng::Time::frameCount() > 0) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = std::string(info->test_suite_name()) + "." + info->name();
            // Names of parameterised tests contain slashes, which would otherwise be read as
            // folders.
            for (char& c : name) {
                if (c == '/') c = '_';
            }
            std::filesystem::create_directories(dir);
            // The shot must be saved before the engine is reset, since the engine was handed
            // ownership of the backend and _backend may dangle afterwards.
            _backend->SaveScreenshot(std::filesystem::path(dir) / (name + ".png"));
        }
        _engine.reset();
        eng::Resources::SetRoot(_previousRoot);
    }

    void Draw(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            _engine->Frame();
    }
    eng::OffscreenBackend::Pixel At(eng::Vector2 canvasPoint) const {
        return _backend->CanvasPixel(canvasPoint);
    }
    eng::OffscreenBackend& backend() { return *_backend; }

    // The pixels of a canvas area that are not (nearly) black, and where they lie.
    struct Lit {
        int count = 0;
        eng::Rect bounds; // canvas units
    };
    Lit LitIn(eng::Rect area) const {
        Lit lit;
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        // Sampling starts half a unit in, at the middle of each unit square: an area of 10 by 10
        // takes 100 samples.
        for (float y = area.y + 0.5f; y < area.y + area.height; y += 1) {
            for (float x = area.x + 0.5f; x < area.x + area.width; x += 1) {
                auto p = At({x, y});
                if (p.r < 40 && p.g < 40 && p.b < 40) continue;
                ++lit.count;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        }
        // Bounds join sample centres, so ten lit columns give a width of 9 and a lone pixel gives
        // 0. With nothing lit the starting extremes are discarded and bounds stays at its default.
        if (lit.count) lit.bounds = {minX, minY, maxX - minX, maxY - minY};
        return lit;
    }

    static std::shared_ptr<eng::Sprite> Picture(const std::string& name) {
        return eng::Resources::Load<eng::Sprite>("Pictures/" + name);
    }

    // The main camera, clearing to `background`.
    eng::Camera* MakeCamera(eng::Color background, eng::Vector3 position = {360, 640}) {
        auto* o = eng::SceneObject::Create("Main Camera");
        // At the default position, the canvas centre, world and canvas coordinates coincide.
        o->transform().SetPosition(position);
        auto* camera = o->AddComponent<eng::Camera>();
        camera->backgroundColor = background;
        return camera;
    }
    // A root canvas filling the reference canvas.
    eng::SceneObject* MakeCanvas(const std::string& name, int sortingOrder = 0) {
        auto* o = eng::SceneObject::Create(name);
        auto* rect = o->AddComponent<eng::RectTransform>();
        rect->anchorMin = {0, 0};
        rect->anchorMax = {1, 1};
        rect->sizeDelta = {0, 0};
        o->transform().SetLocalPosition({360, 640});
        o->AddComponent<eng::Canvas>()->sortingOrder = sortingOrder;
        return o;
    }
    // A rectangle of `size` whose centre sits `offset` from its parent's pivot.
    eng::SceneObject* MakeRect(eng::SceneObject* parent, eng::Vector2 offset, eng::Vector2 size,
                               const std::string& name = "rect") {
        auto* o = eng::SceneObject::Create(name, parent ? &parent->transform() : nullptr);
        auto* rect = o->AddComponent<eng::RectTransform>();
        rect->sizeDelta = size;
        rect->anchoredPosition = offset;
        // The offset is written to the transform as well as to the rectangle, so both are given
        // the same position before the first frame.
        o->transform().SetLocalPosition(offset);
        return o;
    }
    eng::Image* MakeImage(eng::SceneObject* parent, eng::Vector2 offset, eng::Vector2 size,
                          std::shared_ptr<eng::Sprite> sprite, eng::Color color) {
        auto* image = MakeRect(parent, offset, size, "image")->AddComponent<eng::Image>();
        image->sprite = std::move(sprite);
        image->color = color;
        return image;
    }

private:
    eng::OffscreenBackend* _backend;
    std::unique_ptr<eng::Engine> _engine;
    // Initialised before the constructor body runs, so it holds the root from before SetRoot.
    std::filesystem::path _previousRoot = eng::Resources::Root();
};

inline bool Near(eng::OffscreenBackend::Pixel p, int r, int g, int b, int tolerance = 3) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
           std::abs(p.b - b) <= tolerance;
}
inline bool Dark(eng::OffscreenBackend::Pixel p) {
    // Stricter than LitIn: a pixel whose brightest channel is from 8 to 39 is neither Dark nor
    // counted as lit.
    return p.r < 8 && p.g < 8 && p.b < 8;
}

} // namespace render_testing

namespace eng {
// Kept in namespace eng so that argument-dependent lookup finds it from gtest's code; the casts
// make the channels print as numbers, not characters.
inline std::ostream& operator<<(std::ostream& os, const OffscreenBackend::Pixel& p) {
    return os << "rgba(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a)
              << ")";
}
} // namespace eng
