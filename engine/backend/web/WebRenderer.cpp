/*
 * Turns a world's draw list into calls on the page's canvas. Draw starts the frame, collects the
 * items and sends each to the method for its kind, which passes plain float arrays through the
 * EM_JS functions. Pictures cross as encoded bytes and are named by integer handles afterwards;
 * _pictures ties each handle to its sprite. _points is a scratch buffer shared by the image and
 * particle methods, so it is cleared before each use.
 */
#include "engine/backend/web/WebRenderer.h"

#include "engine/fx/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/PreparePicture.h"
#include "engine/render/TextMetrics.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <emscripten.h>

// The page's side: web/host/canvas.js. Colours are 0..1, transforms map local units to
// device pixels (y down), as Affine2 reads: x' = a x + c y + e, y' = b x + d y + f.
// clang-format off
EM_JS(void, rd_canvas_size, (int* size), {
    const s = ReefdashHost.canvas.size();
    HEAP32[size >> 2] = s[0];
    HEAP32[(size >> 2) + 1] = s[1];
});
EM_JS(void, rd_begin_frame, (float r, float g, float b, float x, float y, float w, float h), {
    ReefdashHost.canvas.beginFrame(r, g, b, x, y, w, h);
});
// slice copies the bytes, so the page can decode them after this call even if the sprite's memory
// is gone by then.
EM_JS(void, rd_picture_create, (int handle, const char* bytes, int length, int svg), {
    ReefdashHost.canvas.createPicture(handle, HEAPU8.slice(bytes, bytes + length), svg !== 0);
});
EM_JS(void, rd_picture_free, (int handle), { ReefdashHost.canvas.freePicture(handle); });
// Shifting a byte address right by 2 gives its index in HEAPF32. The subarrays are views of the
// program's memory, not copies, so they hold these values only until the caller's buffers are
// reused. With no clip points the clip is null.
EM_JS(void, rd_draw_image, (int handle, const float* m, const float* rect, const float* color,
                            const float* clip, int clipPoints, float pixelSize), {
    ReefdashHost.canvas.drawImage(handle, HEAPF32.subarray(m >> 2, (m >> 2) + 6),
                                  HEAPF32.subarray(rect >> 2, (rect >> 2) + 4),
                                  HEAPF32.subarray(color >> 2, (color >> 2) + 4),
                                  clipPoints ? HEAPF32.subarray(clip >> 2, (clip >> 2) + 2 * clipPoints)
                                             : null, pixelSize);
});
EM_JS(void, rd_draw_text, (const char* text, const float* m, const float* rect, const float* color,
                           float fontSize, int bold, int alignment, int wrap, float outline,
                           const float* outlineColor), {
    ReefdashHost.canvas.drawText(UTF8ToString(text), HEAPF32.subarray(m >> 2, (m >> 2) + 6),
                                 HEAPF32.subarray(rect >> 2, (rect >> 2) + 4),
                                 HEAPF32.subarray(color >> 2, (color >> 2) + 4), fontSize,
                                 bold !== 0, alignment, wrap !== 0, outline,
                                 HEAPF32.subarray(outlineColor >> 2, (outlineColor >> 2) + 4));
});
// Each particle is 8 floats, in the order DrawParticles pushes them.
EM_JS(void, rd_draw_particles, (int handle, const float* m, const float* particles, int count,
                                float pixelSize), {
    ReefdashHost.canvas.drawParticles(handle, HEAPF32.subarray(m >> 2, (m >> 2) + 6),
                                      HEAPF32.subarray(particles >> 2, (particles >> 2) + 8 * count),
                                      pixelSize);
});
// clang-format on

