/*
 * Fills the unlock announcement from a character key, icon first and then the translated name; an
 * empty icon path leaves both as they were.
 */
#include "ui/PlayerUnlockDialog.h"

#include "data/PlayerCharacter.h"
#include "data/ResourceUtils.h"
#include "ui/StringSetter.h"

void PlayerUnlockDialog::SetData(std::string_view index) {
    const std::string icon = Dovr::PlayerCharacter::GetIconPath(index);
    if (icon.empty()) return;
    Dovr::ResourceUtils::ChangeSprite(boardImg.get(), icon);
    const std::string name = Dovr::PlayerCharacter::GetName(index);
    if (name.empty()) return;
    if (nameTxt) nameTxt->text = StringSetter::LoadTextFromKey(name);
}
