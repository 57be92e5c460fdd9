#pragma once

// Registers one template per row of the character table, at the row's template path: a
// 64-unit shark picture with an animator whose states are the row's animation prefix plus
// "_idle" (a gentle bob), "_dash" (stretched along the dash) and "_die" (a dizzy spin).
// Call after the tables are loaded.
void RegisterCharacterTemplates();
