#pragma once

namespace eng {

// What the desktop backend gives without a window: pictures loaded by path (.svg, .png) and
// texts measured with the configured font. Both backends install it; a headless run that
// wants the real text sizes calls it itself.
void InstallSdlServices();

// Whether the configured font (EngineConfig::fonts) was found; without it texts are not drawn.
bool GameFontAvailable();

} // namespace eng
