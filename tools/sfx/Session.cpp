/*
 * Notes are summed into one mono buffer per track, and Mixdown turns the tracks into a stereo
 * loop. It works on a stretch longer than the loop so that tails, echoes and reverb can ring out,
 * and then folds the excess back. Mixdown leaves the tracks unchanged.
 */
#include "tools/sfx/Session.h"

#include <algorithm>
#include <cmath>

namespace sfx {
namespace {
constexpr double kTailSeconds = 5.0; // long enough for the room and the echoes to die away

std::vector<double> WithEcho(const Session::Track& track, double echoSeconds, std::size_t length) {
    std::vector<double> dry(track.buffer.begin(), track.buffer.end());
    // The padding comes first so that the echo has silence to repeat into.
    dry.resize(length, 0.0);
    if (echoSeconds <= 0) return dry;
    Echo echo(echoSeconds, track.echoFeedback, 3500.0);
    for (double& s : dry)
        s += 0.45 * echo.Process(s);
    return dry;
}
} // namespace

Session::Session(double bpm, int bars) : _bpm(bpm), _bars(bars) {}

Session::Track& Session::AddTrack(double pan, double send) {
    _tracks.push_back(Track{pan, send, 0.0, 0.0, {}});
    return _tracks.back();
}

void Session::Play(Track& track, double beat, const Voice& voice, double gain) {
    Mix(track.buffer, Seconds(beat), voice, gain);
}

Clip Session::Mixdown(double roomSize, double roomDamping) const {
    // For example, eight bars at 120 beats per minute are 32 beats, or 16 s of frames.
    const std::size_t loop = ToFrames(Seconds(4.0 * _bars));
    std::size_t length = loop;
    for (const Track& t : _tracks)
        length = std::max(length, t.buffer.size());
    length += ToFrames(kTailSeconds);

    std::vector<double> left(length, 0.0), right(length, 0.0), send(length, 0.0);
    for (const Track& t : _tracks) {
        const std::vector<double> dry = WithEcho(t, Seconds(t.echoBeats), length);
        // Equal-power panning: the squares of the two gains add up to 2 at any position. Centre
        // gives 1 on both sides, and -1 gives about 1.41 left and 0 right.
        const double angle = (std::clamp(t.pan, -1.0, 1.0) + 1.0) * kPi / 4.0;
        const double gl = std::cos(angle) * std::sqrt(2.0), gr = std::sin(angle) * std::sqrt(2.0);
        for (std::size_t i = 0; i < length; ++i) {
            left[i] += gl * dry[i];
            right[i] += gr * dry[i];
            send[i] += t.send * dry[i];
        }
    }
    Reverb room(roomSize, roomDamping);
    for (std::size_t i = 0; i < length; ++i) {
        const auto [l, r] = room.Process(send[i]);
        left[i] += l;
        right[i] += r;
    }

    Clip clip{{std::vector<float>(loop, 0.0f), std::vector<float>(loop, 0.0f)}};
    for (std::size_t i = 0; i < length; ++i) {
        // Frame loop + 10 is added to frame 10, and a tail longer than the loop wraps more than
        // once.
        clip.channels[0][i % loop] += static_cast<float>(left[i]);
        clip.channels[1][i % loop] += static_cast<float>(right[i]);
    }
    return clip;
}

} // namespace sfx
