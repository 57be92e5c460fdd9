#pragma once

#include "engine/core/Math.h"
#include "engine/render/PrepareText.h"

#include <span>
#include <vector>

// Registers the end-of-run dialogs; the play scene calls it once when it is built:
// "DialogPrefab/ReviveDialog", "DialogPrefab/ResultDialog", "DialogPrefab/PlayerUnlockDialog",
// "DialogPrefab/ReviewDialog", and the result's medal picture "Result/Medal". Their fixed
// texts, in the language of the moment, are laid out ahead (eng::PrepareText) and kept until
// the next registration, so that no dialog's first frame lays them out.
void RegisterResultTemplates();

// Those texts: each a string-table key drawn as `look` says (its `text` left empty), or a
// literal of the dialogs' own (the revive countdown's digits).
struct ResultText {
    const char* key; // null for a literal
    eng::TextLook look;
};
std::vector<ResultText> ResultTexts();

// The pictures these dialogs show at a fixed size (canvas units), the larger ones first: made
// ahead of the run's end (eng::PreparePicture), none waits for the frame a dialog opens.
struct ResultPicture {
    const char* path;
    eng::Vector2 size;
};
std::span<const ResultPicture> ResultPictures();
