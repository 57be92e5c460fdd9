#include "ui/ReviewDialog.h"

#include "engine/device/Device.h"
#include "storage/UserDataManager.h"
#include "ui/StorePage.h"

namespace {
using UserData = UserDataManager::UserDataType;
}

void ReviewDialog::BtnConfirm() {
    (*UserDataManager::instance())[UserData::IsConfirmReiviewDialog] = 1;
    eng::Device::OpenURL(StorePage::Get());
    CloseDialog();
}

void ReviewDialog::BtnCancel() {
    (*UserDataManager::instance())[UserData::IsConfirmReiviewDialog] = 1;
    CloseDialog();
}

void ReviewDialog::BtnLater() {
    auto& user = *UserDataManager::instance();
    user[UserData::IsConfirmReiviewDialog] = 2;
    // No wrap at the month's end (32 on the 31st): the start-up reset writes today's day back
    // whenever the stored one differs, so the prompt can return after the fifth run of a day.
    user[UserData::Day] = eng::Clock::LocalNow().day + 1;
    CloseDialog();
}

void ReviewDialog::DoBackButton() {
    BtnLater();
}
