/*
 * Holds the one current device, headless from first use. SetDevice destroys the old one, so a
 * reference from device() must not be kept across it.
 */
#include "engine/audio/AudioDevice.h"
#include "engine/audio/HeadlessAudioDevice.h"

namespace eng {
namespace {
std::unique_ptr<AudioDevice>& Current() {
    static std::unique_ptr<AudioDevice> device = std::make_unique<HeadlessAudioDevice>();
    return device;
}
} // namespace

AudioDevice& Audio::device() {
    return *Current();
}

void Audio::SetDevice(std::unique_ptr<AudioDevice> device) {
    Current() = device ? std::move(device) : std::make_unique<HeadlessAudioDevice>();
}

} // namespace eng
