#include "ui/ResultTemplates.h"

#include "engine/render/PrepareText.h"
#include "engine/resources/Templates.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SafeArea.h"
#include "engine/ui/Text.h"
#include "ui/LayoutKit.h"
#include "ui/PlayerUnlockDialog.h"
#include "ui/ResultDialog.h"
#include "ui/ReviewDialog.h"
#include "ui/ReviveDialog.h"
#include "ui/StringSetter.h"

#include <functional>
#include <string>
#include <utility>

namespace {
using eng::SceneObject;
using eng::Vector2;

constexpr const char* kMedalTemplate = "Result/Medal";
constexpr eng::Color kWhite = {1, 1, 1, 1};
constexpr eng::Color kWarm = layout::kYellow;
constexpr eng::Color kPale = {0.56f, 0.84f, 1.0f, 1};     // #8fd6ff
constexpr eng::Color kBurst = {1.0f, 0.88f, 0.4f, 0.45f}; // soft #ffe066 rays
// Labels on light buttons.
using layout::kNavy;
constexpr Vector2 kPanel = {600, 800};
constexpr Vector2 kWideButton = {320, 116};
constexpr Vector2 kRoundButton = {140, 140};
constexpr Vector2 kDial = {200, 200};
constexpr Vector2 kRibbon = {380, 120};
constexpr Vector2 kReviewStars = {428, 92};

constexpr Vector2 kMedal = {180, 180};
constexpr Vector2 kUnlockIcon = {160, 160};
// The widest speech bubble (ResultDialog), which most speeches reach.
constexpr Vector2 kWidestBubble = {532, 100};

// The rays at each dialog's size; each medal and each shark's icon, one of which a result or an
// unlock shows.
constexpr ResultPicture kPictures[] = {
    {"UI/panel", kPanel},
    {"UI/bubble_left", kWidestBubble},
    {"UI/review_stars", kReviewStars},
    {"UI/starburst", {400, 400}},
    {"UI/newbest_ribbon", kRibbon},
    {"UI/starburst", {360, 360}},
    {"UI/btn_primary", kWideButton},
    {"UI/btn_secondary", kWideButton},
    {"UI/starburst", {300, 300}},
    {"UI/timer_back", kDial},
    {"UI/timer_fill", kDial},
    {"Medal/medal_bronze", kMedal},
    {"Medal/medal_silver", kMedal},
    {"Medal/medal_gold", kMedal},
    {"Medal/medal_platinum", kMedal},
    {"Medal/medal_diamond", kMedal},
    {"Medal/medal_crown", kMedal},
    {"Character/icon_reefy", kUnlockIcon},
    {"Character/icon_coral", kUnlockIcon},
    {"Character/icon_patch", kUnlockIcon},
    {"Character/icon_hammer", kUnlockIcon},
    {"Character/icon_lumi", kUnlockIcon},
    {"UI/btn_home", kRoundButton},
    {"UI/btn_retry", kRoundButton},
};

// A rectangle `at` from its parent's centre, placed through its anchored position: unlike
// layout::Box, the position is in the rectangle from the start rather than taken over from the
// transform by the first layout pass.
SceneObject* Node(const char* name, SceneObject& parent, Vector2 at, Vector2 size) {
    auto* object = SceneObject::Create(name, &parent.transform());
    auto* rect = object->AddComponent<eng::RectTransform>();
    rect->sizeDelta = size;
    rect->anchoredPosition = at;
    return object;
}

eng::Image* Picture(const char* name, SceneObject& parent, const char* path, Vector2 at,
                    Vector2 size) {
    return layout::Picture(*Node(name, parent, at, size), path);
}

struct Style {
    float size = 32;
    eng::Color color = kWhite;
    bool bold = false;
};

eng::Text* Label(const char* name, SceneObject& parent, Vector2 at, Vector2 box, Style style) {
    return layout::Label(*Node(name, parent, at, box), style.size, style.color, style.bold);
}

// A text of a fixed string-table key.
eng::Text* KeyLabel(const char* name, SceneObject& parent, const char* key, Vector2 at, Vector2 box,
                    Style style) {
    eng::Text* text = Label(name, parent, at, box, style);
    layout::SetKey(text->gameObject(), key);
    return text;
}

// A picture button with its handler; `key` labels it when given. Not layout::LabelledButton:
// the label here fills the picture less a fixed margin, in a size and colour of the caller's,
// and the picture stays a raycast target.
eng::Button* PictureButton(const char* name, SceneObject& parent, const char* picture, Vector2 at,
                           Vector2 size, const char* key, Style style,
                           std::function<void()> onClick) {
    eng::Image* image = Picture(name, parent, picture, at, size);
    image->raycastTarget = true;
    auto* button = image->gameObject().AddComponent<eng::Button>();
    if (key) {
        eng::Text* label = KeyLabel("Label", image->gameObject(), key, {0, 4}, {0, 0}, style);
        eng::RectTransform::StretchOver(label->gameObject());
        label->gameObject().GetComponent<eng::RectTransform>()->sizeDelta = {-80, -20};
    }
    button->onClick.Subscribe(std::move(onClick)).AddTo(parent);
    return button;
}

// The dialog's root fills its canvas; its content sits in the safe area.
SceneObject& Content(SceneObject& root) {
    eng::RectTransform::StretchOver(root);
    auto* content = SceneObject::Create("Content", &root.transform());
    eng::RectTransform::StretchOver(*content);
    content->AddComponent<eng::SafeArea>();
    return *content;
}

void BuildRevive(SceneObject& root) {
    auto* dialog = root.AddComponent<ReviveDialog>();
    dialog->SetProhibitBackBtnPanel(true); // only an answer may end the offer
    SceneObject& content = Content(root);
    SceneObject& panel = Picture("Panel", content, "UI/panel", {0, 40}, kPanel)->gameObject();
    KeyLabel("Title", panel, "str.revive.title", {0, 334}, {520, 90}, {48, kWarm, true});
    Picture("Burst", panel, "UI/starburst", {0, 60}, {400, 400})->color = kBurst;
    Picture("Dial", panel, "UI/timer_back", {0, 60}, kDial);
    eng::Image* fill = Picture("Clock", panel, "UI/timer_fill", {0, 60}, kDial);
    fill->type = eng::Image::Type::Filled;
    fill->ringInnerRadius = 0.72f;
    dialog->clockImage = fill;
    dialog->remainTime = Label("RemainTime", panel, {0, 60}, {140, 120}, {84, kWhite, true});
    // Made, not assigned from a literal: GCC 12 at -O3 sees a false overlap (-Wrestrict) there.
    dialog->remainTime->text = std::string(1, '5');
    dialog->defaultButton =
        PictureButton("BtnRevive", panel, "UI/btn_primary", {0, -170}, kWideButton, "str.revive",
                      {40, kNavy, true}, [dialog] { dialog->BtnRevive(); });
    PictureButton("BtnCancel", panel, "UI/btn_secondary", {0, -310}, kWideButton, "str.giveup",
                  {34, kNavy, true}, [dialog] { dialog->BtnCancel(); });
}

void BuildResult(SceneObject& root) {
    auto* dialog = root.AddComponent<ResultDialog>();
    dialog->SetProhibitBackBtnPanel(true); // the result ends in retry or home, never a tap away
    dialog->medalTemplate = kMedalTemplate;
    SceneObject& content = Content(root);
    SceneObject& panel = Picture("Panel", content, "UI/panel", {0, 60}, kPanel)->gameObject();
    KeyLabel("Title", panel, "str.score", {0, 338}, {520, 80}, {44, kWarm, true});

    Picture("Burst", panel, "UI/starburst", {0, 170}, {360, 360})->color = kBurst;
    dialog->medalPos = Node("MedalPos", panel, {0, 170}, {180, 180});
    dialog->currentScore = Label("CurrentScore", panel, {0, 30}, {520, 120}, {108, kWhite, true});
    dialog->currentScore->shrinkToFit = true; // the line is a little taller than the room

    eng::Image* ribbon = Picture("NewBest", panel, "UI/newbest_ribbon", {0, -70}, kRibbon);
    KeyLabel("Label", ribbon->gameObject(), "str.new.best", {0, 8}, {300, 70}, {34, kNavy, true});
    ribbon->gameObject().SetActive(false);
    dialog->newIcon = ribbon;

    KeyLabel("BestLabel", panel, "str.best", {-125, -170}, {230, 60}, {34, kPale, true})
        ->alignment = eng::Text::Alignment::MiddleRight;
    dialog->bestScore = Label("BestScore", panel, {125, -170}, {230, 60}, {44, kWarm, true});
    dialog->bestScore->alignment = eng::Text::Alignment::MiddleLeft;
    dialog->bestScore->shrinkToFit = true;

    eng::Image* bubble = Picture("Bubble", panel, "UI/bubble_left", {10, -290}, {300, 100});
    dialog->bubble = bubble;
    dialog->speech = Label("Speech", bubble->gameObject(), {10, 0}, {0, 0}, {26, kNavy, true});
    eng::RectTransform::StretchOver(dialog->speech->gameObject());
    // Clear of the tail on the left and of the outline all round; a speech longer than the
    // widest bubble the panel has room for shrinks into it.
    auto* speechRect = dialog->speech->gameObject().GetComponent<eng::RectTransform>();
    speechRect->anchoredPosition = {24, 2};
    speechRect->sizeDelta = {-96, -24};
    dialog->speech->wrap = false;
    dialog->speech->shrinkToFit = true;

    PictureButton("BtnHome", content, "UI/btn_home", {-130, -480}, kRoundButton, nullptr, {},
                  [dialog] { dialog->OnBtnHome(); });
    KeyLabel("HomeLabel", content, "str.home", {-130, -580}, {220, 50}, {30, kWhite, true});
    dialog->defaultButton =
        PictureButton("BtnRetry", content, "UI/btn_retry", {130, -480}, kRoundButton, nullptr, {},
                      [dialog] { dialog->OnBtnRetry(); });
    KeyLabel("RetryLabel", content, "str.retry", {130, -580}, {220, 50}, {30, kWhite, true});
}

void BuildUnlock(SceneObject& root) {
    auto* dialog = root.AddComponent<PlayerUnlockDialog>();
    SceneObject& content = Content(root);
    // The large panel: the small one has no room for the button under the shark's name.
    SceneObject& panel = Picture("Panel", content, "UI/panel", {0, 40}, kPanel)->gameObject();
    KeyLabel("Title", panel, "str.unlock.title", {0, 300}, {540, 90}, {36, kWarm, true});
    Picture("Burst", panel, "UI/starburst", {0, 90}, {300, 300})->color = kBurst;
    dialog->boardImg = Node("Board", panel, {0, 90}, kUnlockIcon)->AddComponent<eng::Image>();
    dialog->boardImg->raycastTarget = false;
    dialog->nameTxt = Label("Name", panel, {0, -100}, {540, 60}, {40, kWhite, true});
    dialog->nameTxt->shrinkToFit = true;
    dialog->defaultButton =
        PictureButton("BtnConfirm", panel, "UI/btn_primary", {0, -270}, kWideButton, "str.ok",
                      {40, kNavy, true}, [dialog] { dialog->BtnConfirm(); });
}

void BuildReview(SceneObject& root) {
    auto* dialog = root.AddComponent<ReviewDialog>();
    dialog->SetProhibitBackBtnPanel(true); // a tap beside it is no answer
    SceneObject& content = Content(root);
    // Every answer inside the panel, clear of the result's buttons dimmed below it.
    SceneObject& panel = Picture("Panel", content, "UI/panel", {0, 60}, kPanel)->gameObject();
    KeyLabel("Title", panel, "str.review.title", {0, 320}, {540, 80}, {42, kWarm, true});
    Picture("Stars", panel, "UI/review_stars", {0, 220}, kReviewStars);
    KeyLabel("Message", panel, "str.review.message", {0, 80}, {560, 150}, {27, kWhite, false});
    dialog->defaultButton =
        PictureButton("BtnConfirm", panel, "UI/btn_primary", {0, -80}, kWideButton,
                      "str.review.rate", {38, kNavy, true}, [dialog] { dialog->BtnConfirm(); });
    PictureButton("BtnLater", panel, "UI/btn_secondary", {0, -210}, kWideButton, "str.review.later",
                  {34, kNavy, true}, [dialog] { dialog->BtnLater(); });
    eng::Text* no =
        KeyLabel("BtnCancel", panel, "str.review.no", {0, -320}, {320, 70}, {30, kPale, true});
    no->raycastTarget = true;
    no->gameObject()
        .AddComponent<eng::Button>()
        ->onClick.Subscribe([dialog] { dialog->BtnCancel(); })
        .AddTo(content);
}

// Named anew at each registration, for the renderer of the moment in the language of the
// moment; the handles of the last registration go, and with them what no text shows.
void PrepareTexts() {
    static std::vector<eng::PreparedText> held;
    held.clear();
    for (ResultText& fixed : ResultTexts()) {
        if (fixed.key) fixed.look.text = StringSetter::LoadTextFromKey(fixed.key);
        held.push_back(eng::PrepareText(std::move(fixed.look)));
    }
}
} // namespace