namespace eng::web {
namespace {
// In frames: about 2 seconds at 60 frames a second.
constexpr long kSweepEvery = 120;

struct Matrix {
    float m[6];
    explicit Matrix(const Affine2& t) : m{t.a, t.b, t.c, t.d, t.tx, t.ty} {}
};
struct Rgba {
    float v[4];
    explicit Rgba(Color c) : v{c.r, c.g, c.b, c.a} {}
};
struct Box {
    float v[4];
    explicit Box(const Rect& r) : v{r.x, r.y, r.width, r.height} {}
};
} // namespace

WebRenderer::WebRenderer() {
    // The browser decodes a picture apart from the frame, so making it early is all it takes.
    _requests = PictureRequests().Subscribe(
        [this](const std::shared_ptr<Sprite>& sprite, Vector2) { PictureOf(sprite); });
}

WebRenderer::~WebRenderer() {
    // Ended first, so that no request can call back into PictureOf while the pictures are being
    // freed.
    _requests.Dispose();
    for (const auto& [sprite, picture] : _pictures)
        rd_picture_free(picture.handle);
}

Letterbox WebRenderer::CurrentLetterbox() const {
    int size[2] = {1, 1};
    rd_canvas_size(size);
    return Letterbox::Fit(size[0], size[1]);
}

void WebRenderer::Draw(World& world) {
    ++_frame;
    const Letterbox letterbox = CurrentLetterbox();
    const Camera* camera = Camera::main();
    const Color bg = camera ? camera->backgroundColor : Color::black();
    const Rect area = letterbox.pixelRect();
    rd_begin_frame(bg.r, bg.g, bg.b, area.x, area.y, area.width, area.height);

    const Affine2 canvasToPixel = letterbox.canvasToPixel();
    CollectDrawItems(world, _items);
    for (const DrawItem& item : _items) {
        // Read right to left: the item's units to canvas units, then to device pixels.
        const Affine2 toPixel = canvasToPixel * item.toCanvas;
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
        case DrawItem::Kind::Video: // the page plays the clip itself (WebVideo)
            break;
        }
    }
    if (_frame % kSweepEvery == 0) Sweep();
}

// Looks the sprite up by address and sends its bytes on first sight; later calls return the same
// handle. A sprite without source bytes gets 0, a value no picture has, since _nextHandle starts
// at 1.
int WebRenderer::PictureOf(const std::shared_ptr<Sprite>& sprite) {
    if (!sprite || !sprite->source) return 0;
    auto [it, added] = _pictures.try_emplace(sprite.get());
    Picture& picture = it->second;
    // The same address may come back for a new sprite once the old one is gone.
    if (!added && picture.owner.expired()) {
        rd_picture_free(picture.handle);
        added = true;
    }
    // By now this means that a picture must be made, either for a new entry or for one taken over
    // from a dead sprite. Both cases use a fresh number.
    if (added) {
        picture.owner = sprite;
        picture.handle = _nextHandle++;
        const std::string& bytes = *sprite->source;
        rd_picture_create(picture.handle, bytes.data(), static_cast<int>(bytes.size()),
                          sprite->format == Sprite::Format::Svg);
    }
    return picture.handle;
}

// Frees the pictures whose sprite is gone; the weak owner does not keep a sprite alive. erase
// returns the next iterator, so the loop steps forward itself only when it keeps an entry.
void WebRenderer::Sweep() {
    for (auto it = _pictures.begin(); it != _pictures.end();) {
        if (it->second.owner.expired()) {
            rd_picture_free(it->second.handle);
            it = _pictures.erase(it);
        } else {
            ++it;
        }
    }
}

// Indices are expanded into separate corners: one triangle gives 6 floats, and a corner shared by
// two triangles is written twice.
void WebRenderer::MeshToPixels(const Affine2& toPixel) {
    _points.clear();
    for (int index : _mesh.indices) {
        const Vector2 p = toPixel(_mesh.vertices[static_cast<std::size_t>(index)].position);
        _points.push_back(p.x);
        _points.push_back(p.y);
    }
}

