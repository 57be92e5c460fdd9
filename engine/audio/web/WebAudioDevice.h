#pragma once

namespace eng {

// Makes Web Audio (the page's web/host/audio.js) the audio device: each voice one source with
// its own gain, levelled together as the desktop's mixer levels its channels (MixLevels), a
// clip's file sent to the page and decoded once. Until the page's first touch the browser
// keeps the sound off; voices started before then run on their clocks and sound from there.
void UseWebAudio();

} // namespace eng
