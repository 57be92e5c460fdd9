// Drawing cost of a full play frame on the software renderer, 720 x 1280 offscreen: 9
// obstacles with two rings of two arcs each, 9 items, 60 path dots, the shark, 40 particles,
// and a HUD of 8 texts and a gauge. BM_EngineFrame runs the engine's frame over the scene;
// BM_BareSdlFrame draws the same primitives with SDL calls alone, everything prepared
// beforehand, as the floor to compare with.
#include "engine/app/Engine.h"
#include "engine/app/EngineConfig.h"
#include "engine/backend/sdl/FontLookup.h"
#include "engine/backend/sdl/OffscreenBackend.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/ImageGeometry.h"
#include "engine/render/SpriteLoader.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/support/TestEngineConfig.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <string>
#include <vector>

namespace {
using namespace eng;

// The band covers radii 96 to 124 of a half width of 128, so its hole is 0.75 of the picture's
// radius, just under kRingHole.
const std::string kRing = R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256">
  <circle cx="128" cy="128" r="110" fill="none" stroke="#f4f8ff" stroke-width="28"/>
  <circle cx="128" cy="128" r="110" fill="none" stroke="#9ec8ff" stroke-width="6"/></svg>)";
const std::string kStar = R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">
  <path d="M32 4 L40 24 L60 24 L44 38 L50 58 L32 46 L14 58 L20 38 L4 24 L24 24 Z"
        fill="#ffd040" stroke="#c07010" stroke-width="3"/></svg>)";
const std::string kDot = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">
  <circle cx="8" cy="8" r="6" fill="#ffffff"/></svg>)";
const std::string kShark = R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="80">
  <ellipse cx="60" cy="44" rx="52" ry="26" fill="#5a7fa8"/>
  <path d="M50 20 L62 2 L72 22 Z" fill="#5a7fa8"/>
  <circle cx="86" cy="38" r="5" fill="#10202f"/></svg>)";

// The scene's layout, in canvas units (the camera shows world units one to one).
constexpr int kObstacles = 9, kDots = 60, kParticles = 40;
// Ring sizes are diameters. At 240 the drawn band starts 90 units from the centre, where the 180
// picture ends, so the two rings don't overlap. A fill of 0.3 is an arc of 108 degrees.
constexpr float kOuter = 240, kInner = 180, kRingHole = 0.76f, kArcFill = 0.3f;
const char* const kHud[8] = {"1234", "BEST 5678", "콤보 12", "FEVER",
                             "x3",   "가족 2",    "00:12",   "일시정지"};

// Integer division and remainder give a 3 by 3 grid. For i = 5 the column is 2 and the row is 1,
// which gives (590, 630), with y counted upwards.
Vector2 ObstacleAt(int i) {
    return {130 + 230.0f * (i % 3), 260 + 370.0f * (i / 3)};
}
// The cast keeps the division from truncating to 0. t stops at 59/60, and i = 30 gives t = 0.5 and
// a point near (360, 628).
Vector2 DotAt(int i) {
    float t = i / static_cast<float>(kDots);
    return {130 + 460 * t, 200 + 900 * t + 40 * std::sin(t * 20)};
}
// Places the bare frame's particles on a circle with the centre and radius that BuildScene gives
// its particle effect, 2.4 radians apart.
Vector2 ParticleAt(int i) {
    return {360 + 140 * std::cos(i * 2.4f), 500 + 140 * std::sin(i * 2.4f)};
}
// Arcs 0 and 1 form one ring, 2 and 3 the other. The turns are 0, 180, 37 and 217 degrees, so the
// arcs of a ring lie opposite each other with gaps of 72 degrees.
float ArcTurn(int arc) {
    return 180.0f * (arc % 2) + 37.0f * (arc / 2);
}