void RegisterResultTemplates() {
    eng::Templates::Register(kMedalTemplate, [](SceneObject& root) {
        root.AddComponent<eng::RectTransform>()->sizeDelta = kMedal;
        root.AddComponent<eng::Image>()->raycastTarget = false;
    });
    eng::Templates::Register("DialogPrefab/ReviveDialog", BuildRevive);
    eng::Templates::Register("DialogPrefab/ResultDialog", BuildResult);
    eng::Templates::Register("DialogPrefab/PlayerUnlockDialog", BuildUnlock);
    eng::Templates::Register("DialogPrefab/ReviewDialog", BuildReview);
    PrepareTexts();
}

std::vector<ResultText> ResultTexts() {
    using Align = eng::Text::Alignment;
    // As the builders above draw them: the box's width, or a button's less its margin.
    const float button = kWideButton.x - 80;
    std::vector<ResultText> texts = {
        {"str.revive.title", {"", 48, true, 520}},
        {"str.revive", {"", 40, true, button}},
        {"str.giveup", {"", 34, true, button}},
        {"str.score", {"", 44, true, 520}},
        {"str.new.best", {"", 34, true, 300}},
        {"str.best", {"", 34, true, 230, Align::MiddleRight}},
        {"str.home", {"", 30, true, 220}},
        {"str.retry", {"", 30, true, 220}},
        {"str.unlock.title", {"", 36, true, 540}},
        {"str.ok", {"", 40, true, button}},
        {"str.review.title", {"", 42, true, 540}},
        {"str.review.message", {"", 27, false, 560}},
        {"str.review.rate", {"", 38, true, button}},
        {"str.review.later", {"", 34, true, button}},
        {"str.review.no", {"", 30, true, 320}},
    };
    for (int second = 0; second <= static_cast<int>(ReviveDialog::REVIVE_TIME); ++second)
        texts.push_back({nullptr, {std::to_string(second), 84, true, 140}});
    return texts;
}

std::span<const ResultPicture> ResultPictures() {
    return kPictures;
}
