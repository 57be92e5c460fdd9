#include "engine/app/Engine.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/backend/sdl/WindowPlacement.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <climits>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

using namespace eng;

namespace {
constexpr Key kKeys[] = {Key::Back, Key::Left, Key::Right, Key::Space, Key::Enter};

// The desktop window on SDL's dummy driver (a window without a screen), fed the events a
// desktop sends, with a preferences store of its own to remember the window in.
class InputWindowTest : public ::testing::Test {
protected:
    testing_support::ScopedEnv driver{"SDL_VIDEODRIVER", "dummy"};
    testing_support::TempDir dir;
    std::unique_ptr<Engine> engine;
    SdlBackend* window = nullptr;

    InputWindowTest() {
        PlayerPrefs::Open(dir / "prefs.sqlite");
        Launch();
    }
    ~InputWindowTest() override {
        engine.reset();
        PlayerPrefs::Close();
    }

    // Closes the window there is and opens a new one, as a new launch would.
    void Launch() {
        engine.reset();
        window = nullptr;
        auto backend = SdlBackend::Create();
        ASSERT_TRUE(backend);
        window = backend.get();
        engine = std::make_unique<Engine>(std::move(backend));
        engine->Frame(); // what the desktop said of the new window
    }
    // The event as the desktop would send it, and the frame that reads it.
    void Feed(SDL_Event e) {
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        engine->Frame();
    }
    static SDL_Event KeyDown(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        return e;
    }
    static SDL_Event WindowEvent(SDL_WindowEventID what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = static_cast<Uint8>(what);
        return e;
    }
};
} // namespace