// Call it once the Engine exists. Positions, sizes and colours here are repeated by hand in
// BM_BareSdlFrame, so a change on one side needs the same change on the other or the two timings
// stop being comparable.
void BuildScene() {
    // The middle of the 720 x 1280 picture, which puts world (0, 0) at the bottom left corner.
    SceneObject::Create("Main Camera")->AddComponent<Camera>()->transform().SetPosition({360, 640});
    auto ring = SpriteFromBytes(kRing, Sprite::Format::Svg);
    auto star = SpriteFromBytes(kStar, Sprite::Format::Svg);
    auto dot = SpriteFromBytes(kDot, Sprite::Format::Svg);
    auto shark = SpriteFromBytes(kShark, Sprite::Format::Svg);
    // Returns the Image so that the caller can set fill, tint or rotation afterwards. The sprite
    // is shared between pictures, and a null one serves for the plain bars of the gauge.
    auto picture = [](Transform* parent, Vector2 at, Vector2 size, std::shared_ptr<Sprite> s) {
        auto* o = SceneObject::Create("picture", parent);
        o->transform().SetLocalPosition(at);
        o->AddComponent<RectTransform>()->sizeDelta = size;
        auto* image = o->AddComponent<Image>();
        image->sprite = std::move(s);
        return image;
    };

    auto* field = SceneObject::Create("Field");
    for (int i = 0; i < kObstacles; ++i) {
        auto* obstacle = SceneObject::Create("obstacle", &field->transform());
        obstacle->transform().SetLocalPosition(ObstacleAt(i));
        for (int arc = 0; arc < 4; ++arc) {
            float size = arc < 2 ? kInner : kOuter;
            Image* image = picture(&obstacle->transform(), {0, 0}, {size, size}, ring);
            image->type = Image::Type::Filled;
            image->fillAmount = kArcFill;
            image->ringInnerRadius = kRingHole;
            image->color = arc < 2 ? Color{0.2f, 0.3f, 0.6f, 1} : Color{1, 1, 1, 1};
            image->transform().SetLocalRotation(ArcTurn(arc));
        }
        picture(&obstacle->transform(), {0, 0}, {60, 60}, star);
    }
    for (int i = 0; i < kDots; ++i)
        picture(&field->transform(), DotAt(i), {12, 12}, dot);
    picture(&field->transform(), {360, 640}, {120, 80}, shark);

    auto* effect = SceneObject::Create("Effect", &field->transform());
    effect->transform().SetLocalPosition({360, 500});
    auto* particles = effect->AddComponent<ParticleSystem>();
    // One burst at time 0, no speed and a huge lifetime keep the same 40 particles in place, so
    // the load doesn't drift while frames are being timed.
    particles->bursts = {{0, kParticles}};
    particles->startSpeed = {0, 0};
    particles->shapeRadius = 140;
    particles->startSize = {16, 16};
    particles->startLifetime = {1e9f, 1e9f};
    particles->startColor = particles->endColor = {1, 0.9f, 0.5f, 0.8f};

    auto* hud = SceneObject::Create("Canvas");
    hud->AddComponent<RectTransform>();
    hud->AddComponent<Canvas>();
    // The canvas sits at the screen's middle and its children are placed relative to it. Text 5 at
    // (-90, 500) lands on (270, 1140), the point the bare frame computes directly.
    hud->transform().SetLocalPosition({360, 640});
    for (int i = 0; i < 8; ++i) {
        auto* o = SceneObject::Create("text", &hud->transform());
        o->transform().SetLocalPosition({-250 + 160.0f * (i % 4), 560 - 60.0f * (i / 4)});
        o->AddComponent<RectTransform>()->sizeDelta = {160, 50};
        auto* text = o->AddComponent<Text>();
        text->text = kHud[i];
        text->fontSize = 36;
    }
    auto* back = picture(&hud->transform(), {0, -580}, {400, 30}, nullptr);
    back->color = {0, 0, 0, 0.5f};
    // Both bars start at x = 160: 360 - 200 for the back and 300 - 140 for the fill. The gauge
    // therefore reads 280 of 400, or 70 percent.
    picture(&hud->transform(), {-60, -580}, {280, 22}, nullptr)->color = {1, 0.6f, 0.1f, 1};
}

void BM_EngineFrame(benchmark::State& state) {
    Configure(testing_support::TestEngineConfig()); // the game's font
    Engine engine(OffscreenBackend::Create());
    BuildScene();
    for (int i = 0; i < 3; ++i)
        engine.Frame(); // pictures and texts made once
    for (auto _ : state)
        engine.Frame();
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMillisecond);

// --- the same frame, straight SDL

