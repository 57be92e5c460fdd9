#pragma once

#include "engine/backend/sdl/SdlTextures.h"
#include "engine/render/DrawList.h"
#include "engine/render/ImageGeometry.h"
#include "engine/render/Letterbox.h"

#include <SDL.h>
#include <vector>

namespace eng {
class World;
}

namespace eng::sdl {

// Draws a world into an SDL renderer (a window's or a software surface's, the same code):
// the frame is cleared black, the canvas area gets the main camera's background colour, and
// the draw list goes on top, letterboxed to the renderer's output size.
class SdlRenderer {
public:
    explicit SdlRenderer(SDL_Renderer* renderer); // not owned
    // Lays the UI out (UiLayout), then draws.
    void Draw(World& world);
    // Where the canvas sits in the output now; pointer input maps through the same one.
    Letterbox CurrentLetterbox() const;

private:
    void Clear(const Letterbox& letterbox);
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
    std::vector<DrawItem> _items;
    ImageMesh _mesh;
    std::vector<SDL_Vertex> _vertices;
};

} // namespace eng::sdl
