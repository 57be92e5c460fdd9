/*
 * Shows the outcome of a run and records what it earned. SetData does the work in a fixed order:
 * it picks the medal for the mode, draws it, stores a new best, sizes the speech bubble, reports
 * the milestone and hands out unlocks. Start freezes the game by setting the time scale to 0, so
 * each way out has to set it back to 1 as well as load the play scene. Retry may first pass
 * through the review prompt, whose closing then continues the reload.
 */
#include "ui/ResultDialog.h"

#include "data/Medal.h"
#include "data/PlayerCharacter.h"
#include "data/ResourceUtils.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/device/Device.h"
#include "engine/render/TextMetrics.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "services/AnalyticsManager.h"
#include "services/LoginManager.h"
#include "services/SoundManager.h"
#include "storage/UserDataManager.h"
#include "ui/PlayerUnlockDialog.h"
#include "ui/ReviewDialog.h"
#include "ui/StringSetter.h"
#include "ui/UIDialogManager.h"
#include "util/CheckedInt.h"
#include "util/NumberText.h"
#include "util/SceneLoader.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
using UserData = UserDataManager::UserDataType;

constexpr int kCrazyModeScore = 50;
constexpr std::string_view kPlayScene = "PlayScene";

// The widest the bubble may grow and stay inside its panel, clear of the panel's outline; a
// longer speech shrinks into it (the speech text fits itself to its rectangle).
float BubbleRoom(const eng::RectTransform& bubble) {
    constexpr float kOutline = 24;
    const eng::Transform* parent = bubble.transform().parent();
    const auto* panel = parent ? parent->gameObject().GetComponent<eng::RectTransform>() : nullptr;
    if (!panel) return std::numeric_limits<float>::max();
    // The bubble grows evenly to both sides of its centre, so the side it is shifted towards sets
    // the limit, doubled for the full width. On a panel 600 wide with the bubble at x = 10 that is
    // 600 - 2 * (10 + 24) = 532.
    return panel->size().x - 2 * (std::abs(bubble.anchoredPosition.x) + kOutline);
}

// A value with no whole part to give counts as 0, which the callers below read as "not answered"
// or "not open yet".
int Whole(double value) {
    return util::WholePart(value).value_or(0);
}

// The entries are crossed on purpose: BestScore keeps the crazy-mode best.
UserData BestOfMode(const UserDataManager& user) {
    return user.IsHellMode ? UserData::BestScore : UserData::BestScoreInCrazyMode;
}
} // namespace

void ResultDialog::Start() {
    UIDialog::Start();
    eng::Time::SetTimeScale(0);
    SoundManager::instance()->PlayBgm("bgm_gameover");
    AnalyticsManager::instance().ProceedFunnelEvent(AnalyticsManager::FUNNEL_EVT::FN_FirstEnd);
}

void ResultDialog::SetData(int score) {
    const Dovr::MedalResult medal = UserDataManager::instance()->IsHellMode
                                        ? Dovr::MedalForHard::GetDataByScore(score)
                                        : Dovr::Medal::GetDataByScore(score);
    // Kept in members because ShowMedal and ShowSpeech read them from there; they must be set
    // before either runs.
    _medalPath = medal.path;
    _userGrade = medal.grade;
    _speechMessage = medal.speech;

    ShowMedal();
    // Must come before ProceedScoreFunnel, which recognises a new best by finding this score
    // already stored.
    CheckScore(score);
    ShowSpeech();
    ProceedScoreFunnel(score);
    CheckCharacters(score);
    UnLockCrazyMode(score);
}

void ResultDialog::ShowMedal() {
    // Without a medal picture the fire and the medal sound are left out too.
    if (_medalPath.empty()) return;
    // With no medal node set, the medal hangs from the dialog itself.
    eng::Transform* parent = medalPos ? &medalPos->transform() : &transform();
    if (eng::SceneObject* copy = eng::SceneObject::Instantiate(medalTemplate, parent)) {
        Dovr::ResourceUtils::ChangeSprite(copy->GetComponent<eng::Image>(), _medalPath);
    }
    // Under the medal's node, inside the dialog: the fire burns at the medal.
    Dovr::ResourceUtils::CreateEffect("Effect/EFFECT/Test/best_fire", parent);
    SoundManager::instance()->PlaySound("effect_getmedal");
}

void ResultDialog::ShowSpeech() {
    // Grade 0 has no speech, so the whole bubble is hidden, not just its text.
    if (_userGrade == 0) {
        if (bubble) bubble->gameObject().SetActive(false);
        return;
    }
    if (!speech) return;
    speech->text = SpeechText(StringSetter::LoadTextFromKey(_speechMessage), _userGrade);
    if (!bubble) return;
    if (auto* rect = bubble->gameObject().GetComponent<eng::RectTransform>()) {
        const float width =
            eng::TextMetrics::Measure(speech->text, speech->fontSize, speech->bold).x;
        // The 100 covers the margin the template keeps around the speech, 96 in width, with 4 to
        // spare: a text 300 wide gets a bubble of 400 and a text box of 304. The height stays as
        // built.
        rect->SetSizeWithCurrentAnchors({std::min(width + 100, BubbleRoom(*rect)), rect->size().y});
    }
}

