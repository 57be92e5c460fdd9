#pragma once

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "ui/UIDialog.h"

#include <string_view>

// Announces a character the player's records have just unlocked.
class PlayerUnlockDialog : public UIDialog {
public:
    eng::Ref<eng::Image> boardImg;
    eng::Ref<eng::Text> nameTxt;

    // `index`: the character table's key.
    void SetData(std::string_view index);
    void BtnConfirm() { CloseDialog(); }
};
