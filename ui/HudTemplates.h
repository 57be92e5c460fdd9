#pragma once

// Registers the run's overlays; the play scene calls it once:
// - "DialogPrefab/PlayGameDialog": the HUD (score, fever gauge with its icon, options button,
//   combo title and pop-ups). It brings no backdrop and only its buttons catch taps, so taps
//   reach the play field through it.
// - "DialogPrefab/FeverDialog": the flashing fever overlay with its title.
// - "DialogPrefab/HurryDialog": the swinging clock with the hurry line.
// Neither overlay catches taps.
void RegisterHudTemplates();
