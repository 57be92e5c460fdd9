/*
 * Computes sound one sample at a time. Oscillators and noise are sources, envelopes are gains
 * worked out purely from time, and filters and delays combine each sample with what they kept from
 * earlier ones. The parts with state therefore need one call per sample, in order. Changing a
 * filter's frequency replaces its coefficients but not its stored samples, so it can move while a
 * sound runs.
 */
#include "tools/sfx/Dsp.h"

#include "tools/sfx/Clip.h"

#include <algorithm>
#include <cmath>

namespace sfx {

double MidiToHz(double note) {
    // Note 69 is 440 Hz and twelve steps double it, so note 81 is 880 Hz.
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}
double DbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}

// A state of zero would stay zero for ever, so seed 0 is swapped for a fixed non-zero value.
Rng::Rng(std::uint64_t seed) : _state(seed ? seed : 0x9E3779B97F4A7C15ull) {}

double Rng::Uniform() {
    _state ^= _state >> 12;
    _state ^= _state << 25;
    _state ^= _state >> 27;
    const std::uint64_t r = _state * 0x2545F4914F6CDD1Dull;
    // The top 53 bits fit a double exactly, so the largest result is 1 - 2^-53 and never 1.
    return static_cast<double>(r >> 11) / 9007199254740992.0; // 2^53
}

namespace {
// Smooths a unit step at phase 0 over one sample on each side.
double PolyBlep(double t, double dt) {
    // `dt` is the phase advance per sample. With dt = 0.01, t = 0.005 returns -0.25 and t = 0.995
    // returns 0.25; away from the step nothing is added.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}
} // namespace

Oscillator::Oscillator(Wave wave, double phase, double pulseWidth)
    : _wave(wave), _phase(phase - std::floor(phase)), _width(pulseWidth) {}

double Oscillator::Next(double hz) {
    // The cap also means that one subtraction below is enough to bring the phase back under 1.
    const double dt = std::min(hz / kSampleRate, 0.5);
    const double t = _phase;
    double v = 0;
    switch (_wave) {
    case Wave::Sine:
        v = std::sin(2.0 * kPi * t);
        break;
    case Wave::Triangle:
        v = t < 0.5 ? 4.0 * t - 1.0 : 3.0 - 4.0 * t;
        break;
    case Wave::Saw:
        v = 2.0 * t - 1.0 - PolyBlep(t, dt);
        break;
    case Wave::Square: {
        v = t < _width ? 1.0 : -1.0;
        // Shifts the falling edge to phase 0, where PolyBlep expects its step: with width 0.25, t
        // = 0.25 gives 1, which wraps to 0.
        double falling = t + 1.0 - _width;
        falling -= std::floor(falling);
        v += PolyBlep(t, dt) - PolyBlep(falling, dt);
        break;
    }
    }
    _phase += dt;
    if (_phase >= 1.0) _phase -= 1.0;
    return v;
}

double Adsr::At(double t, double held) const {
    auto holding = [this](double u) {
        // With an attack of 0 this test fails for any u from 0 up, so nothing is divided by zero.
        if (u < attack) return u / attack;
        return sustain + (1.0 - sustain) * std::exp(-(u - attack) / decay);
    };
    if (t < 0) return 0;
    if (t < held) return holding(t);
    const double u = t - held;
    // The exponential alone would still stand at e^-5, about 0.7 %, when the tail ends, and
    // stopping there would leave a small jump.
    const double taper = 1.0 - u / ReleaseTail();
    if (taper <= 0) return 0;
    // The release starts from the level reached at `held`, even in mid-attack: attack 0.01 and
    // held 0.005 start it at 0.5.
    return holding(held) * std::exp(-u / release) * taper;
}

double Strike(double t, double attack, double tau) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / tau);
}

OnePole::OnePole(double cutoffHz) {
    SetCutoff(cutoffHz);
}

void OnePole::SetCutoff(double cutoffHz) {
    _a = 1.0 - std::exp(-2.0 * kPi * std::clamp(cutoffHz, 1.0, 20000.0) / kSampleRate);
}

double OnePole::Low(double x) {
    _y += _a * (x - _y);
    return _y;
}

