#pragma once

#include "engine/backend/sdl/SdlTextures.h"
#include "engine/reactive/Subscription.h"
#include "engine/render/DrawList.h"
#include "engine/render/ImageGeometry.h"
#include "engine/render/Letterbox.h"
#include "engine/render/Sprite.h"

#include <SDL.h>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace eng {
class World;
}

namespace eng::sdl {

// Whether a window should be drawn by SDL's software renderer rather than through OpenGL:
// with no GPU to drive (no render node in /dev/dri, as under Xvfb on a server), OpenGL is a
// software rasteriser too, one that takes a few hundred milliseconds to start and whose
// presents wait for a vertical sync that is not there. When so, the software renderer is also
// told to blit straight into the window rather than through an OpenGL texture of its own. A
// renderer named in SDL_RENDER_DRIVER is left to SDL.
bool PreferSoftwareRenderer();

// Draws a world into an SDL renderer (a window's or a software surface's, the same code):
// the frame is cleared black, the canvas area gets the main camera's background colour, and
// the draw list goes on top, letterboxed to the renderer's output size. Pictures asked for by
// PreparePicture are rasterised off the frame, and their textures made at the start of the
// frames after, one a frame.
class SdlRenderer {
public:
    explicit SdlRenderer(SDL_Renderer* renderer); // not owned
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete; // the picture requests hold `this`
    SdlRenderer& operator=(const SdlRenderer&) = delete;
    // Lays the UI out (UiLayout), then draws.
    void Draw(World& world);
    // Where the canvas sits in the output now; pointer input maps through the same one.
    Letterbox CurrentLetterbox() const;
    // As PreparePicture, but sent to the workers now rather than at the next frame: for the
    // first frame's pictures, asked for while the window is still being set up.
    void PrepareNow(const std::shared_ptr<Sprite>& sprite, Vector2 canvasSize);
    const SpriteTextures& sprites() const { return _sprites; }
    const TextTextures& texts() const { return _texts; }

private:
    void Clear(const Letterbox& letterbox);
    void MakeRequestedPictures(const Affine2& canvasToPixel);
    void AskForNewPictures(const Affine2& canvasToPixel);
    void DrawImage(const DrawItem& item, const Affine2& toPixel);
    void DrawText(const DrawItem& item, const Affine2& toPixel);
    void DrawParticles(const DrawItem& item, const Affine2& toPixel);
    void DrawVideo(const DrawItem& item, const Affine2& toPixel);
    // The mesh in _mesh, placed by `toPixel`, in one colour.
    void Submit(SDL_Texture* texture, const Affine2& toPixel, SDL_Color color);
    SDL_Texture* SoftDot();

    SDL_Renderer* _renderer;
    SpriteTextures _sprites;
    TextTextures _texts;
    VideoTextures _videos;
    TexturePtr _softDot;
    long _frame = 0;
    Subscription _requests;
    std::vector<std::pair<std::shared_ptr<Sprite>, Vector2>> _requested; // canvas units
    Subscription _textRequests;
    std::deque<PreparedText> _requestedTexts;
    std::vector<DrawItem> _items;
    ImageMesh _mesh;
    std::vector<SDL_Vertex> _vertices;
};

} // namespace eng::sdl
