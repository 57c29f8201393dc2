/*
 * Formats a file's properties as text for people, in the order rate, encoding, channel count and
 * container.
 */
#include "soundfile/SoundFileFormat.h"

namespace ZQLib::ZQ {

std::string CSoundFileFormat::ChannelsText(uint16_t channels) {
    switch (channels) {
    case 1:
        return "mono";
    case 2:
        return "stereo";
    default:
        return std::to_string(channels) + " channels";
    }
}

std::string CSoundFileFormat::Describe() const {
    std::string text = std::to_string(sampleRate) + " Hz, ";
    // Containers that already name their codec leave encoding empty; skipping it here avoids a
    // doubled comma.
    if (!encoding.empty()) {
        text += encoding + ", ";
    }
    return text + ChannelsText(channels) + ", " + container;
}

}  // namespace ZQLib::ZQ