Biquad::Biquad(Type type, double hz, double q) : _type(type) {
    Set(hz, q);
}

void Biquad::Set(double hz, double q) {
    // The upper clamp, 19845 Hz, keeps w below pi and its sine positive, so for a positive q a0
    // stays above 1.
    const double w = 2.0 * kPi * std::clamp(hz, 10.0, 0.45 * kSampleRate) / kSampleRate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha;
    switch (_type) {
    case Type::LowPass:
        _b0 = _b2 = (1.0 - c) / 2.0 / a0;
        _b1 = (1.0 - c) / a0;
        break;
    case Type::HighPass:
        _b0 = _b2 = (1.0 + c) / 2.0 / a0;
        _b1 = -(1.0 + c) / a0;
        break;
    case Type::BandPass: // unity gain at the centre
        _b0 = alpha / a0;
        _b1 = 0;
        _b2 = -alpha / a0;
        break;
    }
    _a1 = -2.0 * c / a0;
    _a2 = (1.0 - alpha) / a0;
}

double Biquad::Process(double x) {
    const double y = _b0 * x + _z1;
    // Needs the old _z2, so it must come before the next line.
    _z1 = _b1 * x - _a1 * y + _z2;
    _z2 = _b2 * x - _a2 * y;
    return y;
}

// At least one slot, since Process reads the line without checking for an empty one.
Echo::Echo(double seconds, double feedback, double dampHz)
    : _line(std::max<std::size_t>(1, ToFrames(seconds)), 0.0), _feedback(feedback), _damp(dampHz) {}

double Echo::Process(double x) {
    const double wet = _line[_pos];
    // Refills the slot just read, so this input comes back a full line later: 11025 calls for 0.25
    // s.
    _line[_pos] = x + _damp.Low(wet) * _feedback;
    if (++_pos == _line.size()) _pos = 0;
    return wet;
}

namespace {
// Mutually prime lengths in samples, so the combs' echoes do not pile up on one period.
constexpr std::size_t kCombLengths[] = {1117, 1189, 1277, 1361, 1423, 1493, 1559, 1619};
constexpr std::size_t kPassLengths[] = {557, 439, 337, 227};
constexpr std::size_t kStereoSpread = 23;
// Eight combs are summed, and at a feedback of 0.98 a steady input can grow 50-fold in each, so
// the input is made small first.
constexpr double kInputGain = 0.015;
} // namespace

// Size maps to a feedback of 0.7 to 0.98, which stays below 1 so that the tail dies away.
Reverb::Reverb(double size, double damping)
    : _feedback(0.7 + 0.28 * std::clamp(size, 0.0, 1.0)),
      _damping(0.4 * std::clamp(damping, 0.0, 1.0)) {
    for (std::size_t n : kCombLengths) {
        _combsL.push_back({std::vector<double>(n, 0.0)});
        _combsR.push_back({std::vector<double>(n + kStereoSpread, 0.0)});
    }
    for (std::size_t n : kPassLengths) {
        _passesL.push_back({std::vector<double>(n, 0.0)});
        _passesR.push_back({std::vector<double>(n + kStereoSpread, 0.0)});
    }
}

double Reverb::Run(std::vector<Comb>& combs, std::vector<AllPass>& passes, double in) {
    double out = 0;
    for (Comb& c : combs) {
        const double y = c.line[c.pos];
        // A low-pass inside the loop: high frequencies lose more on each pass than low ones.
        c.store = y * (1.0 - _damping) + c.store * _damping;
        c.line[c.pos] = in + c.store * _feedback;
        if (++c.pos == c.line.size()) c.pos = 0;
        out += y;
    }
    for (AllPass& p : passes) {
        const double delayed = p.line[p.pos];
        p.line[p.pos] = out + delayed * 0.5;
        out = delayed - out;
        if (++p.pos == p.line.size()) p.pos = 0;
    }
    return out;
}

std::pair<double, double> Reverb::Process(double in) {
    const double x = in * kInputGain;
    return {Run(_combsL, _passesL, x), Run(_combsR, _passesR, x)};
}

} // namespace sfx
