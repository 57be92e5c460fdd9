/*
 * Pauses game time while the dialog is open and ties its buttons to the switches that OptionDialog
 * draws and flips. Start paints all three switches and then sets the time scale to 0. Both ways
 * out, BtnRetry and BtnHome, set it back to 1 before they close the dialog or load the scene.
 */
#include "ui/ingameOptionDialog.h"

#include "engine/core/Time.h"
#include "engine/scene/World.h"
#include "ui/OptionDialog.h"

namespace {
using Type = UserDataManager::UserDataType;
constexpr const char* kPlayScene = "PlayScene";
} // namespace

void ingameOptionDialog::Start() {
    UIDialog::Start();
    Refresh();
    eng::Time::SetTimeScale(0);
}

void ingameOptionDialog::Refresh() {
    RefreshBgmBtn();
    RefreshSfxBtn();
    RefreshVibrateBtn();
}

// The image may be absent, in which case ShowSwitch is handed a null pointer.
void ingameOptionDialog::RefreshBgmBtn() {
    OptionDialog::ShowSwitch(Type::BgmVolume, bgmBtn.get());
}

void ingameOptionDialog::RefreshSfxBtn() {
    OptionDialog::ShowSwitch(Type::SoundVolume, sfxBtn.get());
}

void ingameOptionDialog::RefreshVibrateBtn() {
    OptionDialog::ShowSwitch(Type::IsVibrate, vibrateBtn.get());
}

void ingameOptionDialog::BtnBgm() {
    OptionDialog::FlipSwitch(*this, Type::BgmVolume, bgmBtn.get());
}

void ingameOptionDialog::BtnSfx() {
    OptionDialog::FlipSwitch(*this, Type::SoundVolume, sfxBtn.get());
}

void ingameOptionDialog::BtnVibrate() {
    OptionDialog::FlipSwitch(*this, Type::IsVibrate, vibrateBtn.get());
}

// Resumes the run and does not restart it: time goes back to 1 and the dialog closes, with no
// scene load.
void ingameOptionDialog::BtnRetry() {
    PlayClickSound();
    eng::Time::SetTimeScale(1);
    CloseDialog();
}

void ingameOptionDialog::BtnHome() {
    eng::Time::SetTimeScale(1);
    PlayClickSound();
    // Straight to the engine: the lobby comes back with the fresh scene.
    eng::World::Current().LoadScene(kPlayScene);
}