void WebRenderer::DrawImage(const DrawItem& item, const Affine2& toPixel) {
    const auto& image = static_cast<const Image&>(*item.component);
    if (image.color.a <= 0 || item.rect.width == 0 || item.rect.height == 0) return;
    const int handle = image.sprite ? PictureOf(image.sprite) : 0;
    // An image with no sprite is still drawn, with handle 0; one whose sprite has no bytes is
    // skipped.
    if (image.sprite && !handle) return;
    const float across = item.rect.width * toPixel.scaleX();
    const float down = item.rect.height * toPixel.scaleY();
    // Left empty for the other image types, which makes rd_draw_image pass no clip.
    _points.clear();
    if (image.type == Image::Type::Filled) {
        // The fill's shape is the desktop's, as the page's clip: the same steps of the arc.
        _mesh.Clear();
        const float radius = std::max(across, down) / 2;
        // Before clamping, this is the widest step whose chord strays at most 0.3 pixels from the
        // true arc: a radius of 100 gives 2 * acos(0.997), about 8.9 degrees, while 10 gives about
        // 28, clamped to 20. The radius test also keeps acos within its domain for tiny images.
        const float step =
            radius > 0.3f
                ? std::clamp(2 * std::acos(1 - 0.3f / radius) * math::Rad2Deg, 2.0f, 20.0f)
                : 20.0f;
        BuildRadialFill(item.rect, image.fillAmount, image.fillClockwise, image.ringInnerRadius,
                        step, _mesh);
        // Must return here: empty _points would mean no clip, and the whole picture would be drawn
        // instead of none of it.
        if (_mesh.indices.empty()) return;
        MeshToPixels(toPixel);
    }
    const Matrix m(toPixel);
    const Box rect(item.rect);
    const Rgba color(image.color);
    rd_draw_image(handle, m.m, rect.v, color.v, _points.data(),
                  static_cast<int>(_points.size() / 2), std::max(across, down));
}

void WebRenderer::DrawText(const DrawItem& item, const Affine2& toPixel) {
    const auto& text = static_cast<const Text&>(*item.component);
    if (text.color.a <= 0 || text.text.empty() || text.fontSize <= 0) return;
    const float fontSize =
        text.shrinkToFit
            ? TextMetrics::FittedFontSize(text.text, text.fontSize, text.bold,
                                          {item.rect.width, item.rect.height}, text.wrap)
            : text.fontSize;
    const Matrix m(toPixel);
    const Box rect(item.rect);
    const Rgba color(text.color);
    Color rim = text.outlineColor;
    // The rim fades with the text: an outline alpha of 0.8 on text at 0.5 is sent as 0.4.
    rim.a *= text.color.a;
    const Rgba outline(rim);
    // A box of no width has nothing to wrap against, so wrapping is turned off there.
    rd_draw_text(text.text.c_str(), m.m, rect.v, color.v, fontSize, text.bold,
                 static_cast<int>(text.alignment), text.wrap && item.rect.width > 0,
                 text.outlineWidth, outline.v);
}

void WebRenderer::DrawParticles(const DrawItem& item, const Affine2& toPixel) {
    const auto& system = static_cast<const ParticleSystem&>(*item.component);
    const int handle = system.texture ? PictureOf(system.texture) : 0;
    if (system.texture && !handle) return;
    _points.clear();
    float largest = 0;
    for (const Particle& p : system.particles()) {
        if (p.color.a <= 0 || p.size <= 0) continue;
        largest = std::max(largest, p.size);
        _points.insert(_points.end(), {p.position.x, p.position.y, p.size, p.rotation, p.color.r,
                                       p.color.g, p.color.b, p.color.a});
    }
    if (_points.empty()) return;
    const Matrix m(toPixel);
    // One size serves the whole batch, that of the largest particle in pixels: a size of 20 at a
    // scale of 2 sends 40.
    rd_draw_particles(handle, m.m, _points.data(), static_cast<int>(_points.size() / 8),
                      largest * std::max(toPixel.scaleX(), toPixel.scaleY()));
}

} // namespace eng::web
