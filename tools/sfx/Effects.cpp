/*
 * Each effect is rendered from scratch: instrument voices and inline tones or noise are summed
 * into a mono float buffer by Mix, then cut to a fixed length by Finish. Between the two, AddRoom
 * appends a reverb tail, except in Button, which stays dry. The lambdas given to Render capture
 * oscillators, filters and noise sources by reference, so they depend on being called once per
 * sample in time order. Nothing is shared between effects, and each noise source starts from a
 * constant seed inside its function, so one call does not influence another.
 */
#include "tools/sfx/Effects.h"

#include "tools/sfx/Instruments.h"

#include <algorithm>
#include <cmath>

namespace sfx {
namespace {
using Wave = Oscillator::Wave;

// A touch of water around the dry sound; its tail is cut by Finish.
void AddRoom(std::vector<float>& buffer, double size, double wet) {
    Reverb room(size, 0.5);
    // The second of silence must be appended before the loop, because it gives the reverb
    // somewhere to ring after the dry sound stops.
    buffer.resize(buffer.size() + ToFrames(1.0), 0.0f);
    for (float& s : buffer) {
        const auto [l, r] = room.Process(s);
        // Both reverb outputs are averaged to mono and added on top of the dry sample, which keeps
        // its full level.
        s = static_cast<float>(s + wet * 0.5 * (l + r));
    }
}

// Cuts the sound to `seconds` with a short fade so it never ends on a click.
Clip Finish(std::vector<float> mono, double seconds) {
    // Resizing cuts a longer mix or pads a shorter one with silence, so the length depends on
    // `seconds` alone.
    mono.resize(ToFrames(seconds), 0.0f);
    // Clips shorter than 60 ms fade over their whole length. The loop walks backwards from the
    // end, so the last sample is multiplied by 0 and the one before it by 1/fade. An empty clip
    // gives a fade of 0 and the division is not reached.
    const std::size_t fade = std::min(mono.size(), ToFrames(0.06));
    for (std::size_t i = 0; i < fade; ++i)
        mono[mono.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    return Clip{{std::move(mono)}};
}

// Fills `seconds` of samples from f(t), tapering the last 15 ms so a cut never clicks.
template <class F> Voice Render(double seconds, F f) {
    Voice v(ToFrames(seconds));
    // With `seconds` = 0.06 the gain stays at 1 until 0.045 s, is 0.5 at 0.0525 s and reaches zero
    // at the end. Sounds shorter than 15 ms taper from their start.
    const double taper = std::min(0.015, seconds);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = f(ToSeconds(i)) * std::min(1.0, (seconds - ToSeconds(i)) / taper);
    return v;
}
} // namespace

Clip Dingling() {
    std::vector<float> out;
    Mix(out, 0.0, Bell(MidiToHz(88), 0.2), 0.8);
    // The second bell enters 60 ms later and seven semitones higher, over the ringing first one.
    Mix(out, 0.06, Bell(MidiToHz(95), 0.15), 0.55);
    AddRoom(out, 0.4, 0.35);
    return Finish(std::move(out), 0.8);
}

Clip Whale() {
    // Both bounces use these oscillators and this filter, so the second one continues from the
    // state the first left behind.
    Oscillator osc(Wave::Triangle), wobble(Wave::Sine);
    Biquad lp(Biquad::Type::LowPass, 700.0, 1.4);
    std::vector<float> out;
    struct Bounce {
        double start, hz, gain;
    };
    for (const Bounce& b : {Bounce{0.0, 150.0, 1.0}, Bounce{0.16, 190.0, 0.45}}) {
        Mix(out, b.start,
            Render(0.35,
                   [&](double t) {
                       // The pitch starts at 1.6 times `hz` and sinks with a 40 ms time constant:
                       // 240 Hz at first for the 150 Hz bounce, about 183 Hz after 40 ms, then
                       // towards 150 Hz.
                       const double hz = b.hz * (1.0 + 0.6 * std::exp(-t / 0.04));
                       return lp.Process(osc.Next(hz * (1.0 + 0.05 * wobble.Next(9.0)))) *
                              Strike(t, 0.006, 0.09);
                   }),
            b.gain);
    }
    AddRoom(out, 0.6, 0.4);
    return Finish(std::move(out), 0.7);
}

Clip Spike() {
    std::vector<float> out;
    Mix(out, 0.0, Kick(), 0.35);
    Rng rng(0x5B1CE);
    Biquad hp(Biquad::Type::HighPass, 5000.0, 0.7);
    Mix(out, 0.0,
        Render(0.06,
               [&](double t) { return hp.Process(rng.Bipolar()) * Strike(t, 0.0005, 0.012); }),
        0.9);
    // The ratios are not whole numbers, so the sines do not fuse into one harmonic note and sound
    // like struck metal.
    const double ratios[] = {1.0, 1.53, 2.31, 2.87, 3.62, 4.41, 5.9};
    for (std::size_t k = 0; k < std::size(ratios); ++k) {
        Oscillator osc(Wave::Sine);
        const double hz = 1150.0 * ratios[k];
        // Higher partials die sooner and start quieter: k = 0 has 0.16 s and gain 0.35, k = 6
        // about 0.047 s and 0.125.
        const double tau = 0.16 / (1.0 + 0.4 * static_cast<double>(k));
        Mix(out, 0.0, Render(0.6, [&](double t) { return osc.Next(hz) * Strike(t, 0.0005, tau); }),
            0.35 / (1.0 + 0.3 * static_cast<double>(k)));
    }
    AddRoom(out, 0.5, 0.3);
    return Finish(std::move(out), 0.6);
}

Clip Warning() {
    constexpr double kPeriod = 0.2, kOn = 0.11, kRamp = 0.004;
    Oscillator square(Wave::Square), sine(Wave::Sine);
    Biquad lp(Biquad::Type::LowPass, 2500.0, 0.7);
    std::vector<float> out;
    Mix(out, 0.0,
        Render(0.8,
               [&](double t) {
                   // The 0.8 s hold four periods, numbered 0 to 3, so the notes alternate 83, 79,
                   // 83, 79.
                   const int pulse = static_cast<int>(t / kPeriod);
                   const double u = t - pulse * kPeriod;
                   // `u` is the time within the period. The gate ramps up over 4 ms, ramps down to
                   // zero at kOn and is clamped to zero for the rest: u = 0.05 gives 12.5, clamped
                   // to 1, while u = 0.15 gives -10, clamped to 0. The pitch changes at a period's
                   // start, where the gate is closed, so the jump is not heard.
                   const double gate = std::clamp(std::min(u, kOn - u) / kRamp, 0.0, 1.0);
                   const double hz = MidiToHz(pulse % 2 == 0 ? 83 : 79);
                   return gate * (0.5 * lp.Process(square.Next(hz)) + 0.5 * sine.Next(hz));
               }),
        1.0);
    AddRoom(out, 0.3, 0.15);
    return Finish(std::move(out), 0.85);
}

Clip GameOver() {
    std::vector<float> out;
    const int notes[] = {79, 76, 72, 67};
    for (std::size_t i = 0; i < std::size(notes); ++i) {
        const double at = 0.2 * static_cast<double>(i);
        // The last note rings longer than the three before it. The lead an octave below follows,
        // held 0.57 s instead of 0.3 s.
        const double decay = i + 1 == std::size(notes) ? 0.45 : 0.18;
        Mix(out, at, Pluck(MidiToHz(notes[i]), decay), 0.8);
        Mix(out, at, Lead(MidiToHz(notes[i] - 12), 0.12 + decay, Wave::Triangle, 3.0), 0.25);
    }
    // These two join the last melody note, which began at 0.6 s and still rings, to complete a
    // major chord.
    for (int note : {60, 64})
        Mix(out, 0.8, Pluck(MidiToHz(note), 0.4), 0.35);
    AddRoom(out, 0.7, 0.45);
    return Finish(std::move(out), 1.9);
}

Clip GetFamily() {
    std::vector<float> out;
    const int notes[] = {84, 88, 91, 96};
    for (std::size_t i = 0; i < std::size(notes); ++i)
        Mix(out, 0.06 * static_cast<double>(i), Bell(MidiToHz(notes[i]), 0.15), 0.6);
    Rng rng(0xFA111);
    // Short high bells scatter over the arpeggio at random times, pitches and levels.
    for (int i = 0; i < 14; ++i)
        Mix(out, rng.Range(0.08, 0.6), Bell(rng.Range(3000.0, 7000.0), 0.03), rng.Range(0.08, 0.2));
    AddRoom(out, 0.6, 0.4);
    return Finish(std::move(out), 1.0);
}

Clip CircleBroken() {
    std::vector<float> out;
    Mix(out, 0.0, Bubble(300.0, 0.08), 0.7);
    Rng rng(0xB40CE);
    Biquad bp(Biquad::Type::BandPass, 3500.0, 0.9);
    Mix(out, 0.0,
        Render(0.2, [&](double t) { return bp.Process(rng.Bipolar()) * Strike(t, 0.0005, 0.04); }),
        1.2);
    for (int i = 0; i < 26; ++i) {
        // The exponent above 1 crowds the shards towards the start: a draw of 0.5 lands at about
        // 0.077 s, not at 0.125 s.
        const double at = 0.25 * std::pow(rng.Uniform(), 1.7); // shards thin out as they fall
        // The gain falls with the start time, from 0.3 at 0 s to about 0.11 at 0.25 s, so it stays
        // positive over the whole range of `at`.
        Mix(out, at, Bell(rng.Range(2500.0, 9000.0), rng.Range(0.03, 0.1)), 0.3 * (1.0 - 2.5 * at));
    }
    AddRoom(out, 0.5, 0.35);
    return Finish(std::move(out), 0.8);
}

Clip GetFever() {
    constexpr double kSweep = 0.9;
    Rng rng(0xFE7E1);
    Biquad bp(Biquad::Type::BandPass, 400.0, 2.0);
    Oscillator saw(Wave::Saw);
    OnePole soft(3000.0);
    std::size_t n = 0;
    std::vector<float> out;
    Mix(out, 0.0, Bell(MidiToHz(84), 0.08), 0.35); // a ping at once; the whoosh swells after
    Mix(out, 0.0,
        Render(1.1,
               [&](double t) {
                   const double rise = std::min(t, kSweep) / kSweep;
                   // The band centre climbs exponentially from 400 Hz to 6000 Hz, passing about
                   // 1549 Hz halfway. Updating it on every sixteenth sample saves work, and since
                   // `n` starts at 0 the first sample already sets it.
                   if (n++ % 16 == 0) bp.Set(400.0 * std::pow(15.0, rise), 2.0);
                   // The level grows from 0.35 to 1 during the sweep. The decay after kSweep also
                   // starts at 1, so there is no step where the two halves meet.
                   const double level =
                       (0.35 + 0.65 * rise) * (t < kSweep ? 1.0 : std::exp(-(t - kSweep) / 0.06));
                   return level * (1.6 * bp.Process(rng.Bipolar()) +
                                   0.2 * soft.Low(saw.Next(200.0 * std::pow(8.0, rise))));
               }),
        1.0);
    Mix(out, kSweep - 0.03, Bell(MidiToHz(96), 0.2), 0.5);
    Mix(out, kSweep, Bell(MidiToHz(103), 0.15), 0.3);
    AddRoom(out, 0.6, 0.35);
    return Finish(std::move(out), 1.4);
}

Clip Combo(int level) {
    const int degree[] = {0, 2, 4, 7, 9}; // up the major pentatonic
    // Clamping keeps the table lookup in range: level 0 plays as 1 and level 9 as 5. Level 3 gives
    // index 2 and MIDI note 88.
    const int index = std::clamp(level, 1, 5) - 1;
    const double hz = MidiToHz(84 + degree[index]);
    std::vector<float> out;
    Mix(out, 0.0, Bubble(hz * 0.4, 0.06), 0.6);
    Mix(out, 0.0, Pluck(hz, 0.07), 0.8);
    Mix(out, 0.0, Bell(hz * 2.0, 0.05), 0.08 * (index + 1));
    // Only the top level adds this second pluck, a fifth higher and 70 ms later.
    if (index == 4) Mix(out, 0.07, Pluck(hz * 1.5, 0.1), 0.6);
    AddRoom(out, 0.4, 0.3);
    return Finish(std::move(out), 0.4);
}

Clip GetMedal() {
    std::vector<float> out;
    // Three short repeated notes lead into the held chord, which enters one more 0.11 s step
    // later.
    for (double at : {0.0, 0.11, 0.22})
        Mix(out, at, Brass(MidiToHz(67), 0.07), 0.5);
    for (int note : {72, 76, 79})
        Mix(out, 0.33, Brass(MidiToHz(note), 0.9), 0.4);
    Mix(out, 0.33, Bell(MidiToHz(96), 0.25), 0.25);
    Mix(out, 0.5, Bell(MidiToHz(100), 0.2), 0.15);
    AddRoom(out, 0.6, 0.4);
    return Finish(std::move(out), 1.9);
}

Clip Button() {
    Oscillator tone(Wave::Sine), body(Wave::Sine);
    Rng rng(0xB7700);
    OnePole lp(2500.0);
    std::vector<float> out;
    Mix(out, 0.0,
        Render(0.1,
               [&](double t) {
                   return 0.6 * tone.Next(1500.0) * Strike(t, 0.0005, 0.012) +
                          0.5 * body.Next(700.0) * Strike(t, 0.0005, 0.02) +
                          0.5 * lp.Low(rng.Bipolar()) * Strike(t, 0.0002, 0.002);
               }),
        1.0);
    // The 60 ms fade covers more than half of this 100 ms clip, so it also shapes the end of the
    // two tones.
    return Finish(std::move(out), 0.1);
}

} // namespace sfx
