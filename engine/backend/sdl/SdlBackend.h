#pragma once

#include "engine/app/Backend.h"

#include <functional>
#include <memory>
#include <string>

namespace eng {

// The desktop window: portrait, resizable, titled EngineConfig::windowTitle with the icon
// EngineConfig::windowIcon, showing the 720 x 1280 canvas letterboxed at the display's full
// pixel density. It opens where it was last (see WindowPlacement.h), else at a size that fits
// the desktop. Mouse and touch both arrive as pointers (each touch once) mapped through the
// letterbox the picture uses; Escape and the Android back key are the back key, Space and
// either Enter key are Key::Space and Key::Enter; F11 and Alt+Enter switch fullscreen and
// reach the game as no key. Focus lost or the window minimised is Input::PushFocus(false);
// closing the window ends the loop. Frames are paced to Time::targetFrameRate(), by vsync when
// the display runs at that rate, else by sleeping. Also installs vibration and the SDL services.
class SdlBackend : public Backend {
public:
    // Opens the window. Without a display: null, after saying so on stderr and pointing to
    // --headless and --screenshot. `awaitPrefs`, when given, is called once SDL is set up and
    // before the preferences are read (the window's placement is kept there).
    static std::unique_ptr<SdlBackend> Create(const std::function<void()>& awaitPrefs = {});
    ~SdlBackend() override;

    void PollInput() override;
    float NextFrameDelta() override;
    double RealtimeNow() const override;
    void Render(World& world) override;
    bool CloseRequested() const override;
    // As the desktop shows it.
    std::string title() const;
    bool fullscreen() const;

private:
    struct Impl;
    explicit SdlBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};

} // namespace eng