std::string ResultDialog::SpeechText(std::string_view format, float grade) {
    static constexpr std::string_view kSlot = "{0}";
    const std::string value = NumberText(grade);
    std::string out;
    std::size_t from = 0;
    // The search resumes after each slot in the format, never in the output, so inserted text is
    // not scanned again. "{0} of {0}" with grade 5 gives "5 of 5"; a format without a slot comes
    // out unchanged.
    for (std::size_t at; (at = format.find(kSlot, from)) != std::string_view::npos;
         from = at + kSlot.size()) {
        out.append(format.substr(from, at - from)).append(value);
    }
    out.append(format.substr(from));
    return out;
}

void ResultDialog::CheckScore(int score) {
    if (currentScore) currentScore->text = std::to_string(score);
    auto& user = *UserDataManager::instance();
    const UserData entry = BestOfMode(user);
    // Strictly greater: equalling the best shows no ribbon and does not count as a new one.
    if (score > user[entry]) {
        user[entry] = score;
        if (newIcon) newIcon->gameObject().SetActive(true);
        // One counter serves both modes; OnBtnRetry offers the review once it reaches 3.
        user[UserData::BestScoreCount] = user[UserData::BestScoreCount] + 1;
    }
    if (bestScore) bestScore->text = NumberText(static_cast<double>(user[entry]));
}

// One milestone, the new best's (after CheckScore the best is this score); a lower score reached
// its milestone with the best before it, and a tie finds its flag already set.
void ResultDialog::ProceedScoreFunnel(int score) {
    auto& user = *UserDataManager::instance();
    if (score < 1 || score < user[BestOfMode(user)]) return;
    const std::string prefix = user.IsHellMode ? "REACH_CRAZY_" : "REACH_";
    AnalyticsManager::instance().ProceedFunnelEvent(prefix + std::to_string(score));
}

void ResultDialog::CheckCharacters(int score) {
    for (const std::string& id : Dovr::PlayerCharacter::CheckUnLockPlayer(score)) {
        auto* dialog = UIDialogManager::instance()->CreateDialog<PlayerUnlockDialog>();
        if (!dialog) {
            eng::Log::Error("####> no unlock dialog for character " + id);
            // One dialog that cannot be made does not keep the other characters from being
            // announced.
            continue;
        }
        dialog->SetData(id);
    }
}

void ResultDialog::UnLockCrazyMode(int score) {
    auto& user = *UserDataManager::instance();
    // Reaching 50 in either mode opens it, while 49 does not. The entry is written only while it
    // is not yet positive, so later runs leave it alone.
    if (score >= kCrazyModeScore && Whole(user[UserData::IsOpenCrazyMode]) <= 0)
        user[UserData::IsOpenCrazyMode] = 1;
}

void ResultDialog::OnBtnRetry() {
    auto& user = *UserDataManager::instance();
    const int answered = Whole(user[UserData::IsConfirmReiviewDialog]);
    if (answered != 1) {
        // An answer of 0 makes the prompt due after three new bests. An answer of 2 makes it due
        // only when today's day of the month equals the stored Day and the play counter is at 5 or
        // more. An answer of 1 skips both the prompt and the counting.
        const bool due = (answered == 0 && user[UserData::BestScoreCount] >= 3) ||
                         (eng::Clock::LocalNow().day == Whole(user[UserData::Day]) &&
                          user[UserData::GamePlayPerDay] >= 5 && answered == 2);
        if (due) {
            CreateReviewDialog();
            // Nothing is loaded or counted yet: ReloadForRetry does both, once the prompt closes
            // or if it cannot be made.
            return;
        }
        user[UserData::GamePlayPerDay] = user[UserData::GamePlayPerDay] + 1;
    }
    LoginManager::instance()->Retry = true;
    SceneLoader::LoadScene(kPlayScene);
    // Start stopped the clock, and without this the new run would stand still.
    eng::Time::SetTimeScale(1);
}

void ResultDialog::CreateReviewDialog() {
    auto* review = UIDialogManager::instance()->CreateDialog<ReviewDialog>();
    if (!review) {
        // A prompt that cannot be shown counts as answered: the retry goes ahead.
        eng::Log::Error("####> no review dialog; the retry goes ahead");
        ReloadForRetry();
        return;
    }
    review->_DialogState
        .Subscribe([this](DialogState state) {
            if (state == DialogState::OnClosed) ReloadForRetry();
        })
        .AddTo(review->gameObject());
}

// The second half of a retry that went by way of the prompt. It counts the play here because
// OnBtnRetry returned before its own count, so a retry is counted once on either path.
void ResultDialog::ReloadForRetry() {
    auto& user = *UserDataManager::instance();
    user[UserData::GamePlayPerDay] = user[UserData::GamePlayPerDay] + 1;
    LoginManager::instance()->Retry = true;
    SceneLoader::LoadScene(kPlayScene);
    eng::Time::SetTimeScale(1);
}

void ResultDialog::OnBtnHome() {
    SceneLoader::LoadScene(kPlayScene);
    eng::Time::SetTimeScale(1);
}

void ResultDialog::DoBackButton() {
    // Clears the flag the retry paths set; it is kept in LoginManager, not in this dialog.
    LoginManager::instance()->Retry = false;
    eng::Time::SetTimeScale(1);
    SceneLoader::LoadScene(kPlayScene);
}
