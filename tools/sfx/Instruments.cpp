/*
 * Every instrument fills a private buffer with one note, and Mix adds such a buffer to a longer
 * track at a time offset. Bell and Pluck share Struck, which sums decaying partials. Pad, Bass,
 * Lead and Brass share Held, whose envelope adds a release, so their buffers outlast the `held`
 * time. The others loop over their samples directly and multiply by a straight line that falls to
 * zero at the end. Oscillators and filters are local to a call, while Snare, Clap and Hat advance
 * the caller's noise source, so repeated hits differ.
 */
#include "tools/sfx/Instruments.h"

#include "tools/sfx/Clip.h"

#include <algorithm>
#include <cmath>

namespace sfx {

void Mix(std::vector<float>& out, double startSeconds, const Voice& voice, double gain) {
    const std::size_t start = ToFrames(startSeconds);
    // The buffer only grows, so what was mixed earlier is kept, and a voice that starts beyond the
    // end leaves silence before it. Sums are not limited here.
    if (out.size() < start + voice.size()) out.resize(start + voice.size(), 0.0f);
    for (std::size_t i = 0; i < voice.size(); ++i)
        out[start + i] = static_cast<float>(out[start + i] + voice[i] * gain);
}

namespace {
using Wave = Oscillator::Wave;

// `ratio` multiplies the note's frequency and `decayScale` its decay time, so a scale below 1
// makes a partial die sooner than the fundamental.
struct Partial {
    double ratio, level, decayScale;
};

// A sum of decaying sines, the common core of struck instruments. Each partial is a damped
// two-pole resonator, r^n sin(wn), which spares a sine and an exponential per sample. The last
// time constant fades to zero so the cut-off does not click.
Voice Struck(double hz, double decay, double attack, std::initializer_list<Partial> partials) {
    // After six time constants a partial of scale 1 is down to about 0.25 percent, so little is
    // lost by stopping there.
    const double length = decay * 6.0;
    Voice v(ToFrames(length));
    for (const Partial& p : partials) {
        // Partials close to or above half the sample rate are left out, since beyond that limit
        // they would fold back as false lower tones.
        if (hz * p.ratio > 0.45 * kSampleRate) continue;
        const double w = 2.0 * kPi * hz * p.ratio / kSampleRate;
        const double r = std::exp(-1.0 / (decay * p.decayScale * kSampleRate));
        const double a1 = 2.0 * r * std::cos(w), a2 = -r * r;
        double y1 = 0, y2 = -std::sin(w) / r; // y[-1], so that y[n] = r^n sin(wn) from y[0] = 0
        // Sample 0 stays at zero, as a sine does. The first step gives a1 * 0 + (-r * r) *
        // (-sin(w) / r) = r * sin(w), as intended.
        for (std::size_t i = 1; i < v.size(); ++i) {
            const double y = a1 * y1 + a2 * y2;
            y2 = y1;
            y1 = y;
            const double t = ToSeconds(i);
            // The smallest of the three terms wins: the attack ramp first, then 1, then the
            // closing fade. With a decay of 0.2 s the length is 1.2 s and the fade begins at 1.0
            // s.
            v[i] += p.level * y * std::min({1.0, t / attack, (length - t) / decay});
        }
    }
    return v;
}

// A held note shaped by `env`: length covers the release tail.
template <class Sample> Voice Held(double held, const Adsr& env, Sample sample) {
    Voice v(ToFrames(held + env.ReleaseTail()));
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = sample(ToSeconds(i)) * env.At(ToSeconds(i), held);
    return v;
}
} // namespace

Voice Bell(double hz, double decay) {
    return Struck(hz, decay, 0.001,
                  {{1.0, 1.0, 1.0}, {2.756, 0.35, 0.5}, {5.404, 0.15, 0.25}, {8.933, 0.06, 0.15}});
}

Voice Pluck(double hz, double decay) {
    return Struck(hz, decay, 0.002, {{1.0, 1.0, 1.0}, {3.0, 0.25, 0.2}, {6.0, 0.08, 0.1}});
}

Voice Pad(double hz, double held) {
    Oscillator a(Wave::Saw, 0.0), b(Wave::Saw, 0.33), c(Wave::Saw, 0.71);
    Biquad lp(Biquad::Type::LowPass, std::min(hz * 3.0, 3000.0), 0.7);
    // Seven cents is a factor of about 1.004. One saw lies that much above the note and one below,
    // so the three drift against each other and the pad shimmers.
    const double up = std::pow(2.0, 7.0 / 1200.0);
    return Held(held, {0.35, 1.0, 1.0, 0.4}, [&](double) {
        return 0.4 * lp.Process(a.Next(hz) + b.Next(hz * up) + c.Next(hz / up));
    });
}

Voice Bass(double hz, double held) {
    Oscillator tri(Wave::Triangle), saw(Wave::Saw);
    Biquad lp(Biquad::Type::LowPass, 700.0, 0.8);
    return Held(held, {0.004, 0.25, 0.6, 0.04},
                [&](double) { return lp.Process(0.8 * tri.Next(hz) + 0.35 * saw.Next(hz)); });
}

Voice Lead(double hz, double held, Oscillator::Wave wave, double brightness) {
    Oscillator osc(wave), vibrato(Wave::Sine);
    // The cutoff follows the pitch, so notes keep a similar colour until 12 kHz caps it:
    // brightness 3 at 880 Hz gives 2640 Hz.
    Biquad lp(Biquad::Type::LowPass, std::min(hz * brightness, 12000.0), 0.9);
    return Held(held, {0.008, 0.15, 0.7, 0.06}, [&](double t) {
        // The depth reaches 0.4 percent of the pitch after 0.25 s. At 0.125 s it is half of that.
        const double depth = 0.004 * std::min(1.0, t / 0.25); // vibrato creeps in on long notes
        return 0.6 * lp.Process(osc.Next(hz * (1.0 + depth * vibrato.Next(5.5))));
    });
}

Voice Brass(double hz, double held) {
    Oscillator a(Wave::Saw), b(Wave::Saw, 0.5);
    Biquad lp(Biquad::Type::LowPass, hz, 1.2);
    const double up = std::pow(2.0, 5.0 / 1200.0);
    std::size_t n = 0;
    return Held(held, {0.02, 0.2, 0.75, 0.05}, [&](double t) {
        // The cutoff is refreshed on every sixteenth sample, starting with the first, so the
        // constructor's value is replaced before any sound passes.
        if (n++ % 16 == 0) lp.Set(hz * (2.5 + 4.0 * Strike(t, 0.05, 0.15)), 1.2); // the blare
        return 0.5 * lp.Process(a.Next(hz) + b.Next(hz * up));
    });
}

Voice Bubble(double hz, double seconds) {
    Voice v(ToFrames(seconds));
    Oscillator osc(Wave::Sine);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = ToSeconds(i);
        // The pitch rises in a straight line to 2.8 times `hz`: a 300 Hz bubble ends near 840 Hz.
        v[i] = osc.Next(hz * (1.0 + 1.8 * t / seconds)) * Strike(t, 0.002, seconds / 4.0) *
               (1.0 - t / seconds);
    }
    return v;
}

