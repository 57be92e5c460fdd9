/*
 * Shows cheering sharks one after another as the score climbs. Start gives the dialog's children
 * their lines and hides them, then listens to the score. OnScore works out the turn a score
 * belongs to and shows that turn's child; the two turn fields carry the cycle from one score to
 * the next.
 */
#include "ui/CheerUpDialog.h"

#include "data/Setting.h"
#include "engine/core/Time.h"
#include "engine/render/TextMetrics.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "gameplay/ExtensionPlayerData.h"
#include "gameplay/FamilySharkObject.h"
#include "ui/StringSetter.h"
#include "ui/UIDialogManager.h"
#include "ui/ingameOptionDialog.h"
#include "util/CheckedInt.h"

namespace {
constexpr float kBubblePadding = 100; // bubble width beyond its line
constexpr int kTurns = 4;             // turn 0 of every cycle shows nobody
} // namespace

// Subscribing comes last: FillBubbles hides every child, so run later it would hide a shark that a
// score had already shown.
void CheerUpDialog::Start() {
    UIDialog::Start();
    FillBubbles();
    SetFamilyShakrAppearance();
}

void CheerUpDialog::FillBubbles() {
    for (int i = 0; i < transform().childCount(); ++i) {
        eng::SceneObject& shark = transform().GetChild(i)->gameObject();
        eng::Text* text = shark.GetComponentInChildren<eng::Text>();
        if (text) text->text = StringSetter::LoadTextFromKey("str." + shark.name());
        if (text && shark.transform().childCount() > 0) {
            eng::SceneObject& bubble = shark.transform().GetChild(0)->gameObject();
            auto* rect = bubble.GetComponent<eng::RectTransform>();
            if (rect && bubble.GetComponent<eng::Image>()) {
                const float width =
                    eng::TextMetrics::Measure(text->text, text->fontSize, text->bold).x;
                rect->SetSizeWithCurrentAnchors({width + kBubblePadding, rect->size().y});
            }
        }
        shark.SetActive(false);
    }
}

void CheerUpDialog::SetFamilyShakrAppearance() {
    ExtensionPlayerData::Get(PlayingGameManager::DataType::GameScore)
        .Subscribe([this](double score) { OnScore(score); })
        .AddTo(gameObject());
}

void CheerUpDialog::OnScore(double score) {
    const int interval =
        util::WholePart(Dovr::SettingData::GetValue("familyshark_appearance_interval")).value_or(0);
    // A table without a usable interval would divide by zero: no sharks at all.
    if (interval <= 0) return;
    // The negated test turns NaN away as well.
    if (!(score >= interval)) return;
    if (_preSharkTurn != -1 && _curSharkTurn == 3) return; // this run's cycle is over

    // With an interval of 10, score 10 is turn 1 and shows child 0, 20 shows child 1 and 30 shows
    // child 2.
    const int turn = util::WholePart(score).value_or(0) / interval % kTurns;
    _curSharkTurn = turn;
    if (turn == _preSharkTurn) return;
    _preSharkTurn = turn;

    // The field now holds a child index, but after a repeated turn it holds the turn itself. It
    // therefore reaches 3 on a second score within turn 3, which ends the cycle above.
    _curSharkTurn = turn - 1;
    if (_curSharkTurn < 0 || _curSharkTurn >= transform().childCount()) return;
    eng::SceneObject& shark = transform().GetChild(_curSharkTurn)->gameObject();
    shark.SetActive(true);
    if (auto* family = shark.GetComponent<FamilySharkObject>())
        family->MoveDir = _curSharkTurn % 2 == 0 ? eng::Vector3{-1, 0, 0} : eng::Vector3{1, 0, 0};
}

void CheerUpDialog::DoBackButton() {
    auto* options = UIDialogManager::instance()->CreateDialog<ingameOptionDialog>();
    if (!options) return;
    options->_DialogState
        .Subscribe([](DialogState state) {
            if (state == DialogState::OnClosed) eng::Time::SetTimeScale(1);
        })
        .AddTo(gameObject());
}
