/*
 * Each loop function is a small score: it opens a Session with a tempo and a bar count, adds
 * tracks, places notes on them by beat and returns the Mixdown, which has to come last because it
 * reads what was played. The Play helpers turn chord tables, melodies and step patterns into
 * notes, and some take the instrument as a callable. The chord tables hold one chord per bar for
 * four bars, so the eight-bar loops go round them twice. Parts of a loop that draw random numbers
 * share one generator, so reordering them changes their sound.
 */
#include "tools/sfx/Music.h"

#include "tools/sfx/Session.h"

#include <array>
#include <span>
#include <vector>

namespace sfx {
namespace {
using Wave = Oscillator::Wave;
using Chord = std::array<int, 4>; // MIDI notes, lowest first

// Times are in beats and become seconds only when a note is played, so a melody does not depend on
// the tempo.
struct Note {
    double beat; // within its bar
    double beats;
    int midi;
};
using Melody = std::vector<std::vector<Note>>; // one list per bar

double Hz(int midi) {
    return MidiToHz(midi);
}

// The chord's root moved into the octave starting at `low`.
int RootIn(const Chord& chord, int low) {
    // In C++ the remainder of a negative number is negative, so 12 is added and the remainder
    // taken again, which keeps the result from `low` to `low` + 11. With `low` = 36, root 50
    // becomes 38 and root 33 becomes 45.
    return low + ((chord[0] - low) % 12 + 12) % 12;
}

void PlayMelody(Session& s, Session::Track& track, const Melody& melody, auto voice, double gain) {
    // A note in bar 2 at beat 1.5 is played at beat 9.5, bars counting from 0. An empty bar plays
    // nothing. `voice` receives the pitch and the note's length in seconds.
    for (std::size_t bar = 0; bar < melody.size(); ++bar)
        for (const Note& n : melody[bar])
            s.Play(track, 4.0 * static_cast<double>(bar) + n.beat,
                   voice(Hz(n.midi), s.Seconds(n.beats)), gain);
}

void PlayPads(Session& s, Session::Track& track, const std::vector<Chord>& chords, int shift,
              double gain) {
    // Each chord is held for 3.8 of its 4 beats, and the release of the pad carries the sound
    // towards the next chord.
    for (int bar = 0; bar < s.Bars(); ++bar)
        for (int note : chords[bar % chords.size()])
            s.Play(track, 4.0 * bar, Pad(Hz(note + shift), s.Seconds(3.8)), gain);
}

// Bass lines from a one-bar pattern: 'x' root, 'o' octave above, '5' fifth above.
void PlayBass(Session& s, Session::Track& track, const std::vector<Chord>& chords,
              std::string_view bar, double noteBeats, double gain) {
    s.Steps(bar, [&](double beat, char symbol) {
        // `beat` counts from the start of the loop, so dividing by 4 and dropping the fraction
        // gives the bar: beat 9.5 is bar 2 and takes the third chord. The root is kept within MIDI
        // 36 to 47, however high the chord is written.
        const int root = RootIn(chords[static_cast<std::size_t>(beat / 4.0) % chords.size()], 36);
        // Any symbol other than 'o' and '5' plays the root.
        const int note = root + (symbol == 'o' ? 12 : symbol == '5' ? 7 : 0);
        s.Play(track, beat, Bass(Hz(note), s.Seconds(noteBeats)), gain);
    });
}

// Runs up and down the chord in sixteenths (`step` beats apart), `shift` semitones up.
void PlayArpeggio(Session& s, Session::Track& track, const std::vector<Chord>& chords,
                  std::span<const int> order, double step, int shift, auto voice, double gain) {
    // Four bars at a step of 0.5 give 32 notes, eight bars at 0.25 give 128. Both steps are exact
    // in binary, so the truncation drops no note and `beat` does not drift across a bar line.
    const int steps = static_cast<int>(4.0 * s.Bars() / step);
    for (int i = 0; i < steps; ++i) {
        const double beat = i * step;
        const Chord& chord = chords[static_cast<std::size_t>(beat / 4.0) % chords.size()];
        const int index = order[static_cast<std::size_t>(i) % order.size()];
        // An index of 4 or more wraps round the chord an octave higher: 5 is the second note plus
        // 12, and 8 the lowest note plus 24. Indices must not be negative.
        const int note = chord[static_cast<std::size_t>(index % 4)] + shift + 12 * (index / 4);
        s.Play(track, beat, voice(Hz(note)), gain);
    }
}

// These references point into the Session, so a Kit must not outlive it.
struct Kit {
    Session::Track& kick;
    Session::Track& snare;
    Session::Track& hats;
};

Kit AddKit(Session& s) {
    return {s.AddTrack(0.0, 0.05), s.AddTrack(0.1, 0.25), s.AddTrack(-0.3, 0.1)};
}
} // namespace

Clip LobbyLoop() {
    // Four bars at 88 beats per minute are 16 beats, about 10.9 s.
    Session s(88, 4);
    const std::vector<Chord> chords = {
        {48, 52, 55, 59}, {45, 48, 52, 55}, {41, 45, 48, 52}, {43, 47, 50, 55}};
    Rng rng(0x10BB7);
    auto& pad = s.AddTrack(0.0, 0.5);
    auto& bass = s.AddTrack(0.0, 0.1);
    auto& kalimba = s.AddTrack(-0.3, 0.45);
    // AddTrack leaves the echo at zero, which means none, so tracks that want one set it here. The
    // value is in beats: 0.75 is about 0.51 s at this tempo.
    kalimba.echoBeats = 0.75;
    kalimba.echoFeedback = 0.35;
    auto& bubbles = s.AddTrack(0.4, 0.6);
    auto& shaker = s.AddTrack(0.25, 0.2);

    PlayPads(s, pad, chords, 12, 0.1);
    PlayBass(s, bass, chords, "x.......5.......", 1.8, 0.45);
    // Eight entries at half a beat fill exactly one bar, so the figure starts afresh with each
    // chord. Entries 4 and 5 reach into the next octave.
    const int order[] = {0, 2, 3, 5, 4, 2, 3, 1};
    PlayArpeggio(
        s, kalimba, chords, order, 0.5, 24, [](double hz) { return Pluck(hz, 0.35); }, 0.3);
    // Dropping the fraction of the random draw puts each bubble on the sixteenth grid: 6.7 becomes
    // 6, which is beat 1.5 of the bar. Bubbles that fall on the same step simply add up.
    for (int bar = 0; bar < s.Bars(); ++bar)
        for (int i = 0; i < 3; ++i)
            s.Play(bubbles, 4.0 * bar + 0.25 * static_cast<int>(rng.Range(0, 16)),
                   Bubble(rng.Range(500.0, 1400.0), rng.Range(0.05, 0.12)), rng.Range(0.12, 0.25));
    s.Steps("..x...x...x...x.",
            [&](double beat, char) { s.Play(shaker, beat, Hat(rng, false), 0.08); });
    return s.Mixdown(0.8, 0.4);
}

Clip RunLoop() {
    // Eight bars at 120 beats per minute last 16 s.
    Session s(120, 8);
    const std::vector<Chord> chords = {
        {50, 54, 57, 62}, {45, 49, 52, 57}, {47, 50, 54, 59}, {43, 47, 50, 55}};
    // One list for each of the eight bars. The note lengths within a list fill the bar except
    // where a rest is meant, as in the second list, which is silent from beat 2.5 to 3.
    const Melody melody = {
        {{0, 0.5, 66}, {0.5, 0.5, 69}, {1, 1, 74}, {2, 0.5, 73}, {2.5, 0.5, 71}, {3, 1, 69}},
        {{0, 0.5, 69}, {0.5, 0.5, 73}, {1, 1.5, 76}, {3, 1, 73}},
        {{0, 0.5, 71}, {0.5, 0.5, 74}, {1, 1, 78}, {2, 0.5, 76}, {2.5, 0.5, 74}, {3, 1, 73}},
        {{0, 1, 71}, {1, 0.5, 67}, {1.5, 0.5, 69}, {2, 2, 71}},
        {{0, 0.5, 66}, {0.5, 0.5, 69}, {1, 1, 74}, {2, 0.5, 73}, {2.5, 0.5, 71}, {3, 1, 69}},
        {{0, 0.5, 69}, {0.5, 0.5, 73}, {1, 0.5, 76}, {1.5, 0.5, 78}, {2, 1, 76}, {3, 1, 73}},
        {{0, 0.5, 74}, {0.5, 0.5, 78}, {1, 1, 81}, {2, 0.5, 78}, {2.5, 0.5, 76}, {3, 1, 74}},
        {{0, 1, 71}, {1, 1, 73}, {2, 1, 76}, {3, 1, 69}},
    };
    Rng rng(0x4A11);
    Kit kit = AddKit(s);
    auto& bass = s.AddTrack(0.0, 0.05);
    auto& stabs = s.AddTrack(0.35, 0.3);
    auto& marimba = s.AddTrack(-0.2, 0.3);
    auto& lead = s.AddTrack(0.2, 0.35);

    s.Steps("x.....x...x.....", [&](double beat, char) { s.Play(kit.kick, beat, Kick(), 0.9); });
    s.Steps("....x.......x...",
            [&](double beat, char) { s.Play(kit.snare, beat, Clap(rng), 0.45); });
    s.Steps("x.x.x.x.x.x.x.xx",
            [&](double beat, char) { s.Play(kit.hats, beat, Hat(rng, false), 0.18); });
    PlayBass(s, bass, chords, "x.o.x.o.x.o.x.5o", 0.4, 0.5);
    // On each off-beat the whole chord is struck at once, an octave up, so the low gain applies to
    // four notes together.
    s.Steps("..x...x...x...x.", [&](double beat, char) {
        for (int note : chords[static_cast<std::size_t>(beat / 4.0) % chords.size()])
            s.Play(stabs, beat, Pluck(Hz(note + 12), 0.1), 0.12);
    });
    // Marimba and lead play the same melody. The pluck ignores the written length and carries the
    // tune, while the much quieter lead holds each note for 90 percent of its length, leaving a
    // small gap before the next.
    PlayMelody(
        s, marimba, melody, [](double hz, double) { return Pluck(hz, 0.28); }, 0.45);
    PlayMelody(
        s, lead, melody,
        [](double hz, double held) { return Lead(hz, held * 0.9, Wave::Square, 3.0); }, 0.1);
    return s.Mixdown(0.5, 0.5);
}

Clip CrazyLoop() {
    Session s(150, 8);
    const std::vector<Chord> chords = {
        {45, 48, 52, 57}, {41, 45, 48, 53}, {43, 47, 50, 55}, {40, 44, 47, 52}};
    // The first four bars are empty, so this line enters halfway through the loop and then climbs
    // with one long note per bar.
    const Melody rise = {{}, {}, {}, {}, {{0, 4, 76}}, {{0, 4, 77}}, {{0, 4, 79}}, {{0, 4, 80}}};
    Rng rng(0xC4A2);
    Kit kit = AddKit(s);
    auto& bass = s.AddTrack(0.0, 0.05);
    auto& pad = s.AddTrack(0.0, 0.3);
    auto& ostinato = s.AddTrack(0.3, 0.25);
    ostinato.echoBeats = 0.75;
    ostinato.echoFeedback = 0.3;
    auto& line = s.AddTrack(-0.25, 0.35);

    s.Steps("x...x...x...x...", [&](double beat, char) { s.Play(kit.kick, beat, Kick(), 1.0); });
    s.Steps("....x.......x..x",
            [&](double beat, char) { s.Play(kit.snare, beat, Snare(rng), 0.5); });
    // Upper-case symbols mark the accents; Steps passes the symbol on and the gain is chosen from
    // it.
    s.Steps("xxXxxxXxxxXxxxXx", [&](double beat, char symbol) {
        s.Play(kit.hats, beat, Hat(rng, false), symbol == 'X' ? 0.22 : 0.1);
    });
    PlayBass(s, bass, chords, "xxoxxxoxxxoxxxox", 0.2, 0.5);
    PlayPads(s, pad, chords, 12, 0.06);
    // Eight entries at a quarter beat last two beats, so the figure is heard twice per chord.
    const int order[] = {0, 1, 2, 3, 4, 3, 2, 1};
    // The session is captured to turn 0.18 beats into seconds, 0.072 s here. That is shorter than
    // the 0.1 s step, which keeps the notes detached.
    PlayArpeggio(
        s, ostinato, chords, order, 0.25, 12,
        [&s](double hz) { return Lead(hz, s.Seconds(0.18), Wave::Square, 5.0); }, 0.12);
    PlayMelody(
        s, line, rise, [](double hz, double held) { return Lead(hz, held, Wave::Saw, 4.0); }, 0.16);
    return s.Mixdown(0.45, 0.5);
}

Clip GameOverLoop() {
    Session s(80, 4);
    const std::vector<Chord> chords = {
        {50, 53, 57, 60}, {43, 47, 50, 53}, {48, 52, 55, 59}, {45, 48, 52, 55}};
    const Melody melody = {
        {{0, 2, 72}, {2, 2, 69}},
        {{0, 1.5, 71}, {1.5, 0.5, 67}, {2, 2, 65}},
        {{0, 2, 64}, {2, 1, 67}, {3, 1, 71}},
        {{0, 3, 72}, {3, 1, 69}},
    };
    Rng rng(0x6A3E);
    auto& keys = s.AddTrack(-0.2, 0.45);
    auto& pad = s.AddTrack(0.0, 0.5);
    auto& bass = s.AddTrack(0.0, 0.15);
    auto& lead = s.AddTrack(0.2, 0.5);
    lead.echoBeats = 1.0;
    lead.echoFeedback = 0.3;
    auto& bubbles = s.AddTrack(-0.4, 0.6);

    // The chord is indexed by bar without wrapping, which holds because there are four bars and
    // four chords. Raising the bar count means extending the table or wrapping the index.
    for (int bar = 0; bar < s.Bars(); ++bar)
        for (double beat : {0.0, 2.5})
            for (int note : chords[static_cast<std::size_t>(bar)])
                s.Play(keys, 4.0 * bar + beat, Pluck(Hz(note + 12), 0.6), 0.14);
    PlayPads(s, pad, chords, 0, 0.05);
    PlayBass(s, bass, chords, "x...............", 3.8, 0.4);
    PlayMelody(
        s, lead, melody, [](double hz, double held) { return Lead(hz, held, Wave::Triangle, 3.0); },
        0.35);
    // These start anywhere in the loop, off the grid. One that rings past the end is folded onto
    // the start by Mixdown.
    for (int i = 0; i < 5; ++i)
        s.Play(bubbles, rng.Range(0.0, 4.0 * s.Bars()),
               Bubble(rng.Range(400.0, 1000.0), rng.Range(0.06, 0.12)), rng.Range(0.08, 0.15));
    return s.Mixdown(0.85, 0.45);
}

Clip FeverLoop() {
    Session s(140, 8);
    const std::vector<Chord> chords = {
        {43, 47, 50, 55}, {40, 43, 47, 52}, {48, 52, 55, 60}, {50, 54, 57, 62}};
    // Three bars that open both halves of the melody. Only the fourth bar differs: it rises to 86
    // the first time and falls to 74 the second, which leads back to the opening note.
    const std::vector<Note> hookA[] = {
        {{0, 0.5, 74}, {0.5, 0.5, 79}, {1, 0.5, 78}, {1.5, 0.5, 79}, {2, 1, 83}, {3, 1, 81}},
        {{0, 0.5, 79}, {0.5, 0.5, 76}, {1, 1, 79}, {2, 0.5, 83}, {2.5, 0.5, 81}, {3, 1, 79}},
        {{0, 0.5, 76}, {0.5, 0.5, 79}, {1, 1, 84}, {2, 0.5, 83}, {2.5, 0.5, 81}, {3, 1, 79}},
    };
    const Melody melody = {
        hookA[0], hookA[1], hookA[2], {{0, 1, 78}, {1, 1, 81}, {2, 2, 86}},
        hookA[0], hookA[1], hookA[2], {{0, 1, 83}, {1, 0.5, 81}, {1.5, 0.5, 78}, {2, 2, 74}}};
    Rng rng(0xFE7E2);
    Kit kit = AddKit(s);
    // Open hats have their own track, so they can be placed and sent to the room apart from the
    // closed ones.
    auto& open = s.AddTrack(0.3, 0.15);
    auto& bass = s.AddTrack(0.0, 0.05);
    auto& arp = s.AddTrack(-0.35, 0.3);
    arp.echoBeats = 0.75;
    arp.echoFeedback = 0.3;
    auto& lead = s.AddTrack(0.15, 0.3);
    auto& bells = s.AddTrack(0.4, 0.5);

    s.Steps("x...x...x...x...", [&](double beat, char) { s.Play(kit.kick, beat, Kick(), 1.0); });
    s.Steps("....x.......x...",
            [&](double beat, char) { s.Play(kit.snare, beat, Clap(rng), 0.5); });
    s.Steps("x.x.x.x.x.x.x.x.",
            [&](double beat, char) { s.Play(kit.hats, beat, Hat(rng, false), 0.12); });
    s.Steps("..x...x...x...x.",
            [&](double beat, char) { s.Play(open, beat, Hat(rng, true), 0.14); });
    PlayBass(s, bass, chords, "x.o.x.o.x.o.x.oo", 0.35, 0.55);
    // Sixteen sixteenths make one bar: the figure climbs two octaves to entry 8 and comes back to
    // 1, so the next chord begins on its lowest note.
    const int order[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1};
    PlayArpeggio(
        s, arp, chords, order, 0.25, 12,
        [&s](double hz) { return Lead(hz, s.Seconds(0.15), Wave::Saw, 6.0); }, 0.08);
    PlayMelody(
        s, lead, melody,
        [](double hz, double held) { return Lead(hz, held * 0.9, Wave::Square, 5.0); }, 0.14);
    // One bell per bar doubles the chord's top note two octaves up, for example 55 + 24 = 79 in
    // the first bar.
    for (int bar = 0; bar < s.Bars(); ++bar)
        s.Play(bells, 4.0 * bar, Bell(Hz(chords[static_cast<std::size_t>(bar) % 4][3] + 24), 0.3),
               0.15);
    return s.Mixdown(0.55, 0.45);
}

} // namespace sfx
