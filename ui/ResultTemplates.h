#pragma once

#include "engine/core/Math.h"

#include <span>

// Registers the end-of-run dialogs; the play scene calls it once when it is built:
// "DialogPrefab/ReviveDialog", "DialogPrefab/ResultDialog", "DialogPrefab/PlayerUnlockDialog",
// "DialogPrefab/ReviewDialog", and the result's medal picture "Result/Medal".
void RegisterResultTemplates();

// The pictures these dialogs show at a fixed size (canvas units), the larger ones first: made
// ahead of the run's end (eng::PreparePicture), none waits for the frame a dialog opens.
struct ResultPicture {
    const char* path;
    eng::Vector2 size;
};
std::span<const ResultPicture> ResultPictures();