TEST_F(InputWindowTest, KeysReachTheGameAsItsKeysAndTheFullscreenKeysAsNone) {
    struct Case {
        const char* name;
        SDL_Keycode sym;
        Uint16 mod;
        std::optional<Key> key;
        bool togglesFullscreen;
    };
    const Case cases[] = {
        {"Space", SDLK_SPACE, KMOD_NONE, Key::Space, false},
        {"Enter", SDLK_RETURN, KMOD_NONE, Key::Enter, false},
        {"keypad Enter", SDLK_KP_ENTER, KMOD_NONE, Key::Enter, false},
        {"Shift+Enter", SDLK_RETURN, KMOD_LSHIFT, Key::Enter, false},
        {"Escape", SDLK_ESCAPE, KMOD_NONE, Key::Back, false},
        {"F11", SDLK_F11, KMOD_NONE, std::nullopt, true},
        {"Alt+Enter", SDLK_RETURN, KMOD_LALT, std::nullopt, true},
        {"AltGr+keypad Enter", SDLK_KP_ENTER, KMOD_RALT, std::nullopt, true},
        {"another key", SDLK_a, KMOD_NONE, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool before = window->fullscreen();
        Feed(KeyDown(c.sym, c.mod));
        for (Key key : kKeys)
            EXPECT_EQ(Input::GetKeyDown(key), c.key == key) << static_cast<int>(key);
        EXPECT_EQ(window->fullscreen(), before != c.togglesFullscreen);
    }
}

TEST_F(InputWindowTest, FullscreenIsRememberedAcrossLaunches) {
    ASSERT_FALSE(window->fullscreen());
    Feed(KeyDown(SDLK_F11));
    ASSERT_TRUE(window->fullscreen());
    Launch();
    EXPECT_TRUE(window->fullscreen()) << "opens as it was left";

    Feed(KeyDown(SDLK_RETURN, KMOD_LALT));
    EXPECT_FALSE(window->fullscreen());
    PlayerPrefs::Save();
    PlayerPrefs::Open(dir / "prefs.sqlite"); // what the store on disk says, not its memory
    Launch();
    EXPECT_FALSE(window->fullscreen());
}

// The window has the player while it has the focus and is not minimised; each change reaches
// WindowFocused's listeners in the frame that reads it.
TEST_F(InputWindowTest, FocusLostOrMinimisedIsTheWindowWithoutThePlayer) {
    std::vector<bool> heard;
    auto subscription = Input::WindowFocused().Subscribe([&](bool f) { heard.push_back(f); });
    struct Step {
        SDL_WindowEventID event;
        bool focused;
    };
    const Step steps[] = {
        {SDL_WINDOWEVENT_FOCUS_LOST, false},  {SDL_WINDOWEVENT_FOCUS_GAINED, true},
        {SDL_WINDOWEVENT_MINIMIZED, false},   {SDL_WINDOWEVENT_RESTORED, true},
        {SDL_WINDOWEVENT_FOCUS_LOST, false},  {SDL_WINDOWEVENT_MINIMIZED, false},
        {SDL_WINDOWEVENT_RESTORED, false},    {SDL_WINDOWEVENT_FOCUS_GAINED, true},
        {SDL_WINDOWEVENT_SIZE_CHANGED, true},
    };
    std::vector<bool> expected{true};
    for (const Step& s : steps) {
        Feed(WindowEvent(s.event));
        EXPECT_EQ(Input::WindowFocused().Value(), s.focused) << static_cast<int>(s.event);
        if (s.focused != expected.back()) expected.push_back(s.focused);
    }
    EXPECT_EQ(heard, expected) << "each change once";
    subscription.Dispose();
}

TEST_F(InputWindowTest, TheWindowOpensWhereItWasLeftWhenThatIsStillOnADisplay) {
    SDL_Rect display{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &display), 0) << SDL_GetError();
    // The window a player moved and sized: remembered as it stands.
    SDL_Window* moved = SDL_CreateWindow("moved", 40, 30, 300, 500, SDL_WINDOW_RESIZABLE);
    ASSERT_NE(moved, nullptr) << SDL_GetError();
    sdl::RememberPlacement(moved);
    SDL_DestroyWindow(moved);
    const SDL_Rect fallback{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 400, 700};
    auto same = [](SDL_Rect a, SDL_Rect b) {
        return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
    };
    EXPECT_TRUE(same(sdl::OpeningPlacement(fallback), {40, 30, 300, 500}));

    struct Case {
        const char* name;
        SDL_Rect kept, opens;
    };
    const Case cases[] = {
        {"too small to read", {40, 30, 100, 100}, fallback},
        {"on a display no longer there", {display.w + 500, 30, 300, 500}, fallback},
        {"corner far out", {INT_MAX - 10, INT_MAX - 10, 300, 500}, fallback},
        {"taller than the display", {0, 0, 300, display.h + 400}, {0, 0, 300, display.h}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerPrefs::SetInt("window.x", c.kept.x);
        PlayerPrefs::SetInt("window.y", c.kept.y);
        PlayerPrefs::SetInt("window.width", c.kept.w);
        PlayerPrefs::SetInt("window.height", c.kept.h);
        EXPECT_TRUE(same(sdl::OpeningPlacement(fallback), c.opens));
    }
    PlayerPrefs::DeleteAll();
    EXPECT_TRUE(same(sdl::OpeningPlacement(fallback), fallback)) << "nothing kept";
}

// Moved or resized, the window is remembered; while fullscreen, the plain window's placement
// stays the one kept.
TEST_F(InputWindowTest, MovingTheWindowIsRememberedButNotItsFullscreenSize) {
    Feed(WindowEvent(SDL_WINDOWEVENT_MOVED));
    ASSERT_TRUE(PlayerPrefs::HasKey("window.width"));
    const int width = PlayerPrefs::GetInt("window.width");
    EXPECT_GE(width, sdl::kMinWindowWidth);
    Feed(KeyDown(SDLK_F11));
    PlayerPrefs::SetInt("window.width", width + 1);
    Feed(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED));
    EXPECT_EQ(PlayerPrefs::GetInt("window.width"), width + 1) << "untouched while fullscreen";
}
