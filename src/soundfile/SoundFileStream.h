#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/ResultDetail.h"
#include "soundfile/SoundFileFormat.h"

struct sf_private_tag;

namespace ZQLib::ZQ {

// A sound file of any kind that libsndfile reads, opened for reading its frames in
// order, interleaved. Only regular files are opened, and opening never waits (a named
// pipe or a device is refused at once). A file whose audio ends before the frames it
// announces, or fails to decode part-way, fails the read that meets the end: it never
// turns into silence.
class CSoundFileStream {
public:
    static constexpr uint16_t kMaxChannels = 64;
    static constexpr uint32_t kMinSampleRate = 1000;
    static constexpr uint32_t kMaxSampleRate = 768000;

    CSoundFileStream() = default;
    ~CSoundFileStream();
    CSoundFileStream(const CSoundFileStream&) = delete;
    CSoundFileStream& operator=(const CSoundFileStream&) = delete;

    // What Open does with a file that does not say how long it is (a streamed FLAC or a
    // cut Ogg file): decode it once to count its frames, or leave them unknown
    // (CSoundFileFormat::kUnknownFrames) until CountFrames.
    enum class ECount { Now, Later };

    // Opens the file and reads its format. Fails, with the detail set, for anything but a
    // readable sound file of 1 to kMaxChannels channels at a rate from kMinSampleRate to
    // kMaxSampleRate whose data is complete.
    bool Open(const std::string& path, ECount count = ECount::Now);
    void Close();

    // Asked after each stretch of a count with the bytes of the file read so far and the
    // file's size; false stops the count.
    using CCountWatch = std::function<bool(uint64_t bytesRead, uint64_t fileBytes)>;
    enum class ECountOutcome { Counted, Stopped, Failed };
    // Decodes the file once to its end to count its frames, when they are not known, and
    // starts it again. Failed, with the detail set, for a file that fails to decode;
    // Stopped when `watch` said so, the frames still unknown.
    ECountOutcome CountFrames(const CCountWatch& watch = {});
    bool IsOpen() const { return file_ != nullptr; }

    const CSoundFileFormat& Format() const { return format_; }
    const std::string& Path() const { return path_; }
    // The frames read so far.
    uint64_t Position() const { return position_; }

    // Reads the next `frames` frames, interleaved, into `samples` (frames × channels
    // values): 16-bit integers as decoded, or floats with full scale at ±1 (integer
    // samples are scaled, float samples are as stored). Reading past the frames the file
    // announced fails, and so does a file that delivers fewer.
    bool ReadShorts(int16_t* samples, uint32_t frames);
    bool ReadFloats(float* samples, uint32_t frames);

    const CResultDetail& Detail() const { return detail_; }

private:
    bool Fail(const std::string& reason);
    bool OpenDecoder();
    bool CheckFormat();
    bool CheckComplete();
    bool CheckRead(uint64_t got, uint32_t frames);
    // Reads `frames` whole frames with `read` (sf_readf_short or sf_readf_float).
    template <typename Sample, typename ReadFunction>
    bool ReadFrames(Sample* samples, uint32_t frames, ReadFunction read);

    std::string path_;
    int fd_ = -1;
    uint64_t fileBytes_ = 0;
    sf_private_tag* file_ = nullptr;
    int sndfileFormat_ = 0;
    bool aiffc_ = false;
    CSoundFileFormat format_;
    uint64_t position_ = 0;
    CResultDetail detail_;
};

}  // namespace ZQLib::ZQ
