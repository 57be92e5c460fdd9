/*
 * Draws one frame of a world: it clears the output, makes the pictures and texts queued since the
 * last frame, collects the draw list, and turns each item into triangles in output pixels.
 * Requests arrive through two subscriptions that only fill queues, which Draw or PrepareNow
 * empties later. Textures come from caches that are given the frame number and swept from time to
 * time. The item methods share _mesh and _vertices as scratch space, so each must clear and fill
 * them before it submits.
 */
#include "engine/backend/sdl/SdlRenderer.h"

#include "engine/fx/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/PreparePicture.h"
#include "engine/render/PrepareText.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <SDL_ttf.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace eng::sdl {
namespace {
constexpr long kSweepEvery = 120;
// The largest gap, in pixels, between a ring's edge and the straight steps that draw it.
constexpr float kArcError = 0.3f;
constexpr float kEdgeMargin = 1.5f; // pixels

// Clamped first, so that colours outside 0 to 1 do not wrap round in the byte; 0.5 becomes 128.
Uint8 Channel(float v) {
    return static_cast<Uint8>(std::lround(math::Clamp01(v) * 255));
}
SDL_Color ToSdl(Color c) {
    return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

// Arc steps fine enough for a ring `radius` pixels across.
float StepDegrees(float radius) {
    // A straight step over an angle t strays from the circle by radius * (1 - cos(t / 2)), and
    // solving that for t at kArcError gives the formula. A radius of 100 gives about 8.9 degrees.
    // Very small radii would put the argument of acos below -1, hence the early return.
    if (radius <= kArcError) return 20;
    return std::clamp(2 * std::acos(1 - kArcError / radius) * math::Rad2Deg, 2.0f, 20.0f);
}

// Aligns the lines of a text against each other inside its texture; DrawText places the whole
// block in its rectangle.
int WrapAlign(Text::Alignment a) {
    switch (a) {
    case Text::Alignment::UpperLeft:
    case Text::Alignment::MiddleLeft:
    case Text::Alignment::LowerLeft:
        return TTF_WRAPPED_ALIGN_LEFT;
    case Text::Alignment::UpperRight:
    case Text::Alignment::MiddleRight:
    case Text::Alignment::LowerRight:
        return TTF_WRAPPED_ALIGN_RIGHT;
    default:
        return TTF_WRAPPED_ALIGN_CENTER;
    }
}

// Smooth scaling, except for a picture drawn upright at its own size, where it would only
// cost time (the software renderer filters even then).
void ChooseFiltering(SDL_Texture* texture, const Affine2& toPixel, float across, float down) {
    int w = 0, h = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    // No rotation or shear, and within half a pixel of the texture's size on both sides. The mode
    // belongs to the texture, which may be drawn at several sizes, so it is chosen again before
    // each use.
    bool exact = toPixel.b == 0 && toPixel.c == 0 && std::abs(across - w) < 0.5f &&
                 std::abs(down - h) < 0.5f;
    SDL_SetTextureScaleMode(texture, exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
}

// Particles grow and shrink from one frame to the next: their picture is made at half-octave
// steps (drawn at most 1/sqrt(2) below its raster), so an effect passes through a couple of
// rasters, which stay, instead of making one in each frame it grows.
float ParticleRaster(float pixels) {
    // 20 pixels is 4.32 octaves, rounded up to 4.5, which gives a raster of about 22.6. Sizes up
    // to 1 pass unchanged, which keeps zero away from the logarithm.
    return pixels > 1 ? std::exp2(std::ceil(2 * std::log2(pixels)) / 2) : pixels;
}

// How much of the spare room goes before a block: 0, a half or all of it.
float Share(int index) {
    return static_cast<float>(index) * 0.5f;
}
} // namespace

bool PreferSoftwareRenderer() {
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (asked && *asked) return false;
    std::error_code error;
    // When the directory is absent or cannot be read, the error ends the loop and the answer is
    // the software renderer.
    for (std::filesystem::directory_iterator it("/dev/dri", error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().filename().string().starts_with("renderD")) return false;
    }
    // SDL reads this hint when it sets up a window's surface, so the function has to run before
    // that.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return true;
}

SdlRenderer::SdlRenderer(SDL_Renderer* renderer)
    : _renderer(renderer), _sprites(renderer), _texts(renderer), _videos(renderer) {
    // Geometry drawn without a texture blends by the renderer's own mode, so images without a
    // sprite need this to be translucent.
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    _requests =
        PictureRequests().Subscribe([this](const std::shared_ptr<Sprite>& sprite, Vector2 size) {
            _requested.emplace_back(sprite, size);
        });
    _textRequests = TextRequests().Subscribe(
        [this](const PreparedText& look) { _requestedTexts.push_back(look); });
}

SdlRenderer::~SdlRenderer() {
    // The callbacks write to queues that are declared after the subscriptions and so destroyed
    // before them; disposing here stops the callbacks while the queues still exist.
    _requests.Dispose();
    _textRequests.Dispose();
}

void SdlRenderer::PrepareNow(const std::shared_ptr<Sprite>& sprite, Vector2 canvasSize) {
    _requested.emplace_back(sprite, canvasSize);
    // Empties the whole queue, not just this sprite, and takes one waiting text with it as a frame
    // would.
    MakeRequestedPictures(CurrentLetterbox().canvasToPixel());
}

Letterbox SdlRenderer::CurrentLetterbox() const {
    int w = 0, h = 0;
    // Asked afresh each time, so a resized window is followed without any notice of the change.
    SDL_GetRendererOutputSize(_renderer, &w, &h);
    return Letterbox::Fit(w, h);
}

void SdlRenderer::Draw(World& world) {
    ++_frame;
    Letterbox letterbox = CurrentLetterbox();
    Clear(letterbox);

    Affine2 canvasToPixel = letterbox.canvasToPixel();
    // Queued requests go first, so that what they yield can already serve this frame's items.
    // AskForNewPictures has to wait for CollectDrawItems, since it reads _items.
    MakeRequestedPictures(canvasToPixel);
    CollectDrawItems(world, _items);
    AskForNewPictures(canvasToPixel);
    for (const DrawItem& item : _items) {
        // The right-hand transform applies first: from the item's own space to the canvas, then to
        // pixels.
        Affine2 toPixel = canvasToPixel * item.toCanvas;
        switch (item.kind) {
        case DrawItem::Kind::Image:
            DrawImage(item, toPixel);
            break;
        case DrawItem::Kind::Text:
            DrawText(item, toPixel);
            break;
        case DrawItem::Kind::Particles:
            DrawParticles(item, toPixel);
            break;
        case DrawItem::Kind::Video:
            DrawVideo(item, toPixel);
            break;
        }
    }
    if (_frame % kSweepEvery == 0) {
        _sprites.Sweep(_frame);
        _texts.Sweep(_frame);
        _videos.Sweep(_frame);
    }
}

// The canvas in the camera's colour, the bars beside it black: one pass over the pixels.
void SdlRenderer::Clear(const Letterbox& letterbox) {
    const Camera* camera = Camera::main();
    // The camera's alpha is dropped below: the canvas is cleared opaque.
    SDL_Color bg = ToSdl(camera ? camera->backgroundColor : Color::black());
    SDL_SetRenderDrawColor(_renderer, bg.r, bg.g, bg.b, 255);
    SDL_RenderClear(_renderer);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_renderer, &w, &h);
    Rect c = letterbox.pixelRect();
    float right = c.x + c.width, bottom = c.y + c.height;
    // Left, right, top and bottom. With a canvas 720 wide at x = 280 in an output 1280 wide, the
    // side bars are 280 each; bars without area are skipped below.
    SDL_FRect bars[] = {{0, 0, c.x, static_cast<float>(h)},
                        {right, 0, w - right, static_cast<float>(h)},
                        {0, 0, static_cast<float>(w), c.y},
                        {0, bottom, static_cast<float>(w), h - bottom}};
    // The bars are opaque and need no blending, but the mode must be put back afterwards for the
    // untextured images drawn later.
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
    for (const SDL_FRect& bar : bars) {
        if (bar.w > 0 && bar.h > 0) SDL_RenderFillRectF(_renderer, &bar);
    }
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
}

void SdlRenderer::MakeRequestedPictures(const Affine2& canvasToPixel) {
    // Canvas units become pixels here, and the longer side decides the raster: 100 x 50 at a scale
    // of 1.5 asks for 150.
    for (const auto& [sprite, size] : _requested)
        _sprites.Prepare(sprite,
                         std::max(size.x * canvasToPixel.scaleX(), size.y * canvasToPixel.scaleY()),
                         _frame);
    _requested.clear();
    _sprites.TakePrepared(_frame);
    // One text a frame, as drawn at the canvas's scale.
    if (_requestedTexts.empty()) return;
    // Taken off the queue before anything can return, so a text too small to draw is dropped and
    // does not block those behind it.
    const PreparedText look = std::move(_requestedTexts.front());
    _requestedTexts.pop_front();
    const float perUnit = std::sqrt(std::abs(canvasToPixel.a * canvasToPixel.d));
    const int pixelSize = static_cast<int>(std::lround(look->fontSize * perUnit));
    if (pixelSize < 1) return;
    // The wrap width has to be in pixels of the rounded font size. Size 24 at a scale of 1.5 is 36
    // pixels, so a pixel is 2/3 of a unit and a wrap width of 200 becomes 300.
    const float unitsPerPixel = look->fontSize / static_cast<float>(pixelSize);
    _texts.Prepare(look, pixelSize, static_cast<int>(std::lround(look->wrapWidth / unitsPerPixel)),
                   WrapAlign(look->alignment));
}

// A screen's first frame may show many pictures not made yet: asked for together, they are
// rasterised side by side while the frame waits for the first of them.
void SdlRenderer::AskForNewPictures(const Affine2& canvasToPixel) {
    // Skips what DrawImage would skip and works out the size the same way, so that the raster
    // prepared here is the one DrawImage then asks for.
    for (const DrawItem& item : _items) {
        if (item.kind != DrawItem::Kind::Image) continue;
        const auto& image = static_cast<const Image&>(*item.component);
        if (!image.sprite || ToSdl(image.color).a == 0) continue;
        const Affine2 toPixel = canvasToPixel * item.toCanvas;
        const float across = item.rect.width * toPixel.scaleX();
        const float down = item.rect.height * toPixel.scaleY();
        if (across != 0 && down != 0)
            _sprites.Prepare(image.sprite, std::max(across, down), _frame);
    }
}

void SdlRenderer::DrawImage(const DrawItem& item, const Affine2& toPixel) {
    const auto& image = static_cast<const Image&>(*item.component);
    SDL_Color color = ToSdl(image.color);
    if (color.a == 0 || item.rect.width == 0 || item.rect.height == 0) return;
    float across = item.rect.width * toPixel.scaleX(), down = item.rect.height * toPixel.scaleY();
    SDL_Texture* texture = nullptr;
    if (image.sprite) {
        texture = _sprites.Get(image.sprite, std::max(across, down), _frame, color);
        // A sprite whose texture is not to be had draws nothing; going on with a null texture
        // would paint a plain rectangle, which is meant for images without a sprite.
        if (!texture) return;
        ChooseFiltering(texture, toPixel, across, down);
    }
    _mesh.Clear();
    if (image.type == Image::Type::Filled) {
        // The inner radius is a share of the outer one, so the margin in pixels is divided by the
        // radius: 0.8 at a radius of 100 becomes 0.785. An inner radius of 0 stays 0, a full disc
        // without a hole.
        float radius = std::max(across, down) / 2;
        // The band reaches a little into the hole, so the ring's soft inner edge shows whole.
        float inner = image.ringInnerRadius > 0
                          ? std::max(0.0f, image.ringInnerRadius - kEdgeMargin / radius)
                          : 0;
        BuildRadialFill(item.rect, image.fillAmount, image.fillClockwise, inner,
                        StepDegrees(radius), _mesh);
    } else {
        BuildQuad(item.rect, _mesh);
    }
    Submit(texture, toPixel, color);
}

void SdlRenderer::DrawText(const DrawItem& item, const Affine2& toPixel) {
    const auto& text = static_cast<const Text&>(*item.component);
    SDL_Color color = ToSdl(text.color);
    if (color.a == 0 || text.text.empty() || text.fontSize <= 0) return;
    // Pixels per local unit; the glyphs are made at the size they show.
    float perUnit = std::sqrt(std::abs(toPixel.a * toPixel.d - toPixel.b * toPixel.c));
    // From here on the fitted size stands in for the text's own, both for the glyphs and for the
    // conversion back to units.
    const float fontSize = text.shrinkToFit
                               ? _texts.FittedFontSize(text, {item.rect.width, item.rect.height})
                               : text.fontSize;
    int shown = static_cast<int>(std::lround(fontSize * perUnit));
    if (shown < 1) return;
    // The raster may differ from the size shown. Dividing the font size by it absorbs the
    // difference: size 30 rastered at 60 makes a pixel half a unit, and a block 200 pixels wide
    // still covers 100 units.
    int pixelSize = _texts.RasterSize(text, shown);
    float unitsPerPixel = fontSize / static_cast<float>(pixelSize);
    // 0 means no wrapping by width, so a rectangle without width does not squeeze the text.
    int wrap = text.wrap && item.rect.width > 0
                   ? static_cast<int>(std::lround(item.rect.width / unitsPerPixel))
                   : 0;
    auto laid = _texts.Get(text, pixelSize, wrap, WrapAlign(text.alignment), _frame);
    if (!laid.texture) return;

    // Relies on the alignments being numbered left, centre, right within a row, and row by row
    // from the top. Index 5 is column 2 of row 1: all the spare width goes before the block and
    // half the spare height. A block larger than its rectangle has negative spare room and
    // overflows by the same shares.
    int index = static_cast<int>(text.alignment);
    float w = static_cast<float>(laid.width) * unitsPerPixel;
    float h = static_cast<float>(laid.height) * unitsPerPixel;
    const Rect& r = item.rect;
    float x = r.x + (r.width - w) * Share(index % 3);
    float y = r.y + (r.height - h) * (1 - Share(index / 3)); // rows run from the top
    ChooseFiltering(laid.texture, toPixel, w * toPixel.scaleX(), h * toPixel.scaleY());
    if (text.outlineWidth > 0) {
        // The glyphs again behind themselves, shifted round a circle: a rim without a second
        // laid-out texture.
        Color rim = text.outlineColor;
        // The rim fades together with the text: at a text alpha of 0.5 an opaque outline is drawn
        // at 0.5.
        rim.a *= text.color.a;
        constexpr int kCopies = 8;
        for (int i = 0; i < kCopies; ++i) {
            // One copy every 45 degrees; copy 1 is shifted by about 0.71 of the outline width
            // along both axes.
            const float angle = 6.2831853f * static_cast<float>(i) / kCopies;
            _mesh.Clear();
            BuildQuad({x + text.outlineWidth * std::cos(angle),
                       y + text.outlineWidth * std::sin(angle), w, h},
                      _mesh);
            Submit(laid.texture, toPixel, ToSdl(rim));
        }
    }
    _mesh.Clear();
    BuildQuad({x, y, w, h}, _mesh);
    Submit(laid.texture, toPixel, color);
}

void SdlRenderer::DrawParticles(const DrawItem& item, const Affine2& toPixel) {
    const auto& system = static_cast<const ParticleSystem&>(*item.component);
    // One raster, chosen for the largest particle, serves them all, so the whole system can go out
    // in a single draw call.
    float largest = 0;
    for (const Particle& p : system.particles())
        largest = std::max(largest, p.size);
    float perUnit = std::max(toPixel.scaleX(), toPixel.scaleY());
    // For 18 pixels the raster is about 22.6. The factor 1.2 used below is less than one step of
    // about 1.41, so it lands on the next raster up, 32, and does not skip one.
    const float raster = ParticleRaster(largest * perUnit);
    SDL_Texture* texture =
        system.texture ? _sprites.Get(system.texture, raster, _frame) : SoftDot();
    if (!texture) return;
    // The next step up is made ahead, for an effect that grows into it.
    if (system.texture) _sprites.Prepare(system.texture, ParticleRaster(raster * 1.2f), _frame);
    // Vertices are written here already in pixels and in their own colours, so only the index list
    // of _mesh is used and Submit is bypassed.
    _vertices.clear();
    _mesh.indices.clear();
    static constexpr Vector2 kCorners[] = {
        {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
    for (const Particle& p : system.particles()) {
        SDL_Color color = ToSdl(p.color);
        if (color.a == 0 || p.size <= 0) continue;
        int first = static_cast<int>(_vertices.size());
        for (Vector2 corner : kCorners) {
            // Turned about the particle's centre before its position is added; the other way round
            // it would swing about the origin.
            Vector3 offset = math::RotateZ(Vector3(corner * p.size), p.rotation);
            Vector2 at = toPixel(p.position.xy() + offset.xy());
            // The corner's y points up and the texture's v down, hence the flip: the corner (-0.5,
            // 0.5) reads the picture at (0, 0).
            _vertices.push_back({{at.x, at.y}, color, {corner.x + 0.5f, 0.5f - corner.y}});
        }
        // Two triangles share the diagonal from the first corner to the third. Counting from
        // `first` keeps the indices right when earlier particles were skipped.
        _mesh.indices.insert(_mesh.indices.end(),
                             {first, first + 1, first + 2, first, first + 2, first + 3});
    }
    if (_mesh.indices.empty()) return;
    SDL_RenderGeometry(_renderer, texture, _vertices.data(), static_cast<int>(_vertices.size()),
                       _mesh.indices.data(), static_cast<int>(_mesh.indices.size()));
}

void SdlRenderer::DrawVideo(const DrawItem& item, const Affine2& toPixel) {
    const auto& player = static_cast<const VideoPlayer&>(*item.component);
    SDL_Texture* texture = _videos.Get(player, _frame);
    if (!texture) return;
    _mesh.Clear();
    BuildQuad(item.rect, _mesh);
    // White leaves the video's own colours unchanged.
    Submit(texture, toPixel, {255, 255, 255, 255});
}

// A white disc fading out to its rim, for particles without a picture.
SDL_Texture* SdlRenderer::SoftDot() {
    // Made on first use and then kept. A failed attempt leaves it null, so the next call tries
    // again.
    if (_softDot) return _softDot.get();
    constexpr int kSide = 32;
    SDL_Surface* dot = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_RGBA32);
    if (!dot) return nullptr;
    for (int y = 0; y < kSide; ++y) {
        // The pitch counts bytes and may exceed the row's pixels, so the row is found in bytes
        // before the cast.
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dot->pixels) + y * dot->pitch);
        for (int x = 0; x < kSide; ++x) {
            // Pixel centres are mapped to -1 to 1, so column 0 lies at -0.96875 and the disc is
            // symmetric about the middle.
            float dx = (x + 0.5f) / kSide * 2 - 1, dy = (y + 0.5f) / kSide * 2 - 1;
            float fade = math::Clamp01(1 - std::sqrt(dx * dx + dy * dy));
            // The curve is flat at both ends, so neither the centre nor the rim shows an edge: a
            // fade of 0.5 stays 0.5, while 0.25 drops to about 0.16.
            row[x] = SDL_MapRGBA(dot->format, 255, 255, 255, Channel(fade * fade * (3 - 2 * fade)));
        }
    }
    _softDot.reset(SDL_CreateTextureFromSurface(_renderer, dot));
    // The texture has its own copy of the pixels, so the surface can go whether or not the texture
    // was made.
    SDL_FreeSurface(dot);
    if (_softDot) SDL_SetTextureBlendMode(_softDot.get(), SDL_BLENDMODE_BLEND);
    return _softDot.get();
}

// Positions are transformed here, since SDL_RenderGeometry takes output pixels. A null texture
// gives the plain colour; otherwise the colour multiplies the picture. The mesh is left as it was,
// while _vertices is overwritten.
void SdlRenderer::Submit(SDL_Texture* texture, const Affine2& toPixel, SDL_Color color) {
    if (_mesh.indices.empty()) return;
    _vertices.clear();
    for (const ImageVertex& v : _mesh.vertices) {
        Vector2 p = toPixel(v.position);
        _vertices.push_back({{p.x, p.y}, color, {v.uv.x, v.uv.y}});
    }
    SDL_RenderGeometry(_renderer, texture, _vertices.data(), static_cast<int>(_vertices.size()),
                       _mesh.indices.data(), static_cast<int>(_mesh.indices.size()));
}

} // namespace eng::sdl
