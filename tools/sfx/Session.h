#pragma once

#include "tools/sfx/Clip.h"
#include "tools/sfx/Instruments.h"

#include <deque>
#include <string_view>

namespace sfx {

// A loop of whole 4/4 bars being composed: tracks of notes placed by beat, mixed to stereo
// through one shared room. Whatever rings past the last bar (note tails, echoes, the room) is
// folded back onto the first bars, so the last sample runs straight into the first.
class Session {
public:
    struct Track {
        double pan = 0;  // -1 left .. 1 right
        double send = 0; // share sent to the room
        double echoBeats = 0;
        double echoFeedback = 0;
        std::vector<float> buffer;
    };

    Session(double bpm, int bars);

    double Seconds(double beats) const { return beats * 60.0 / _bpm; }
    int Bars() const { return _bars; }

    Track& AddTrack(double pan, double send);
    void Play(Track& track, double beat, const Voice& voice, double gain);

    // Calls hit(beat, symbol) for every symbol but '.' of a one-bar pattern of sixteenths,
    // repeated over every bar.
    template <class Hit> void Steps(std::string_view bar, Hit hit) const {
        for (int b = 0; b < _bars; ++b)
            for (std::size_t i = 0; i < bar.size(); ++i)
                if (bar[i] != '.') hit(4.0 * b + 0.25 * static_cast<double>(i), bar[i]);
    }

    Clip Mixdown(double roomSize, double roomDamping) const;

private:
    double _bpm;
    int _bars;
    std::deque<Track> _tracks; // stable references for AddTrack's callers
};

} // namespace sfx
