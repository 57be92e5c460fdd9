#pragma once

// Registers the lobby's and the options' templates; the play scene calls it once, after the
// tables are loaded (the carousel has one page per character row):
// - "DialogPrefab/LobbyDialog": the title screen over the play field: the logo of the current
//   language, the character carousel with arrows (each page: the character, its lock overlay
//   with the unlock hint, its name), play, the crazy-mode button under its locked cover,
//   options, cloud and the hidden game-services button, and the permission notice. It brings
//   its own full-screen layer, so no tap reaches the play field and none closes it.
// - "DialogPrefab/OptionDialog": the options panel (switches, language, tutorial, credits,
//   terms, privacy, support, cloud, close).
// - "DialogPrefab/ingameOptionDialog": the pause panel (switches, resume, home).
// - "DialogPrefab/CreditDialog": the credits panel with a close button.
void RegisterLobbyTemplates();
