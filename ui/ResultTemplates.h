#pragma once

// Registers the end-of-run dialogs; the play scene calls it once when it is built:
// "DialogPrefab/ReviveDialog", "DialogPrefab/ResultDialog", "DialogPrefab/PlayerUnlockDialog",
// "DialogPrefab/ReviewDialog", and the result's medal picture "Result/Medal".
void RegisterResultTemplates();
