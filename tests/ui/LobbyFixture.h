/*
 * Puts the language, the templates and the analytics SDK in a known state before a test, and the
 * destructor puts the shared state it touched back, since the managers, the time scale and the
 * device outlive the test. A test opens a dialog through the helpers, feeds it pointer or key
 * input and reads the result from the scene tree, the saved values or the recorded events. Input
 * is queued first and takes effect in the frame that follows, so the input helpers end with a
 * frame.
 */
#pragma once

#include "DialogFixture.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/PageCarousel.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiLayout.h"
#include "gameplay/PopupTemplates.h"
#include "services/AnalyticsManager.h"
#include "storage/UserDataManager.h"
#include "support/RecordingAnalytics.h"
#include "ui/LobbyDialog.h"
#include "ui/LobbyTemplates.h"
#include "ui/NoticeTemplates.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The dialog scene with the shipped tables, the notice and lobby templates, an English
// device and the analytics events recorded.
class LobbyTest : public DialogTest {
protected:
    using Type = UserDataManager::UserDataType;
    // The recorder is built around this vector, so the destructor takes the SDK away before the
    // vector goes.
    std::vector<std::string> sent;

    LobbyTest() {
        eng::Device::SetLanguageOverride("en");
        UserDataManager::instance();
        Set(Type::Language, 0);
        RegisterPopupTemplates();
        RegisterNoticeTemplates();
        RegisterLobbyTemplates();
        AnalyticsManager::instance().SetSdk(
            std::make_unique<testing_support::RecordingAnalytics>(sent));
    }
    ~LobbyTest() override {
        AnalyticsManager::instance().SetSdk(nullptr);
        eng::Time::SetTimeScale(1);
        eng::Device::SetLanguageOverride(std::nullopt);
        eng::Device::ClearQuitRequest();
    }

    static void Set(Type type, double value) { (*UserDataManager::instance())[type] = value; }
    static double Get(Type type) { return (*UserDataManager::instance())[type]; }

    // One frame with the layout pass the backends run before drawing, so taps find targets.
    void Frame() {
        Step(1);
        eng::UiLayout::Apply(world());
    }
    template <class T> T* OpenDialog() {
        T* dialog = manager().CreateDialog<T>();
        Frame(); // first shown
        return dialog;
    }
    LobbyDialog* OpenLobby() { return OpenDialog<LobbyDialog>(); }

    void Tap(const eng::SceneObject& at) {
        const eng::Vector2 p = at.transform().position().xy();
        eng::Input::PushPointer({eng::PointerEvent::Phase::Down, 0, p});
        eng::Input::PushPointer({eng::PointerEvent::Phase::Up, 0, p});
        Frame();
    }
    void BackKey() {
        eng::Input::PushBackKey();
        Frame();
    }
    void Settle(eng::PageCarousel& carousel) {
        // The limit of 300 frames turns a carousel that never stops into a failed assertion
        // instead of a hang.
        for (int i = 0; i < 300 && carousel.moving(); ++i)
            Frame();
        ASSERT_FALSE(carousel.moving());
    }

    static eng::SceneObject& Child(const UIDialog& d, const std::string& name) {
        for (auto* t : d.gameObject().GetComponentsInChildren<eng::Transform>(true)) {
            if (t->gameObject().name() == name) return t->gameObject();
        }
        // The result is a reference, so a name that is not found has to throw.
        throw std::runtime_error("no child " + name);
    }
    static std::string Picture(const eng::Image* image) {
        return image && image->sprite ? image->sprite->path() : "";
    }
    static std::string TextOf(const UIDialog& d, const std::string& name) {
        auto* text = Child(d, name).GetComponent<eng::Text>();
        return text ? text->text : "";
    }
    static eng::SceneObject& LockOf(const LobbyDialog& lobby, int page) {
        // The lock is the first child of its page; pages count from 0.
        return lobby.scrollContents->GetChild(page)->GetChild(0)->gameObject();
    }
    template <class T> T* Top() { return dynamic_cast<T*>(manager().GetTopDialog()); }
};
