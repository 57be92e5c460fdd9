#pragma once

namespace eng {

// Opens the sound card through SDL_mixer and makes it the audio device (eng::Audio). False,
// logged, when it cannot be opened; the headless device then stays. With
// SDL_AUDIODRIVER=dummy the device is silent but keeps real time (CI). Call
// eng::Audio::SetDevice(nullptr) before SDL_Quit to close it in order.
bool UseSdlMixerAudio();

} // namespace eng
