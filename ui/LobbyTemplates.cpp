/*
 * Builds the object trees of the title screen, the options, the pause panel and the credits, and
 * registers each builder under its prefab name. A builder puts the dialog component on the root,
 * hangs pictures, labels and buttons below it, and stores what the dialog must reach later in the
 * dialog's public fields. Click handlers capture the dialog by pointer or reference and only
 * forward to its methods, so behaviour stays in the dialog classes and nothing is remembered here.
 * Texts are mostly given as string keys, and the switches take their first picture from the saved
 * user data. Sibling order matters in the lobby, where covers must come after what they cover.
 */
#include "ui/LobbyTemplates.h"

#include "data/PlayerCharacter.h"
#include "data/StringForUI.h"
#include "engine/resources/Templates.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/PageCarousel.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SafeArea.h"
#include "engine/ui/Text.h"
#include "storage/UserDataManager.h"
#include "ui/CreditDialog.h"
#include "ui/LayoutKit.h"
#include "ui/LobbyDialog.h"
#include "ui/OptionDialog.h"
#include "ui/StringSetter.h"
#include "ui/ingameOptionDialog.h"

#include <string>

namespace {
using eng::SceneObject;
using eng::Vector2;
using namespace layout;
using Type = UserDataManager::UserDataType;

constexpr eng::Color kVeil = {0.0f, 0.1f, 0.22f, 0.8f}; // the play field shows, faintly

// Controls go under this child and so keep to the safe area, while veils and notices hang from the
// root itself and still reach the screen's edges.
SceneObject& SafeContent(SceneObject& root) {
    auto* content = SceneObject::Create("Content", &root.transform());
    eng::RectTransform::StretchOver(*content);
    content->AddComponent<eng::SafeArea>();
    return *content;
}

// Gives each text an object of its own, because the key is set on the object and not on the text.
// The text is returned so that a caller can still change wrapping or weight.
eng::Text* KeyLabel(SceneObject& parent, const std::string& name, const std::string& key,
                    Vector2 size, Vector2 at, float fontSize, eng::Color color) {
    SceneObject* object = Box(parent, name, size, at);
    eng::Text* text = Label(*object, fontSize, color);
    SetKey(*object, key);
    return text;
}

// A label over `button`'s label area, from `left` to `right` of the picture's width (0..1).
void ButtonLabel(eng::Button& button, const std::string& key, float left, float right,
                 float fontSize, eng::Color color) {
    // Reads the button's size from sizeDelta, which equals the real size only while the rectangle
    // is not stretched between its anchors; the buttons made here get a fixed size.
    const Vector2 size = button.gameObject().GetComponent<eng::RectTransform>()->sizeDelta;
    const float width = (right - left) * size.x;
    // The label is placed from the button's middle, hence the half taken off. For the crazy
    // button, 340 wide with its label from 0.3 to 0.90625, the width is 206.1 and the centre lies
    // 35.1 right of the middle.
    const float centre = ((left + right) / 2 - 0.5f) * size.x;
    KeyLabel(button.gameObject(), "label", key, {width, size.y * 0.6f}, {centre, size.y * 0.05f},
             fontSize, color)
        ->wrap = false;
}

// A switch: its picture is what the dialog swaps; its caption sits below it.
eng::Image* Switch(SceneObject& panel, const std::string& name, Type entry, const char* caption,
                   Vector2 at, std::function<void()> onClick) {
    // Picture and button share one object, so the image that takes the tap is also the one
    // returned for the dialog to redraw.
    SceneObject* object = Box(panel, name, {120, 120}, at);
    auto* image = object->AddComponent<eng::Image>();
    // Sets the picture from the saved entry at once, so the switch is right even before its dialog
    // has started to follow that entry.
    OptionDialog::ShowSwitch(entry, image);
    OnClick(*object->AddComponent<eng::Button>(), std::move(onClick));
    // The caption is a sibling of the switch, so its place is worked out from the panel. A switch
    // at y 266 ends at 206 and its 44 high caption, centred on 180, starts at 202, which leaves a
    // gap of 4.
    KeyLabel(panel, name + "Caption", caption, {190, 44}, {at.x, at.y - 86}, 26, kPaleBlue)->wrap =
        false;
    return image;
}

// ---- Lobby --------------------------------------------------------------------------------

void BuildCarousel(SceneObject& content, LobbyDialog& lobby) {
    SceneObject* view = Box(content, "scrollSnap", {720, 440}, {0, 40});
    auto* carousel = view->AddComponent<eng::PageCarousel>();
    auto* pages = SceneObject::Create("contents", &view->transform());
    eng::RectTransform::StretchOver(*pages);
    // The carousel and the lobby are given the same transform: one pages through its children, the
    // other looks up characters by child index. Nothing but character pages may be added to it.
    carousel->content = &pages->transform();
    lobby.scrollSnap = carousel;
    lobby.scrollContents = &pages->transform();

    // The page index doubles as the character identifier, so identifiers must run from 0 without a
    // gap. The first missing row ends the loop: with rows 0, 1 and 3 there would be two pages and
    // character 3 would have none.
    for (int i = 0;; ++i) {
        const std::string id = std::to_string(i);
        const Dovr::PlayerCharacter* row = Dovr::PlayerCharacterData::Get(id);
        if (!row) break;
        SceneObject* page = Box(*pages, "page" + id, {280, 280}, {});
        page->GetComponent<eng::RectTransform>()->anchoredPosition = {0, 50};
        Picture(*page, row->iconpath);

        // Must be made before the name label, because the first child of a page is taken as its
        // lock.
        SceneObject* lock = SceneObject::Create("lock", &page->transform());
        eng::RectTransform::StretchOver(*lock);
        Picture(*lock, "UI/lock_overlay");
        const std::string hint = "str.char." + id + ".unlock";
        // The hint is optional: a character without an unlock text in the string table gets the
        // overlay alone.
        if (Dovr::StringForUIData::Get(hint))
            KeyLabel(*lock, "hint", hint, {600, 70}, {0, -228}, 26, kYellow);
        // Only a starting state, which the saved unlocks play no part in; the dialog has to open
        // the locks of characters already won.
        lock->SetActive(i > 0); // the first character is always there

        // A child of the page and not of the lock, so the name stays when the lock is switched
        // off.
        KeyLabel(*page, "name", row->name, {420, 60}, {0, -178}, 42, eng::Color::white());
    }
    // Tied to the lobby's object, since the handler holds a reference to the lobby and must not
    // outlive it.
    carousel->onPageChanged.Subscribe([&lobby](int) { lobby.GetCurrentCharacter(); })
        .AddTo(lobby.gameObject());

    // The arrows stand at x -290 and 290. Their y of 90 is the view's 40 plus the page's 50, which
    // keeps them level with the character picture; move one of these and the others must follow.
    for (int side : {-1, 1}) {
        eng::Button* arrow =
            PictureButton(content, side < 0 ? "arrowLeft" : "arrowRight", "UI/btn_arrow", {88, 88},
                          {290.0f * static_cast<float>(side), 90});
        // One picture serves both sides: it points right, and a negative x scale mirrors it for
        // the left.
        if (side < 0) arrow->transform().SetLocalScale({-1, 1, 1});
        // The page is read at the time of the tap, not when the arrow is built. No limit is
        // applied here: on page 0 the left arrow asks for page -1, so keeping to the range is up
        // to GoToPage.
        OnClick(*arrow, [carousel, side] { carousel->GoToPage(carousel->currentPage() + side); });
    }
}

void BuildModes(SceneObject& content, LobbyDialog& lobby) {
    eng::Button* play = PictureButton(content, "BtnPlay", "UI/btn_play", {180, 180}, {0, -280});
    OnClick(*play, [&lobby] { lobby.OnBtnPlayGame(); });
    lobby.defaultButton = play;

    // Shared by the crazy button and its cover, so that the cover lies exactly over it. Its lower
    // edge is at -462 - 61.5 = -523.5, just above the best score, which starts at -532.
    constexpr Vector2 kMode = {340, 123};
    constexpr Vector2 kModeAt = {0, -462};
    // The picture's label area runs from 96 to 290 of its 320 units.
    constexpr float kLeft = 96.0f / 320, kRight = 290.0f / 320;
    eng::Button* crazy = PictureButton(content, "BtnCrazy", "UI/btn_crazy", kMode, kModeAt);
    ButtonLabel(*crazy, "str.mode.crazy", kLeft, kRight, 34, eng::Color::white());
    OnClick(*crazy, [&lobby] { lobby.OnBtnPlayHell(); });

    // Made after the crazy button, so it lies on top and takes the taps while the mode is locked.
    // Switching this object off is enough to free the button below, which has its own handler
    // already.
    eng::Button* cover =
        PictureButton(content, "crazyModeDarkBtn", "UI/btn_crazy_locked", kMode, kModeAt);
    OnClick(*cover, [&lobby] { lobby.BtnLockedStage(); });
    lobby.crazyModeDarkBtn = &cover->gameObject();

    // Between the corner buttons, under the mode buttons.
    SceneObject* best = Box(content, "bestScore", {180, 40}, {0, -552});
    eng::Text* bestText = Label(*best, 28, kYellow);
    bestText->wrap = false;
    // The box ends at x 90 and the leaderboard button begins at 150 - 55 = 95, so there is no room
    // to grow: a long score gets smaller letters instead of running under the button.
    bestText->shrinkToFit = true;
    lobby.bestScoreTxt = bestText;
}

void BuildCorners(SceneObject& content, LobbyDialog& lobby) {
    constexpr Vector2 kSize = {110, 110};
    OnClick(*PictureButton(content, "BtnOption", "UI/btn_option", kSize, {-280, -570}),
            [&lobby] { lobby.OnBtnOption(); });
    OnClick(*PictureButton(content, "BtnCloud", "UI/btn_cloud", kSize, {280, -570}),
            [&lobby] { lobby.OnBtnCloud(); });
    eng::Button* games =
        PictureButton(content, "gameCenterBtn", "UI/btn_leaderboard", kSize, {150, -570});
    OnClick(*games, [&lobby] { lobby.OnBtnGameCenter(); });
    lobby.gameCenterBtn = games;
}

// Hangs from the root and not from the safe content, so that its dimming covers the whole screen.
void BuildPermission(SceneObject& root, LobbyDialog& lobby) {
    auto* notice = SceneObject::Create("permission", &root.transform());
    eng::RectTransform::StretchOver(*notice);
    Blocker(*notice, "dim", kDim);
    SceneObject* panel = Box(*notice, "panel", {640, 520}, {0, 0});
    Picture(*panel, "UI/panel_small");
    KeyLabel(*panel, "title", "str.permission.title", {560, 60}, {0, 190}, 36, kYellow);
    KeyLabel(*panel, "body", "str.permission.body", {560, 250}, {0, 30}, 23, kPaleBlue)->bold =
        false;
    eng::Button* ok =
        LabelledButton(*panel, "BtnOk", "UI/btn_primary", "str.ok", kNavy, {260, 94}, {0, -180});
    OnClick(*ok, [&lobby] { lobby.PermissionButtonHandler(); });
    // Hidden until the dialog calls for it through the field set below. While hidden, its
    // full-screen blocker does not stand in the way of the lobby's buttons.
    notice->SetActive(false);
    lobby.permission = notice;
}

void BuildLobby(SceneObject& root) {
    eng::RectTransform::StretchOver(root);
    auto* lobby = root.AddComponent<LobbyDialog>();
    lobby->IsHaveCustomBackButton = true; // a tap beside the buttons must not start a run
    // Comes before the content, so that it lies behind the buttons and catches only the taps that
    // miss them.
    Blocker(root, "veil", kVeil);
    SceneObject& content = SafeContent(root);

    SceneObject* logo = Box(content, "logoSprite", {560, 200}, {0, 440});
    lobby->logoSprite = Picture(*logo, "title/title_logo");
    KeyLabel(content, "select", "str.select.character", {600, 56}, {0, 298}, 34, kPaleBlue);

    BuildCarousel(content, *lobby);
    BuildModes(content, *lobby);
    BuildCorners(content, *lobby);
    // Stays last: the notice has to cover the carousel and every button built before it.
    BuildPermission(root, *lobby);
}

// ---- Options ------------------------------------------------------------------------------

// A panel button with a label of its own size.
eng::Button* PanelButton(SceneObject& panel, const std::string& name, const char* key, Vector2 size,
                         Vector2 at, float fontSize, bool primary = false) {
    eng::Button* button =
        PictureButton(panel, name, primary ? "UI/btn_primary" : "UI/btn_secondary", size, at);
    // Leaves a tenth of the width free on each side. On a 276 wide button the label gets 220.8,
    // centred, and 55.2 of the 92 height, raised by 4.6 from the middle.
    ButtonLabel(*button, key, 0.1f, 0.9f, fontSize, primary ? kNavy : eng::Color::white());
    return button;
}

// Common frame of the three panel dialogs. It makes no blocker and leaves IsHaveCustomBackButton
// alone, unlike the lobby. Callers place their controls from the centre of the returned panel.
SceneObject& Panel(SceneObject& root, Vector2 size, const char* title, float titleY) {
    eng::RectTransform::StretchOver(root);
    SceneObject* panel = Box(SafeContent(root), "panel", size, {0, 0});
    Picture(*panel, "UI/panel");
    KeyLabel(*panel, "title", title, {440, 80}, {0, titleY}, 50, kYellow);
    return *panel;
}

// Goes through the dialog's own CloseDialog(), so an override of it runs, which OnBtnClose would
// pass by.
void CloseButton(SceneObject& panel, UIDialog& dialog, Vector2 at) {
    OnClick(*PictureButton(panel, "BtnClose", "UI/btn_close", {88, 88}, at),
            [&dialog] { dialog.CloseDialog(); });
}

void BuildLanguageButton(SceneObject& panel, OptionDialog& options) {
    eng::Button* button =
        PictureButton(panel, "LanguageBtn", "UI/btn_secondary", {420, 104}, {0, 86});
    OnClick(*button, [&options] { options.BtnLanguage(); });
    // The button's first text is the name; the dialog swaps it on each switch.
    SceneObject* name = Box(button->gameObject(), "name", {270, 64}, {36, 6});
    // Set as plain text and not as a key, because the key itself depends on the entry: above 0 is
    // Korean, anything else English.
    Label(*name, 38, eng::Color::white())->text = StringSetter::LoadTextFromKey(
        (*UserDataManager::instance())[Type::Language] > 0 ? "str.korean" : "str.english");
    Picture(*Box(button->gameObject(), "globe", {72, 72}, {-150, 6}), "option/option_language");
    // The field keeps the button, not the label. RefreshTexts() looks for the first text below it,
    // so no other text may be put ahead of the name.
    options.LanguageBtn = &button->gameObject();
}

void BuildOptions(SceneObject& root) {
    auto* options = root.AddComponent<OptionDialog>();
    SceneObject& panel = Panel(root, {640, 1000}, "str.option", 418);
    CloseButton(panel, *options, {262, 432});

    options->BgmBtn = Switch(panel, "BgmBtn", Type::BgmVolume, "str.music", {-180, 266},
                             [options] { options->BtnBgm(); });
    options->SfxBtn = Switch(panel, "SfxBtn", Type::SoundVolume, "str.sound", {0, 266},
                             [options] { options->BtnSfx(); });
    options->VibrateBtn = Switch(panel, "VibrateBtn", Type::IsVibrate, "str.vibration", {180, 266},
                                 [options] { options->BtnVibrate(); });
    BuildLanguageButton(panel, *options);

    constexpr Vector2 kHalf = {276, 92};
    constexpr float kFont = 27;
    OnClick(*PanelButton(panel, "BtnHelp", "str.tutorial", kHalf, {-140, -36}, kFont),
            [options] { options->BtnHelp(); });
    OnClick(*PanelButton(panel, "BtnCredit", "str.credit", kHalf, {140, -36}, kFont),
            [options] { options->BtnCredit(); });
    // One terms button per phone platform, in one place; the dialog shows the one that fits.
    for (auto* slot : {&options->tosBtn, &options->tosBtnForAos}) {
        // Both buttons share one place and one handler, so just one may be active at a time;
        // OptionDialog::Start() sees to that.
        const char* name = slot == &options->tosBtn ? "tosBtn" : "tosBtnForAos";
        eng::Button* terms = PanelButton(panel, name, "str.terms", kHalf, {-140, -138}, kFont);
        OnClick(*terms, [options] { options->BtnTOS(); });
        *slot = &terms->gameObject();
    }
    eng::Button* privacy =
        PanelButton(panel, "privacyButton", "str.privacy", kHalf, {140, -138}, kFont);
    OnClick(*privacy, [options] { options->PrivacyButtonHandler(); });
    options->privacyButton = &privacy->gameObject();
    OnClick(*PanelButton(panel, "BtnCs", "str.support", {300, 92}, {0, -240}, kFont),
            [options] { options->BtnCs(); });

    eng::Button* cloud = PictureButton(panel, "BtnCloud", "UI/btn_primary", {480, 118}, {0, -396});
    // The label starts beside the icon: 0.22 to 0.94 of 480 is 345.6 wide around 38.4, so its left
    // edge is at -134.4, where the icon, 84 wide around -176, ends at -134.
    ButtonLabel(*cloud, "str.cloud", 0.22f, 0.94f, 30, kNavy);
    Picture(*Box(cloud->gameObject(), "icon", {84, 84}, {-176, 6}), "UI/btn_cloud");
    OnClick(*cloud, [options] { options->OnBtnCloud(); });
}

void BuildIngameOptions(SceneObject& root) {
    auto* options = root.AddComponent<ingameOptionDialog>();
    // No close button here: the panel offers resume and home as its two ways out.
    SceneObject& panel = Panel(root, {600, 800}, "str.pause", 310);
    options->bgmBtn = Switch(panel, "bgmBtn", Type::BgmVolume, "str.music", {-170, 140},
                             [options] { options->BtnBgm(); });
    options->sfxBtn = Switch(panel, "sfxBtn", Type::SoundVolume, "str.sound", {0, 140},
                             [options] { options->BtnSfx(); });
    options->vibrateBtn = Switch(panel, "vibrateBtn", Type::IsVibrate, "str.vibration", {170, 140},
                                 [options] { options->BtnVibrate(); });
    options->defaultButton =
        PanelButton(panel, "BtnRetry", "str.resume", {320, 110}, {0, -62}, 38, true);
    OnClick(*options->defaultButton, [options] { options->BtnRetry(); });
    OnClick(*PanelButton(panel, "BtnHome", "str.home", {320, 110}, {0, -178}, 38),
            [options] { options->BtnHome(); });
}

void BuildCredits(SceneObject& root) {
    auto* credits = root.AddComponent<CreditDialog>();
    SceneObject& panel = Panel(root, {640, 1000}, "str.credit", 418);
    CloseButton(panel, *credits, {262, 432});
    KeyLabel(panel, "team", "str.credit.body", {540, 300}, {0, 168}, 24, eng::Color::white());
    KeyLabel(panel, "made.with", "str.credit.libs", {540, 280}, {0, -152}, 20, kPaleBlue)->bold =
        false;
    credits->defaultButton = PanelButton(panel, "BtnOk", "str.ok", {280, 104}, {0, -404}, 36, true);
    // The same call as the cross in the corner, so both ways of closing behave alike.
    OnClick(*credits->defaultButton, [credits] { credits->CloseDialog(); });
}
} // namespace

// In each name the part after the slash is the dialog's class name; keep the two in step when
// renaming.
void RegisterLobbyTemplates() {
    eng::Templates::Register("DialogPrefab/LobbyDialog", BuildLobby);
    eng::Templates::Register("DialogPrefab/OptionDialog", BuildOptions);
    eng::Templates::Register("DialogPrefab/ingameOptionDialog", BuildIngameOptions);
    eng::Templates::Register("DialogPrefab/CreditDialog", BuildCredits);
}
