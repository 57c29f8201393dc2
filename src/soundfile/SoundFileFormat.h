#pragma once

#include <cstdint>
#include <string>

namespace ZQLib::ZQ {

// What a sound file holds, as stored in the file: what the user sees of it before any
// conversion.
struct CSoundFileFormat {
    // The kind of file: "WAV", "RF64", "W64", "AIFF", "AIFF-C", "CAF", "FLAC", "Ogg Vorbis",
    // "Ogg Opus", "MP3", ...
    std::string container;
    // How its samples are stored: "16-bit", "24-bit", "32-bit float", "µ-law", "IMA ADPCM",
    // ...; empty where the container already names the codec (Ogg Vorbis, MP3).
    std::string encoding;
    // The frames of a file that does not say how long it is, until they are counted.
    static constexpr uint64_t kUnknownFrames = UINT64_MAX;

    uint32_t sampleRate = 0;
    uint16_t channels = 0;
    uint64_t frames = 0;  // kUnknownFrames while not known
    // Whether the decoded samples are integers of at most 16 bits (8- or 16-bit PCM in any
    // container, 16-bit FLAC and ALAC, µ-law, A-law, ADPCM): read at their own rate they
    // need no rounding and are copied exactly.
    bool atMost16Bits = false;

    bool FramesKnown() const { return frames != kUnknownFrames; }

    // "48000 Hz, 24-bit, stereo, FLAC"; "44100 Hz, stereo, MP3".
    std::string Describe() const;
    // "mono", "stereo", "6 channels".
    static std::string ChannelsText(uint16_t channels);
};

}  // namespace ZQLib::ZQ
