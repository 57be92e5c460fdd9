#pragma once

// Each dialog's template makes its confirming button its defaultButton (UIDialog.h), the one
// Space and Enter press. Registers the framework's own templates; the app calls it once at
// start-up:
// - "DialogPrefab/bg_backBtn": the dimmed backdrop put behind every dialog that neither hides
//   the one below nor brings its own. It fills its dialog's rectangle (dialogs are
//   full-canvas), catches every tap and closes its dialog through OnBtnClose. A dialog that
//   must not be dismissed so calls SetProhibitBackBtnPanel(true) before it is first shown,
//   or sets IsHaveCustomBackButton.
// - "DialogPrefab/LoadingPanel": the spinner over a dim layer that swallows taps and cannot
//   be tapped away (it brings its own backdrop).
void RegisterDialogFrameworkTemplates();
