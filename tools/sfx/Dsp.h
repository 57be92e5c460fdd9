#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// Building blocks of the synthesiser. All of them run at kSampleRate and keep their own state,
// so one instance serves one voice or one channel.
namespace sfx {

inline constexpr double kPi = 3.14159265358979323846;

double MidiToHz(double note);
double DbToGain(double db);

// xorshift64*: the same sequence on every platform, unlike the standard distributions.
class Rng {
public:
    explicit Rng(std::uint64_t seed);
    double Uniform(); // [0, 1)
    double Bipolar() { return 2.0 * Uniform() - 1.0; }
    double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }

private:
    std::uint64_t _state;
};

// Saw and square are band-limited with polynomial steps; the triangle's harmonics fall fast
// enough to go without.
class Oscillator {
public:
    enum class Wave { Sine, Triangle, Saw, Square };

    explicit Oscillator(Wave wave, double phase = 0.0, double pulseWidth = 0.5);
    double Next(double hz);

private:
    Wave _wave;
    double _phase;
    double _width;
};

// Attack is linear; decay and release are exponential with the given time constants. The
// release is tapered to reach exactly zero after ReleaseTail() seconds.
struct Adsr {
    double attack = 0.005;
    double decay = 0.1;
    double sustain = 1.0;
    double release = 0.05;

    double At(double t, double held) const;
    double ReleaseTail() const { return 5.0 * release; }
};

// A percussive envelope: a short linear attack, then exp(-t / tau).
double Strike(double t, double attack, double tau);

class OnePole {
public:
    explicit OnePole(double cutoffHz);
    void SetCutoff(double cutoffHz);
    double Low(double x);

private:
    double _a = 0;
    double _y = 0;
};

// Second-order sections after the well-known audio-cookbook formulas.
class Biquad {
public:
    enum class Type { LowPass, HighPass, BandPass };

    Biquad(Type type, double hz, double q);
    void Set(double hz, double q);
    double Process(double x);

private:
    Type _type;
    double _b0 = 0, _b1 = 0, _b2 = 0, _a1 = 0, _a2 = 0;
    double _z1 = 0, _z2 = 0;
};

// A feedback delay whose repeats darken, for the echo under water.
class Echo {
public:
    Echo(double seconds, double feedback, double dampHz);
    double Process(double x); // the wet signal only

private:
    std::vector<double> _line;
    std::size_t _pos = 0;
    double _feedback;
    OnePole _damp;
};

// A small stereo room: parallel damped combs into series all-passes, the right side slightly
// longer than the left to widen it. Returns the wet signal only.
class Reverb {
public:
    Reverb(double size, double damping);
    std::pair<double, double> Process(double in);

private:
    struct Comb {
        std::vector<double> line;
        std::size_t pos = 0;
        double store = 0;
    };
    struct AllPass {
        std::vector<double> line;
        std::size_t pos = 0;
    };
    double Run(std::vector<Comb>& combs, std::vector<AllPass>& passes, double in);

    std::vector<Comb> _combsL, _combsR;
    std::vector<AllPass> _passesL, _passesR;
    double _feedback;
    double _damping;
};

} // namespace sfx
