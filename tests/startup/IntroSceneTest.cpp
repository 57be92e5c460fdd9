/*
 * Loads the intro with a made-up movie and measures how long it takes to hand over to the play
 * scene. The fixture points the resource folders at temporary directories, registers a bare scene
 * as "PlayScene" and puts the process-wide settings back at the end. ShipClip() writes the clip
 * file and installs the decoder opener, so it has to run before the scene is loaded.
 * SecondsUntilPlayScene() then steps frames until the hand-over and returns the time stepped.
 */
#include "startup/IntroScene.h"

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/video/VideoClip.h"
#include "engine/video/VideoDecoder.h"
#include "engine/video/VideoPlayer.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

#include <fstream>
#include <memory>
#include <string>

using namespace eng;

namespace {

// A movie of `frames` tiny pictures, 1/30 s apart; endless when `frames` is negative.
class FakeDecoder : public VideoDecoder {
public:
    explicit FakeDecoder(int frames) : _frames(frames) {}
    int width() const override { return 2; }
    int height() const override { return 2; }
    double frameDuration() const override { return 1.0 / 30; }
    // Picture k is stamped k/30 s: a movie of 30 gives 0 to 29/30 s, then false at the 31st call.
    // A negative count skips the bound, so the movie goes on for as long as it is asked.
    bool Next() override {
        if (_frames >= 0 && _next >= _frames) return false;
        _time = _next++ * frameDuration();
        return true;
    }
    double frameTime() const override { return _time; }
    bool CopyRGBA(std::vector<std::uint8_t>& out) override {
        // 2 x 2 pixels of four channels make 16 bytes, all at full value.
        out.assign(2 * 2 * 4, 255);
        return true;
    }
    bool Rewind() override {
        _next = 0;
        return true;
    }

private:
    int _frames;
    int _next = 0;
    double _time = 0;
};

class IntroSceneTest : public testing_support::EngineTest {
protected:
    static constexpr const char* kWithoutPlayer = "IntroWithoutPlayer";

    testing_support::TempDir assets{"reefdash-intro-assets"};
    testing_support::TempDir generated{"reefdash-intro-generated"};
    // Member initialisers run before the constructor's body, so the roots are read here before
    // SetRoot() and SetGeneratedRoot() replace them.
    std::filesystem::path previousRoot = Resources::Root();
    std::filesystem::path previousGenerated = Resources::GeneratedRoot();

    IntroSceneTest() {
        Resources::SetRoot(assets.path());
        Resources::SetGeneratedRoot(generated.path());
        Resources::ClearCache();
        IntroScene::Register();
        // One plain object stands for the play scene, so reaching it needs nothing of the real
        // scene's services or dialogs.
        World::RegisterScene("PlayScene", [] { SceneObject::Create("PlayField"); });
        World::RegisterScene(kWithoutPlayer,
                             [] { SceneObject::Create("Intro")->AddComponent<IntroScene>(); });
    }
    ~IntroSceneTest() override {
        // The opener, the roots and the cache outlive the fixture; left as they are, the next test
        // would get the fake movie or look in the deleted folders.
        VideoDecoder::SetOpener(nullptr);
        Resources::SetRoot(previousRoot);
        Resources::SetGeneratedRoot(previousGenerated);
        Resources::ClearCache();
    }

    // Negative like the endless count, but the opener compares against it first, so it never
    // reaches FakeDecoder as an endless movie.
    static constexpr int kUnopenable = -2;
    // The clip file only has to be there: the fake decoder makes the pictures (`frames` of
    // them, endless when -1, none at all when it cannot open the clip).
    void ShipClip(int frames) {
        // An ofstream does not create directories, so the folder has to exist before the clip is
        // written.
        std::filesystem::create_directories(generated / "Intro");
        std::ofstream(generated / (std::string(IntroScene::ClipPath) + ".webm")) << "clip";
        VideoDecoder::SetOpener(
            [frames](const std::filesystem::path&) -> std::unique_ptr<VideoDecoder> {
                if (frames == kUnopenable) return nullptr;
                return std::make_unique<FakeDecoder>(frames);
            });
    }
    bool InPlayScene() { return world().activeSceneName() == "PlayScene"; }
    // Seconds stepped until "PlayScene" is loaded (or `limit`).
    float SecondsUntilPlayScene(float limit) {
        // The scene is looked at before the first step, so one that is active already gives 0.
        float stepped = 0;
        while (!InPlayScene() && stepped < limit) {
            Step();
            stepped += 1.0f / 60;
        }
        return stepped;
    }
};

TEST_F(IntroSceneTest, GoesOnToThePlaySceneWhenTheClipEndsOrCannotBePlayed) {
    // The longest the intro may take when the decoder never reports an end.
    const float endless = IntroScene::kClipSeconds + IntroScene::kEndMargin;
    struct Case {
        const char* what;
        const char* scene;
        int frames;     // of the shipped clip; 0: none shipped
        float from, to; // seconds after the load
    } cases[] = {
        {"a clip of 1 s", IntroScene::Name.data(), 30, 1.0f, 1.1f},
        {"no clip", IntroScene::Name.data(), 0, 0, 0.1f},
        {"a clip that cannot be opened", IntroScene::Name.data(), kUnopenable, 0, 0.1f},
        {"a clip that never ends", IntroScene::Name.data(), -1, endless, endless + 0.1f},
        {"no video player", kWithoutPlayer, 0, 0, 0.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.frames != 0) ShipClip(c.frames);
        LogCapture log;
        world().LoadSceneNow(c.scene);
        // One second more than the longest case allows, so an intro that hangs fails the checks
        // and does not loop forever.
        float seconds = SecondsUntilPlayScene(endless + 1);
        EXPECT_TRUE(InPlayScene());
        // One frame of slack, as time is counted in whole frames; with `from` 0 the bound is
        // negative and only the upper one matters.
        EXPECT_GE(seconds, c.from - 1.0f / 60);
        EXPECT_LE(seconds, c.to);
        // The cases share one fixture: a clip left over from the 1 s case would be found by the
        // "no clip" case after it.
        std::filesystem::remove_all(generated / "Intro");
        VideoDecoder::SetOpener(nullptr);
        Resources::ClearCache();
    }
}

TEST_F(IntroSceneTest, ShowsTheShippedClipFullScreenWhileItPlays) {
    ShipClip(30);
    world().LoadSceneNow(IntroScene::Name);
    // Ten frames are about 0.17 s, well inside the clip's 1 s, so it must still be playing.
    Step(10);
    auto* player = SceneObject::FindObjectOfType<VideoPlayer>();
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->enabled());
    EXPECT_TRUE(player->isPlaying());
    ASSERT_TRUE(player->clip);
    EXPECT_EQ(player->clip->path(), IntroScene::ClipPath);
    EXPECT_FALSE(player->gameObject().GetComponent<RectTransform>()) << "no rectangle: full canvas";
}

} // namespace
