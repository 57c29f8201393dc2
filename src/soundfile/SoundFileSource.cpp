/*
 * Turns a decoded sound file into planar 16-bit chunks on demand. Start picks one of three paths
 * from the file's format and the target rate: an integer copy (ReadIntegers), float mapping with
 * dither (ReadMapped, then Quantise), or float mapping through libsoxr (Resample, then Quantise).
 * Read hands out frames from output_ and calls Refill whenever output_ is used up; Refill converts
 * at most kChunkFrames frames. Any failure sets failed_ and detail_, and later calls fail without
 * replacing that first detail. Open resets all conversion state, so one object can convert several
 * files in turn.
 */
#include "soundfile/SoundFileSource.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <soxr.h>

namespace ZQLib::ZQ {

uint64_t ConvertedFrameCount(uint64_t frames, uint32_t fileRate, uint32_t targetRate) {
    // A zero file rate would make the division below divide by zero, so the count is kept as it
    // is.
    if (fileRate == targetRate || fileRate == 0) {
        return frames;
    }
    // The count is (2·frames·target + file) / (2·file), which rounds to nearest with halves going
    // up. It is computed in 128 bits, so the product cannot overflow. For example, 1000 frames
    // from 44100 to 48000 give 96044100 / 88200 = 1088.9, which floors to 1088, the nearest frame
    // to 1088.4.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(frames) * targetRate * 2 + fileRate;
    const unsigned __int128 count = scaled / (2 * static_cast<unsigned __int128>(fileRate));
    // Saturates when upsampling pushes the count past 64 bits.
    return count > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(count);
}

CSoundFileSource::~CSoundFileSource() { Close(); }

void CSoundFileSource::Close() {
    // Both members are reset after release, so Close may run again from Open and from the
    // destructor.
    if (resampler_ != nullptr) {
        soxr_delete(resampler_);
        resampler_ = nullptr;
    }
    stream_.Close();
}

bool CSoundFileSource::Fail(const std::string& reason) {
    detail_ = CResultDetail::Of(stream_.Path(), reason);
    failed_ = true;
    return false;
}

bool CSoundFileSource::FailRead() {
    // Takes the stream's own detail, which already holds the path and the decoder's reason.
    detail_ = stream_.Detail();
    failed_ = true;
    return false;
}

bool CSoundFileSource::Open(const std::string& path, CSoundFileStream::ECount count) {
    Close();
    // Clears everything a previous conversion left behind, so a reused object starts unstarted,
    // with no clipped count and no stale detail.
    map_ = {};
    started_ = failed_ = integerPath_ = resamplerDrained_ = false;
    outputFrames_ = delivered_ = converted_ = clipped_ = 0;
    mappedPosition_ = mappedCount_ = outputPosition_ = outputCount_ = 0;
    detail_.Clear();
    if (!stream_.Open(path, count)) {
        return FailRead();
    }
    return true;
}

CSoundFileStream::ECountOutcome CSoundFileSource::CountFrames(const CSoundFileStream::CCountWatch& watch) {
    // Counting decodes the file to its end and reopens the decoder, which would lose the reading
    // position of a conversion already under way.
    if (failed_ || started_) {
        return CSoundFileStream::ECountOutcome::Failed;
    }
    const CSoundFileStream::ECountOutcome outcome = stream_.CountFrames(watch);
    if (outcome == CSoundFileStream::ECountOutcome::Failed) {
        FailRead();
    }
    return outcome;
}

bool CSoundFileSource::Start(uint32_t targetRate, const CChannelMap& map, uint64_t ditherSeed) {
    if (failed_) {
        return false;  // the first failure's detail stays
    }
    if (!stream_.IsOpen() || started_) {
        return Fail(started_ ? "the conversion has already started" : "the file is not open");
    }
    const CSoundFileFormat& format = stream_.Format();
    // OutputFrames has to be known before the first read, so a file whose frames are still
    // uncounted cannot start.
    if (!format.FramesKnown()) {
        return Fail("the file's length is not known: its frames have not been counted");
    }
    if (map.Empty()) {
        return Fail("no channel to read");
    }
    // Map channels count from 0, so a map that reaches channel 2 needs a 3-channel file; the
    // message counts from 1.
    if (map.HighestFileChannel() >= format.channels) {
        return Fail("the file has no channel " + std::to_string(map.HighestFileChannel() + 1) + " (it has " +
                    std::to_string(format.channels) + ")");
    }
    if (targetRate < CSoundFileStream::kMinSampleRate || targetRate > CSoundFileStream::kMaxSampleRate) {
        return Fail("no conversion to " + std::to_string(targetRate) + " Hz");
    }
    map_ = map;
    noise_ = CDitherNoise(ditherSeed);
    const size_t targets = map_.Size();
    const bool resample = format.sampleRate != targetRate;
    // The exact path needs samples of at most 16 bits and no rate change; a mix stays on this path
    // and is averaged in integers.
    integerPath_ = format.atMost16Bits && !resample;
    outputFrames_ = ConvertedFrameCount(format.frames, format.sampleRate, targetRate);

    // Only the buffers that the chosen path uses are allocated; the integer path needs no float
    // buffers.
    if (integerPath_) {
        fileShorts_.assign(size_t{kChunkFrames} * format.channels, 0);
    } else {
        fileFloats_.assign(size_t{kChunkFrames} * format.channels, 0.0f);
        mapped_.assign(size_t{kChunkFrames} * targets, 0.0f);
    }
    // The resampler runs on the mapped target channels rather than the file's channels, so a
    // stereo file mixed to mono is resampled as a single channel.
    if (resample) {
        resampled_.assign(size_t{kChunkFrames} * targets, 0.0f);
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        soxr_error_t error = nullptr;
        resampler_ =
            soxr_create(format.sampleRate, targetRate, static_cast<unsigned>(targets), &error, &io, &quality, &runtime);
        if (resampler_ == nullptr || error != nullptr) {
            return Fail(std::string("resampler: ") + soxr_strerror(error));
        }
    }
    output_.assign(size_t{kChunkFrames} * targets, 0);
    started_ = true;
    return true;
}

bool CSoundFileSource::Read(int16_t* const* channels, uint32_t frames) {
    // Only the first failure records a detail; any read after it returns false and leaves that
    // detail as it is.
    if (!started_ || failed_) {
        if (!failed_) {
            Fail("the conversion has not started");
        }
        return false;
    }
    // Because of this check, Refill never converts past outputFrames_, so outputFrames_ -
    // converted_ stays positive whenever the loop below needs a refill.
    if (frames > RemainingFrames()) {
        return Fail("a read of " + std::to_string(frames) + " frames where " + std::to_string(RemainingFrames()) +
                    " remain");
    }
    uint32_t done = 0;
    while (done < frames) {
        if (outputPosition_ == outputCount_ && !Refill()) {
            return false;
        }
        // A read can cross a chunk boundary. For example, 100 frames read from output position
        // 4050 take 46 frames, then the loop refills and takes 54 more.
        const uint32_t count = std::min(frames - done, outputCount_ - outputPosition_);
        for (size_t t = 0; t < map_.Size(); ++t) {
            if (channels[t] != nullptr) {
                std::memcpy(channels[t] + done, &output_[t * kChunkFrames + outputPosition_], count * sizeof(int16_t));
            }
        }
        outputPosition_ += count;
        done += count;
    }
    delivered_ += frames;
    return true;
}

// Converts the next chunk of output into output_.
bool CSoundFileSource::Refill() {
    // The last chunk is shorter: 10000 output frames come in chunks of 4096, 4096 and 1808.
    const auto frames = static_cast<uint32_t>(std::min<uint64_t>(kChunkFrames, outputFrames_ - converted_));
    bool read = false;
    if (integerPath_) {
        read = ReadIntegers(frames);
    } else if (resampler_ == nullptr) {
        read = ReadMapped(frames);
        if (read) {
            Quantise(mapped_, frames);
        }
    } else {
        read = Resample(frames);
        if (read) {
            Quantise(resampled_, frames);
        }
    }
    // On failure, converted_ and the output positions are left unchanged; failed_ then blocks any
    // retry.
    if (!read) {
        return false;
    }
    converted_ += frames;
    outputPosition_ = 0;
    outputCount_ = frames;
    return true;
}

// The exact path: 16-bit samples as decoded. A mix's average is exact when the two
// samples' sum is even; an odd sum lies halfway between two steps and goes to either
// with equal chance, which is what TPDF dither makes of a half (a mix of identical
// channels thus gives the channel back unchanged).
bool CSoundFileSource::ReadIntegers(uint32_t frames) {
    // The chunk is interleaved: sample i of file channel c lies at i * channels + c.
    if (!stream_.ReadShorts(fileShorts_.data(), frames)) {
        return FailRead();
    }
    const size_t fileChannels = stream_.Format().channels;
    for (size_t t = 0; t < map_.Size(); ++t) {
        const CChannelMap::CFeed feed = map_[t];
        const int16_t* in = fileShorts_.data();
        int16_t* out = &output_[t * kChunkFrames];
        if (!feed.IsMix()) {
            for (uint32_t i = 0; i < frames; ++i) {
                out[i] = in[i * fileChannels + feed.first];
            }
            continue;
        }
        for (uint32_t i = 0; i < frames; ++i) {
            // The sum is taken in 32 bits, so two full-scale samples cannot overflow: 32767 +
            // 32767 = 65534, halved to 32767. The shift rounds down, so -3 gives -2, and the
            // random bit then makes it -2 or -1.
            const int32_t sum = int32_t{in[i * fileChannels + feed.first]} + in[i * fileChannels + feed.second];
            out[i] = static_cast<int16_t>((sum >> 1) + ((sum & 1) != 0 ? noise_.Bit() : 0));
        }
    }
    return true;
}

// Reads `frames` frames as floats into mapped_, one run per target channel.
bool CSoundFileSource::ReadMapped(uint32_t frames) {
    if (!stream_.ReadFloats(fileFloats_.data(), frames)) {
        return FailRead();
    }
    const size_t fileChannels = stream_.Format().channels;
    for (size_t t = 0; t < map_.Size(); ++t) {
        const CChannelMap::CFeed feed = map_[t];
        const float* in = fileFloats_.data();
        float* out = &mapped_[t * kChunkFrames];
        if (!feed.IsMix()) {
            for (uint32_t i = 0; i < frames; ++i) {
                out[i] = in[i * fileChannels + feed.first];
            }
            continue;
        }
        for (uint32_t i = 0; i < frames; ++i) {
            // Halving the sum keeps a mix within full scale whenever both of its inputs are.
            out[i] = 0.5f * (in[i * fileChannels + feed.first] + in[i * fileChannels + feed.second]);
        }
    }
    return true;
}

// Fills resampled_ with `frames` frames from the resampler, feeding it the file chunk by
// chunk. At the end of the file the resampler is flushed; what it gives beyond the
// output count is never asked for, and what it gives less is silence.
bool CSoundFileSource::Resample(uint32_t frames) {
    const size_t targets = map_.Size();
    std::array<const float*, CChannelMap::kMaxTargets> in{};
    std::array<float*, CChannelMap::kMaxTargets> out{};
    uint32_t made = 0;
    while (made < frames) {
        // Once a flush call gives nothing more, the rest of the chunk is silence, which pads the
        // output up to outputFrames_.
        if (resamplerDrained_) {
            for (size_t t = 0; t < targets; ++t) {
                std::fill_n(&resampled_[t * kChunkFrames + made], frames - made, 0.0f);
            }
            break;
        }
        const uint64_t fileLeft = stream_.Format().frames - stream_.Position();
        // A new file chunk is read only after the previous one is fully consumed, because
        // ReadMapped overwrites mapped_ from its start.
        if (mappedPosition_ == mappedCount_ && fileLeft > 0) {
            const auto count = static_cast<uint32_t>(std::min<uint64_t>(kChunkFrames, fileLeft));
            if (!ReadMapped(count)) {
                return false;
            }
            mappedPosition_ = 0;
            mappedCount_ = count;
        }
        // When nothing is left to feed, the file is exhausted and all of it has been taken, so
        // this call flushes the resampler.
        const bool feeding = mappedPosition_ < mappedCount_;
        for (size_t t = 0; t < targets; ++t) {
            in[t] = &mapped_[t * kChunkFrames + mappedPosition_];
            out[t] = &resampled_[t * kChunkFrames + made];
        }
        size_t used = 0;
        size_t given = 0;
        // A null input tells the resampler that the file has ended: it gives out what it
        // still holds.
        const soxr_error_t error =
            soxr_process(resampler_, feeding ? in.data() : nullptr, feeding ? mappedCount_ - mappedPosition_ : 0, &used,
                         out.data(), frames - made, &given);
        if (error != nullptr) {
            return Fail(std::string("resampler: ") + error);
        }
        // The resampler may take only part of the input or give fewer frames than asked for; the
        // next pass of the loop resumes where each one stopped.
        mappedPosition_ += static_cast<uint32_t>(used);
        made += static_cast<uint32_t>(given);
        // The resampler counts as drained only after a flush call yields no frames, since one
        // flush may hand out its tail over several calls.
        resamplerDrained_ = !feeding && given == 0;
    }
    return true;
}

// A fresh TPDF value is drawn for each sample, target after target, so the same seed and file
// always give the same samples.
void CSoundFileSource::Quantise(const std::vector<float>& planar, uint32_t frames) {
    for (size_t t = 0; t < map_.Size(); ++t) {
        const float* in = &planar[t * kChunkFrames];
        int16_t* out = &output_[t * kChunkFrames];
        for (uint32_t i = 0; i < frames; ++i) {
            out[i] = QuantiseTo16(in[i], noise_.Tpdf(), clipped_);
        }
    }
}

}  // namespace ZQLib::ZQ