SDL_Texture* Svg(SDL_Renderer* r, const std::string& svg, int w, int h) {
    // The stream reads the string's bytes in place, so the string must stay alive until the stream
    // is closed.
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    // Rasterises at the size it will be drawn, so the timed copies need no scaling. The loader
    // leaves the stream open, hence the separate close.
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
    SDL_FreeSurface(s);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

// The texture is borrowed: copying or dropping a Mesh doesn't free it. Indices count from the
// start of this mesh's own vertices.
struct Mesh {
    SDL_Texture* texture;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

// A ring arc of `size` pixels at canvas point `at`, turned `degrees`, as the band strip.
Mesh Arc(SDL_Texture* texture, Vector2 at, float size, float degrees, SDL_Color color) {
    ImageMesh m;
    float radius = size / 2;
    // The largest step whose straight edge strays at most 0.3 pixels from the circle, from radius
    // * (1 - cos(step / 2)) = 0.3. A radius of 120 gives about 8.1 degrees, a radius of 90 about
    // 9.4.
    float step = 2 * std::acos(1 - 0.3f / radius) * math::Rad2Deg;
    // The rectangle is centred on the origin so that the later rotation turns the arc about its
    // own centre. The hole is drawn in by 1.5 pixels: at radius 120 it goes from 91.2 to 89.7,
    // just inside the picture's band, which starts at 90.
    BuildRadialFill({-radius, -radius, size, size}, kArcFill, true, kRingHole - 1.5f / radius, step,
                    m);
    Mesh out{texture, {}, m.indices};
    for (const auto& v : m.vertices) {
        // Rotate while y still points up. Flipping first would reverse the direction of the turn.
        Vector3 p = math::RotateZ(Vector3(v.position), degrees);
        out.vertices.push_back({{at.x + p.x, 1280 - (at.y + p.y)}, color, {v.uv.x, v.uv.y}});
    }
    return out;
}

// Turns a centre with y upwards into SDL's top left corner with y downwards. Centre (360, 640) and
// size 120 x 80 give x = 300, y = 600.
SDL_FRect Box(Vector2 centre, Vector2 size) {
    return {centre.x - size.x / 2, 1280 - centre.y - size.y / 2, size.x, size.y};
}

void BM_BareSdlFrame(benchmark::State& state) {
    // The renderer draws straight into this surface, so the surface has to outlive it.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    // Applies to filled rectangles, not textures; without it the half transparent gauge back would
    // come out solid.
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_Texture* inner = Svg(r, kRing, 180, 180);
    SDL_Texture* outer = Svg(r, kRing, 240, 240);
    SDL_Texture* star = Svg(r, kStar, 60, 60);
    SDL_Texture* dot = Svg(r, kDot, 12, 12);
    SDL_Texture* shark = Svg(r, kShark, 120, 80);

    std::vector<Mesh> arcs;
    for (int i = 0; i < kObstacles; ++i) {
        for (int arc = 0; arc < 4; ++arc) {
            bool in = arc < 2;
            // Four arcs are pushed per obstacle, so the draw loop finds arc 3 of obstacle 2 at
            // index 2 * 4 + 3 = 11. The byte colours are BuildScene's tints times 255, such as 0.3
            // to 77.
            arcs.push_back(Arc(in ? inner : outer, ObstacleAt(i), in ? kInner : kOuter,
                               ArcTurn(arc),
                               in ? SDL_Color{51, 77, 153, 255} : SDL_Color{255, 255, 255, 255}));
        }
    }
    // Particles: soft dots, one batch.
    SDL_Surface* soft = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Distance of the pixel's centre from the middle of the picture, scaled so that the
            // edge is at 1. Alpha then falls smoothly from nearly full in the middle to 0 at the
            // edge: a distance of 0.5 gives 127, and the corners clamp to 0.
            float d = std::hypot((x + 0.5f) / 16 - 1, (y + 0.5f) / 16 - 1);
            float f = std::fmax(0.0f, 1 - d);
            // Rows are pitch bytes apart, which may be more than 32 pixels' worth, so the row
            // offset is added in bytes before the cast to pixels.
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(soft->pixels) + y * soft->pitch)[x] =
                SDL_MapRGBA(soft->format, 255, 255, 255,
                            static_cast<Uint8>(255 * f * f * (3 - 2 * f)));
        }
    }
    Mesh particles{SDL_CreateTextureFromSurface(r, soft), {}, {}};
    SDL_FreeSurface(soft);
    SDL_SetTextureBlendMode(particles.texture, SDL_BLENDMODE_BLEND);
    for (int i = 0; i < kParticles; ++i) {
        SDL_FRect b = Box(ParticleAt(i), {16, 16});
        // Indices refer to the shared vertex list, so they start at this particle's first corner.
        // Particle 2 starts at 8 and adds the triangles 8, 9, 10 and 8, 10, 11.
        int first = static_cast<int>(particles.vertices.size());
        SDL_Color c{255, 230, 128, 204};
        particles.vertices.insert(particles.vertices.end(), {{{b.x, b.y}, c, {0, 0}},
                                                             {{b.x + b.w, b.y}, c, {1, 0}},
                                                             {{b.x + b.w, b.y + b.h}, c, {1, 1}},
                                                             {{b.x, b.y + b.h}, c, {0, 1}}});
        particles.indices.insert(particles.indices.end(),
                                 {first, first + 1, first + 2, first, first + 2, first + 3});
    }
    const EngineConfig::Fonts fonts = testing_support::TestEngineConfig().fonts; // the engine's
    TTF_Init();
    // If the font can't be opened, the loop below makes no texts and the frame is timed without
    // them.
    TTF_Font* font = TTF_OpenFont(FindFontFiles(fonts).regular.c_str(), 36);
    std::vector<std::pair<SDL_Texture*, SDL_FRect>> texts;
    for (int i = 0; font && i < 8; ++i) {
        // Wraps at 160 pixels, the width of the engine's text boxes. Shaping and rasterising
        // happen here, so the timed loop only copies finished textures.
        SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, kHud[i], {255, 255, 255, 255}, 160);
        SDL_FRect b = Box({110 + 160.0f * (i % 4), 1200 - 60.0f * (i / 4)},
                          {static_cast<float>(s->w), static_cast<float>(s->h)});
        texts.emplace_back(SDL_CreateTextureFromSurface(r, s), b);
        SDL_FreeSurface(s);
    }

    for (auto _ : state) {
        // The gauge leaves the draw colour orange at the end of a frame, so black must be set
        // again before clearing.
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        for (int i = 0; i < kObstacles; ++i) {
            for (int arc = 0; arc < 4; ++arc) {
                const Mesh& m = arcs[i * 4 + arc];
                SDL_RenderGeometry(r, m.texture, m.vertices.data(),
                                   static_cast<int>(m.vertices.size()), m.indices.data(),
                                   static_cast<int>(m.indices.size()));
            }
            SDL_FRect b = Box(ObstacleAt(i), {60, 60});
            SDL_RenderCopyF(r, star, nullptr, &b);
        }
        for (int i = 0; i < kDots; ++i) {
            SDL_FRect b = Box(DotAt(i), {12, 12});
            SDL_RenderCopyF(r, dot, nullptr, &b);
        }
        SDL_FRect sharkBox = Box({360, 640}, {120, 80});
        SDL_RenderCopyF(r, shark, nullptr, &sharkBox);
        // All 40 particles go out in a single call, over the field and under the HUD, since later
        // draws cover earlier ones.
        SDL_RenderGeometry(r, particles.texture, particles.vertices.data(),
                           static_cast<int>(particles.vertices.size()), particles.indices.data(),
                           static_cast<int>(particles.indices.size()));
        for (const auto& [texture, box] : texts)
            SDL_RenderCopyF(r, texture, nullptr, &box);
        SDL_FRect back = Box({360, 60}, {400, 30}), fill = Box({300, 60}, {280, 22});
        SDL_SetRenderDrawColor(r, 0, 0, 0, 128);
        SDL_RenderFillRectF(r, &back);
        SDL_SetRenderDrawColor(r, 255, 153, 26, 255);
        SDL_RenderFillRectF(r, &fill);
        // SDL may queue draw calls until the frame is presented, so this belongs inside the timed
        // loop for the drawing to be counted.
        SDL_RenderPresent(r);
    }
    for (auto& [texture, box] : texts)
        SDL_DestroyTexture(texture);
    if (font) TTF_CloseFont(font);
    TTF_Quit();
    // Also frees the textures still attached to it: the pictures and the particle dot. The text
    // textures were destroyed above, while the renderer was still alive.
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_BareSdlFrame)->Unit(benchmark::kMillisecond);
} // namespace
