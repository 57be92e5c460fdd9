#pragma once

// Registers the notice dialogs' templates; the play scene calls it once at start-up:
// - "DialogPrefab/CheerUpDialog": three family sharks (the "Ingame/FamilyShark_*" templates,
//   so register those first) with speech bubbles, over the play field. It brings no backdrop
//   and nothing in it catches the pointer, so taps reach the play field.
// - "DialogPrefab/TutoDialog": three how-to-play pages in a carousel, page dots, a title and a
//   start button that shows on the third page and closes the tutorial.
// - "DialogPrefab/ConfirmDialog": a message with yes and no buttons. Its backdrop cannot be
//   tapped away: the question is answered with a button or the back key.
void RegisterNoticeTemplates();
