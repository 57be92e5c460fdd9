/*
 * Builds the cheering sharks, the tutorial and the yes/no question, and registers the three
 * builders under their prefab names. Each builder adds the dialog component to the root, makes the
 * children and hands the dialog the parts it changes later. The tutorial's carousel reports page
 * changes to its dialog, and the buttons call straight into theirs. The cheering sharks are
 * instances of other templates, found by name, with a speech bubble added to each.
 */
#include "ui/NoticeTemplates.h"

#include "engine/render/PreparePicture.h"
#include "engine/resources/Templates.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/PageCarousel.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "gameplay/PopupTemplates.h"
#include "ui/CheerUpDialog.h"
#include "ui/ConfirmDialog.h"
#include "ui/LayoutKit.h"
#include "ui/TutoDialog.h"

#include <iterator>
#include <string>

namespace {
using eng::SceneObject;
using eng::Vector2;
using namespace layout;

// The cheering family: who, the key of their line without "str.", and where each starts.
// Those that swim left start at the right edge, mirrored (the pictures face right).
struct Cheerer {
    // Appended to the shark prefix to find the template.
    const char* member;
    // Replaces the instance's own name, so the shark can be told apart under the root.
    const char* name;
    Vector2 at;
};
// The order carries meaning: entries at even places swim left and so need a positive x, the others
// swim right from a negative one. Inserting an entry in the middle turns those after it around.
constexpr Cheerer kCheerers[] = {
    {"mum", "cheerup1", {320, 240}},
    {"dad", "cheerup2", {-320, 170}},
    {"grandma", "cheerup3", {320, 240}},
};

void BuildCheerUp(SceneObject& root) {
    eng::RectTransform::StretchOver(root);
    root.AddComponent<CheerUpDialog>()->IsHaveCustomBackButton = true; // no backdrop to tap
    for (int i = 0; i < static_cast<int>(std::size(kCheerers)); ++i) {
        const Cheerer& who = kCheerers[i];
        SceneObject* shark = eng::Templates::Instantiate(
            std::string(PopupTemplates::FamilySharkPrefix) + who.member, &root.transform());
        // A shark whose template is not there is left out and the others are still built.
        if (!shark) continue;
        shark->SetName(who.name);
        // Places 0 and 2, mum and grandma, swim left; dad at place 1 swims right.
        const bool swimsLeft = i % 2 == 0;
        shark->transform().SetLocalPosition({who.at.x, who.at.y, 0});
        if (swimsLeft) shark->transform().SetLocalScale({-1, 1, 1});

        // The bubble's tail tip is its pivot, set just above the shark's nose, so a bubble
        // widened for its line grows away from the speaker.
        SceneObject* bubble = Box(*shark, "bubble", {300, 112}, {40, 42});
        // The tail tip lies 62 from the left and 6 from the bottom of the 300 by 112 picture. Both
        // fractions must be worked out again if the picture or the box size changes.
        bubble->GetComponent<eng::RectTransform>()->pivot = {62.0f / 300, 6.0f / 112};
        // Shown mid-run, long after the dialog is built: its texture is made now.
        eng::PreparePicture(Picture(*bubble, "UI/bubble")->sprite, {300, 112});
        auto* line = SceneObject::Create("txt", &bubble->transform());
        auto* rect = line->AddComponent<eng::RectTransform>();
        rect->anchorMin = {0, 0.36f};
        rect->anchorMax = {1, 0.92f};
        rect->sizeDelta = {-48, 0};
        if (swimsLeft) line->transform().SetLocalScale({-1, 1, 1}); // reads the right way round
        Label(*line, 26, kNavy)->wrap = false;
    }
}

// Sets the number of pages and of dots together. Each page needs its picture "UI/tuto_page" and
// its text "str.tuto<n>.desc", both counted from 1.
constexpr int kTutoPages = 3;

void BuildTuto(SceneObject& root) {
    eng::RectTransform::StretchOver(root);
    auto* dialog = root.AddComponent<TutoDialog>();
    // A tap beside the pages must not close it unrecorded: only CloseDialog() records it.
    dialog->SetProhibitBackBtnPanel(true);
    Picture(*Box(root, "panel", {680, 1000}, {0, 0}), "UI/panel");

    SceneObject* title = Box(root, "title", {560, 90}, {0, 418});
    auto* titleText = Label(*title, 46, kYellow);
    titleText->wrap = false;
    dialog->titleTxt = titleText;

    SceneObject* view = Box(root, "scroll", {720, 640}, {0, 20});
    auto* carousel = view->AddComponent<eng::PageCarousel>();
    auto* contents = SceneObject::Create("contents", &view->transform());
    eng::RectTransform::StretchOver(*contents);
    carousel->content = &contents->transform();
    dialog->scrollContents = &contents->transform();
    for (int page = 1; page <= kTutoPages; ++page) {
        const std::string n = std::to_string(page);
        auto* pageObject = SceneObject::Create("page" + n, &contents->transform());
        eng::RectTransform::StretchOver(*pageObject);
        Picture(*Box(*pageObject, "picture", {360, 360}, {0, 122}), ("UI/tuto_page" + n).c_str());
        SceneObject* desc = Box(*pageObject, "desc", {610, 170}, {0, -182});
        Label(*desc, 22, kPaleBlue, false);
        SetKey(*desc, "str.tuto" + n + ".desc");
    }

    constexpr float kDotStep = 44;
    for (int page = 0; page < kTutoPages; ++page) {
        // Centres the row of dots for any count: three stand at -44, 0 and 44. The float division
        // matters for an even count, where four would stand at -66, -22, 22 and 66.
        const float x = (static_cast<float>(page) - (kTutoPages - 1) / 2.0f) * kDotStep;
        SceneObject* dot = Box(root, "dot" + std::to_string(page + 1), {28, 28}, {x, -338});
        // Added in page order, so the dot at index i belongs to carousel page i, although the
        // object names count from 1.
        dialog->pages.emplace_back(Picture(*dot, "tuto2/tuto_dot"));
    }

    eng::Button* start = LabelledButton(root, "btnStart", "UI/btn_primary", "str.tuto.start", kNavy,
                                        {280, 102}, {0, -424});
    OnClick(*start, [dialog] { dialog->CloseDialog(); });
    // Hidden at first, so that the reader pages through before the tutorial can be closed with it.
    start->gameObject().SetActive(false);
    dialog->btnStart = &start->gameObject();

    // Ends with the root, which owns the dialog the handler points to.
    carousel->onPageChanged.Subscribe([dialog](int) { dialog->CheckCurrentPage(); }).AddTo(root);
}

void BuildConfirm(SceneObject& root) {
    eng::RectTransform::StretchOver(root);
    auto* dialog = root.AddComponent<ConfirmDialog>();
    // Tapped away the game would stay stood still and the opener unanswered.
    dialog->SetProhibitBackBtnPanel(true);
    SceneObject* panel = Box(root, "panel", {600, 440}, {0, 0});
    Picture(*panel, "UI/panel_small");

    // Gets no key here: the message differs with each question, so the dialog fills it in.
    SceneObject* message = Box(*panel, "mainText", {520, 220}, {0, 52});
    Label(*message, 36, eng::Color::white());
    dialog->mainText = message->GetComponent<eng::Text>();

    // At 240 wide and centred on 130 and -130, the buttons leave a gap of 20 between them.
    constexpr Vector2 kButton = {240, 88};
    eng::Button* yes =
        LabelledButton(*panel, "YesBtn", "UI/btn_primary", "str.yes", kNavy, kButton, {130, -136});
    OnClick(*yes, [dialog] { dialog->BtnYes(); });
    dialog->defaultButton = yes;
    dialog->YesBtn = &yes->transform();
    eng::Button* no = LabelledButton(*panel, "noBtn", "UI/btn_secondary", "str.no",
                                     eng::Color::white(), kButton, {-130, -136});
    OnClick(*no, [dialog] { dialog->BtnNo(); });
    dialog->noBtn = &no->gameObject();
}
} // namespace

void RegisterNoticeTemplates() {
    eng::Templates::Register("DialogPrefab/CheerUpDialog", BuildCheerUp);
    eng::Templates::Register("DialogPrefab/TutoDialog", BuildTuto);
    eng::Templates::Register("DialogPrefab/ConfirmDialog", BuildConfirm);
}
