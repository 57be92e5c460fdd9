#include "engine/backend/web/WebPlatform.h"

#include "engine/app/Engine.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/web/WebAudioDevice.h"
#include "engine/backend/web/WebBackend.h"
#include "engine/device/Device.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/SpriteLoader.h"
#include "engine/render/TextMetrics.h"

#include <emscripten.h>
#include <string>

// clang-format off
EM_JS(void, rd_measure_text, (const char* text, float fontSize, int bold, float wrap, float* out), {
    const size = ReefdashHost.canvas.measureText(UTF8ToString(text), fontSize, bold !== 0, wrap);
    HEAPF32[out >> 2] = size[0];
    HEAPF32[(out >> 2) + 1] = size[1];
});
EM_JS(void, rd_show_error, (const char* message), {
    ReefdashHost.showError(UTF8ToString(message));
});
// From now on the page calls reefdash_page_hidden when it is hidden or closed.
EM_JS(void, rd_watch_hidden, (), { ReefdashHost.onHidden(() => _reefdash_page_hidden()); });
EM_JS(void, rd_first_frame_drawn, (), { ReefdashHost.firstFrameDrawn(); });
EM_JS(double, rd_clock_ms, (), { return performance.now(); });
// A new tab for the link. Opened without a handle back to the game (noopener), so a blocked
// pop-up cannot be told from an opened one: both count as started.
EM_JS(void, rd_open_url, (const char* url), {
    window.open(UTF8ToString(url), '_blank', 'noopener');
});
EM_JS(void, rd_vibrate, (), {
    if (navigator.vibrate) navigator.vibrate(400); // as long as the desktop's buzz
});
EM_JS(void, rd_frame_took, (double ms), { ReefdashHost.frameTook(ms); });
// clang-format on

namespace eng {
namespace {
struct Loop {
    std::unique_ptr<Engine> engine;
    long maxFrames = -1;
    long ran = 0;
};

void SavePreferences() {
    PlayerPrefs::Save();
}
} // namespace
} // namespace eng

extern "C" EMSCRIPTEN_KEEPALIVE void reefdash_page_hidden() {
    eng::SavePreferences();
}

namespace eng {
namespace {

void RunFrame(void* arg) {
    auto& loop = *static_cast<Loop*>(arg);
    if ((loop.maxFrames >= 0 && loop.ran >= loop.maxFrames) || Device::QuitRequested()) {
        emscripten_cancel_main_loop();
        SavePreferences();
        return;
    }
    const double start = rd_clock_ms();
    loop.engine->Frame();
    rd_frame_took(rd_clock_ms() - start);
    if (++loop.ran == 1) rd_first_frame_drawn();
}
} // namespace

Platform OpenPlatform() {
    RegisterSpriteLoader();
    TextMetrics::SetMeasurer([](std::string_view text, float fontSize, bool bold, float wrap) {
        float size[2] = {0, 0};
        rd_measure_text(std::string(text).c_str(), fontSize, bold, wrap, size);
        return Vector2{size[0], size[1]};
    });
    UseWebAudio();
    Device::SetUrlOpener([](std::string_view url) {
        rd_open_url(std::string(url).c_str());
        return true;
    });
    Device::SetVibrator(rd_vibrate);
    Platform p;
    p.backend = std::make_unique<web::WebBackend>();
    return p;
}

void ClosePlatform() {
    Audio::SetDevice(nullptr);
    Device::SetUrlOpener(nullptr);
    Device::SetVibrator(nullptr);
    TextMetrics::SetMeasurer(nullptr);
}

void ShowErrorBox(const std::string& message) {
    rd_show_error(message.c_str());
}

void RunInBrowser(std::unique_ptr<Engine> engine, long maxFrames) {
    rd_watch_hidden();
    static Loop loop;
    loop.engine = std::move(engine);
    loop.maxFrames = maxFrames;
    // 0 frames a second: on the browser's animation frames, which stop while the page is
    // hidden; the frame after a pause is at most Time::maximumDeltaTime long.
    emscripten_set_main_loop_arg(&RunFrame, &loop, 0, true);
    __builtin_unreachable();
}

} // namespace eng
