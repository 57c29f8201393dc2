#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/ResultDetail.h"
#include "soundfile/ChannelMap.h"
#include "soundfile/Dither.h"
#include "soundfile/SoundFileFormat.h"
#include "soundfile/SoundFileStream.h"

struct soxr;

namespace ZQLib::ZQ {

// The number of frames that `frames` frames at `fileRate` become at `targetRate`: the
// exact count rounded to the nearest whole frame, halves up, so that the converted
// audio lasts as long as the file to within half a frame (sox gives the same count).
// Equal rates keep the count.
uint64_t ConvertedFrameCount(uint64_t frames, uint32_t fileRate, uint32_t targetRate);

// Any sound file, converted on the fly into 16-bit samples at a target rate, one
// deinterleaved buffer per target channel: the source an import reads block by block.
//
// - A file whose samples are integers of at most 16 bits, at the target rate, is copied
//   exactly: the decoded samples, not a float round trip.
// - Otherwise every sample is rounded to 16 bits with TPDF dither; a file at another
//   rate is first resampled by libsoxr at its very-high-quality setting.
// - Samples that do not fit in 16 bits are saturated and counted (ClippedSamples).
// - The number of frames delivered is known before the first read (OutputFrames): the
//   resampler's output is cut or padded with silence to exactly that many.
//
// Memory stays the same whatever the file's length: the file is converted a chunk at a
// time into buffers allocated once by Start, and reads are served from them, so a read
// of 16 frames is a copy.
class CSoundFileSource {
public:
    static constexpr uint32_t kChunkFrames = 4096;
    static constexpr uint64_t kDefaultDitherSeed = 0x7A71'6361'7264'0001u;

    CSoundFileSource() = default;
    ~CSoundFileSource();
    CSoundFileSource(const CSoundFileSource&) = delete;
    CSoundFileSource& operator=(const CSoundFileSource&) = delete;

    // Opens the file and reads its format (CSoundFileStream::Open): regular files only.
    // The frames of a file that does not say how long it is are counted now, or with
    // ECount::Later left unknown until CountFrames.
    bool Open(const std::string& path, CSoundFileStream::ECount count = CSoundFileStream::ECount::Now);
    // The file's own format; valid after a successful Open.
    const CSoundFileFormat& Format() const { return stream_.Format(); }
    // Counts the frames of a file opened with ECount::Later (CSoundFileStream::CountFrames);
    // `watch` may stop it. After Failed, LastDetail says why.
    CSoundFileStream::ECountOutcome CountFrames(const CSoundFileStream::CCountWatch& watch);

    // Sets up the conversion to `targetRate` with the file's channels taken by `map`
    // (each file channel the map names must exist). Allocates every buffer the
    // conversion uses. `ditherSeed` chooses the dither's sequence. Called once, after Open
    // and, for a file that does not say how long it is, after its frames are counted.
    bool Start(uint32_t targetRate, const CChannelMap& map, uint64_t ditherSeed = kDefaultDitherSeed);

    // The frames the conversion delivers in all, and those not read yet.
    uint64_t OutputFrames() const { return outputFrames_; }
    uint64_t RemainingFrames() const { return outputFrames_ - delivered_; }
    size_t TargetChannels() const { return map_.Size(); }
    // Whether the file's rate differs from the target's.
    bool Resamples() const { return resampler_ != nullptr; }
    // Whether the samples are the file's own, unchanged.
    bool CopiesExactly() const { return integerPath_ && !map_.HasMix(); }

    // Fills channels[t][0 .. frames) with the next `frames` frames of target channel t,
    // for every target channel; a null entry drops that channel's samples. Fails, with
    // the detail set, when the file cannot be read or decoded to the end, and for more
    // frames than remain; every read after a failure fails.
    bool Read(int16_t* const* channels, uint32_t frames);

    // Samples saturated so far because the signal exceeded 16-bit full scale.
    uint64_t ClippedSamples() const { return clipped_; }
    const CResultDetail& LastDetail() const { return detail_; }

    void Close();

private:
    bool Fail(const std::string& reason);
    bool FailRead();
    bool Refill();
    bool ReadIntegers(uint32_t frames);
    bool ReadMapped(uint32_t frames);
    bool Resample(uint32_t frames);
    void Quantise(const std::vector<float>& planar, uint32_t frames);

    CSoundFileStream stream_;
    CChannelMap map_;
    bool started_ = false;
    bool failed_ = false;
    bool integerPath_ = false;
    uint64_t outputFrames_ = 0;
    uint64_t delivered_ = 0;
    uint64_t converted_ = 0;
    uint64_t clipped_ = 0;
    CDitherNoise noise_{kDefaultDitherSeed};
    soxr* resampler_ = nullptr;
    bool resamplerDrained_ = false;

    // The file's interleaved frames of one chunk, as read.
    std::vector<int16_t> fileShorts_;
    std::vector<float> fileFloats_;
    // Per target channel, kChunkFrames each: the mapped input, unread from mappedPosition_
    // to mappedCount_; the resampler's output.
    std::vector<float> mapped_;
    uint32_t mappedPosition_ = 0;
    uint32_t mappedCount_ = 0;
    std::vector<float> resampled_;
    // Per target channel, kChunkFrames each: converted samples, unread from
    // outputPosition_ to outputCount_.
    std::vector<int16_t> output_;
    uint32_t outputPosition_ = 0;
    uint32_t outputCount_ = 0;

    CResultDetail detail_;
};

}  // namespace ZQLib::ZQ
