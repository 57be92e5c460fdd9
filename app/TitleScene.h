/*
 * Gives the title scene's name and the call that registers it.
 */
#pragma once

namespace app {

inline constexpr const char* kTitleScene = "Title";
void RegisterTitleScene();

} // namespace app