Voice Kick() {
    Voice v(ToFrames(0.4));
    Oscillator osc(Wave::Sine);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = ToSeconds(i);
        // The pitch drops from 158 Hz towards 48 Hz and is near 88 Hz after 35 ms.
        const double hz = 48.0 + 110.0 * std::exp(-t / 0.035);
        v[i] = osc.Next(hz) * Strike(t, 0.001, 0.13) * (1.0 - t / 0.4);
    }
    return v;
}

Voice Snare(Rng& rng) {
    Voice v(ToFrames(0.25));
    Oscillator body(Wave::Triangle);
    Biquad bp(Biquad::Type::BandPass, 2200.0, 0.8);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = ToSeconds(i);
        v[i] = (0.9 * bp.Process(rng.Bipolar()) * Strike(t, 0.001, 0.06) +
                0.4 * body.Next(190.0) * Strike(t, 0.001, 0.04)) *
               (1.0 - t / 0.25);
    }
    return v;
}

Voice Clap(Rng& rng) {
    Voice v(ToFrames(0.3));
    Biquad bp(Biquad::Type::BandPass, 1300.0, 1.2);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = ToSeconds(i);
        double env = Strike(t - 0.02, 0.001, 0.08); // the body after three quick slaps
        // Taking the maximum instead of the sum keeps overlapping slaps from piling up in level.
        for (double slap : {0.0, 0.01, 0.02})
            env = std::max(env, Strike(t - slap, 0.0005, 0.004));
        v[i] = 1.6 * bp.Process(rng.Bipolar()) * env * (1.0 - t / 0.3);
    }
    return v;
}

Voice Hat(Rng& rng, bool open) {
    const double length = open ? 0.35 : 0.08;
    Voice v(ToFrames(length));
    Biquad hp(Biquad::Type::HighPass, 7000.0, 0.7);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = ToSeconds(i);
        v[i] =
            hp.Process(rng.Bipolar()) * Strike(t, 0.0005, open ? 0.09 : 0.018) * (1.0 - t / length);
    }
    return v;
}

} // namespace sfx
