/*
 * Moves 16-bit samples between a stream's interleaved frames and per-channel blocks of 16 frames.
 * ReadAny and WriteAny check their arguments, choose a byte-swapping or plain instantiation from
 * the stream's byte order, and call ReadFrames or WriteFrames. These pick a path by channel count:
 * mono straight between block and stream (for writing only without swapping), a whole stereo block
 * in one fixed transfer, frames wider than the buffer in pieces, or otherwise as many whole frames
 * per transfer as fit. buffer_ stages the interleaved bytes of every path but the direct mono one.
 */
#include "wavefile/InterleavedSampleTransfer.h"

#include <algorithm>
#include <cstring>

namespace ZQLib::ZQ {

namespace {

constexpr size_t kSampleBytes = 2;
// How many 2-byte samples kBufferBytes holds; the next constant divides this by the 16 frames of a
// block.
constexpr size_t kSamplesPerBuffer = CInterleavedSampleTransfer::kBufferBytes / kSampleBytes;
// Up to this many channels a whole block of 16 frames fits the buffer.
constexpr size_t kWholeBlockChannels = kSamplesPerBuffer / CChannelBlock::kFrameCount;

template <bool swap>
inline int16_t LoadSample(const unsigned char* bytes) {
    // memcpy reads the two bytes without needing alignment; the swap reverses them, e.g. 0x1234
    // becomes 0x3412.
    uint16_t value;
    std::memcpy(&value, bytes, kSampleBytes);
    if constexpr (swap) {
        value = static_cast<uint16_t>((value >> 8) | (value << 8));
    }
    return static_cast<int16_t>(value);
}

template <bool swap>
inline void StoreSample(unsigned char* bytes, int16_t sample) {
    auto value = static_cast<uint16_t>(sample);
    if constexpr (swap) {
        value = static_cast<uint16_t>((value >> 8) | (value << 8));
    }
    std::memcpy(bytes, &value, kSampleBytes);
}

// The stream reverses every multi-byte value unless its order is little-endian.
inline bool NeedsSwap(const CBinaryFileStream& stream) { return stream.GetByteOrder() != LittleEndian; }

// Frames [firstFrame, firstFrame + frames) of the buffer, whole frames of `channels`
// samples, go to (or come from) every block, channel by channel. A fixed channel count
// (1 or 2) lets the compiler unroll and vectorise; 0 means `blocks.size()`.
template <bool swap, size_t fixedChannels>
void Deinterleave(const unsigned char* bytes, size_t firstFrame, size_t frames, const CChannelBlockList& blocks) {
    // A sample of channel c in frame i lies (i * channels + c) * 2 bytes in, e.g. frame 2, channel
    // 1 of 3 channels at byte 14; a null block is skipped, so its bytes are read but dropped.
    const size_t channels = fixedChannels != 0 ? fixedChannels : blocks.size();
    for (size_t c = 0; c < channels; ++c) {
        CChannelBlock* block = blocks[c];
        if (block == nullptr) {
            continue;
        }
        int16_t* samples = block->samples.data() + firstFrame;
        const unsigned char* source = bytes + c * kSampleBytes;
        for (size_t i = 0; i < frames; ++i) {
            samples[i] = LoadSample<swap>(source + i * channels * kSampleBytes);
        }
    }
}

// A stereo frame as one 32-bit word: left sample first in the file.
template <bool swap>
inline uint32_t StereoFrame(int16_t left, int16_t right) {
    uint16_t l = static_cast<uint16_t>(left);
    uint16_t r = static_cast<uint16_t>(right);
    if constexpr (swap) {
        l = static_cast<uint16_t>((l >> 8) | (l << 8));
        r = static_cast<uint16_t>((r >> 8) | (r << 8));
    }
    return uint32_t{l} | (uint32_t{r} << 16);
}

template <bool swap, size_t fixedChannels>
void Interleave(unsigned char* bytes, size_t firstFrame, size_t frames, const CChannelBlockList& blocks) {
    if constexpr (fixedChannels == 2) {
        // Whole frames at a time, which the compiler turns into vector unpacking.
        const int16_t* left = blocks[0]->samples.data() + firstFrame;
        const int16_t* right = blocks[1]->samples.data() + firstFrame;
        for (size_t i = 0; i < frames; ++i) {
            const uint32_t frame = StereoFrame<swap>(left[i], right[i]);
            std::memcpy(bytes + i * 2 * kSampleBytes, &frame, sizeof(frame));
        }
        return;
    }
    const size_t channels = fixedChannels != 0 ? fixedChannels : blocks.size();
    for (size_t c = 0; c < channels; ++c) {
        const int16_t* samples = blocks[c]->samples.data() + firstFrame;
        unsigned char* target = bytes + c * kSampleBytes;
        for (size_t i = 0; i < frames; ++i) {
            StoreSample<swap>(target + i * channels * kSampleBytes, samples[i]);
        }
    }
}

template <bool swap>
void DeinterleaveAny(const unsigned char* bytes, size_t firstFrame, size_t frames, const CChannelBlockList& blocks) {
    // One and two channels get a constant stride; every other count uses the size of the list at
    // run time.
    switch (blocks.size()) {
    case 1:
        return Deinterleave<swap, 1>(bytes, firstFrame, frames, blocks);
    case 2:
        return Deinterleave<swap, 2>(bytes, firstFrame, frames, blocks);
    default:
        return Deinterleave<swap, 0>(bytes, firstFrame, frames, blocks);
    }
}

template <bool swap>
void InterleaveAny(unsigned char* bytes, size_t firstFrame, size_t frames, const CChannelBlockList& blocks) {
    switch (blocks.size()) {
    case 1:
        return Interleave<swap, 1>(bytes, firstFrame, frames, blocks);
    case 2:
        return Interleave<swap, 2>(bytes, firstFrame, frames, blocks);
    default:
        return Interleave<swap, 0>(bytes, firstFrame, frames, blocks);
    }
}

// For frames wider than the buffer: the samples of one frame in pieces.
template <bool swap>
bool ReadWideFrame(CBinaryFileStream& stream, unsigned char* buffer, size_t frame, const CChannelBlockList& blocks) {
    // One frame in pieces of at most kSamplesPerBuffer samples: with N of them and 2N + 3
    // channels, three reads of N, N and 3 samples.
    for (size_t first = 0; first < blocks.size(); first += kSamplesPerBuffer) {
        const size_t count = std::min(kSamplesPerBuffer, blocks.size() - first);
        stream.ReadRaw(buffer, static_cast<std::streamsize>(count * kSampleBytes));
        if (stream.fail()) {
            return false;
        }
        for (size_t i = 0; i < count; ++i) {
            if (CChannelBlock* block = blocks[first + i]) {
                block->samples[frame] = LoadSample<swap>(buffer + i * kSampleBytes);
            }
        }
    }
    return true;
}

template <bool swap>
bool WriteWideFrame(CBinaryFileStream& stream, unsigned char* buffer, size_t frame, const CChannelBlockList& blocks) {
    for (size_t first = 0; first < blocks.size(); first += kSamplesPerBuffer) {
        const size_t count = std::min(kSamplesPerBuffer, blocks.size() - first);
        for (size_t i = 0; i < count; ++i) {
            StoreSample<swap>(buffer + i * kSampleBytes, blocks[first + i]->samples[frame]);
        }
        stream.WriteRaw(buffer, static_cast<std::streamsize>(count * kSampleBytes));
        if (stream.fail()) {
            return false;
        }
    }
    return true;
}

template <bool swap>
bool ReadFrames(CBinaryFileStream& stream, unsigned char* buffer, const CChannelBlockList& blocks, size_t frameCount) {
    const size_t channels = blocks.size();
    // A null mono block falls through to the general path below, which still reads the bytes and
    // skips the block.
    if (channels == 1 && blocks[0] != nullptr) {
        // Mono: the file's samples are the block's samples, straight in.
        int16_t* samples = blocks[0]->samples.data();
        if (frameCount == CChannelBlock::kFrameCount) {
            // A full block is read with a fixed length of 32 bytes; fewer frames use a run-time
            // length.
            stream.ReadRawFixed<CChannelBlock::kFrameCount * kSampleBytes>(samples);
        } else {
            stream.ReadRaw(samples, static_cast<std::streamsize>(frameCount * kSampleBytes));
        }
        if (stream.fail()) {
            return false;
        }
        if constexpr (swap) {
            // The swap works in place on each sample, which is read before it is overwritten.
            for (size_t i = 0; i < frameCount; ++i) {
                samples[i] = LoadSample<true>(reinterpret_cast<const unsigned char*>(samples + i));
            }
        }
        return true;
    }
    // Frames wider than the buffer are read one at a time, each in pieces.
    if (channels > kSamplesPerBuffer) {
        for (size_t frame = 0; frame < frameCount; ++frame) {
            if (!ReadWideFrame<swap>(stream, buffer, frame, blocks)) {
                return false;
            }
        }
        return true;
    }
    if (channels == 2 && frameCount == CChannelBlock::kFrameCount) {
        // A whole stereo block, the other common case.
        stream.ReadRawFixed<2 * CChannelBlock::kFrameCount * kSampleBytes>(buffer);
        if (stream.fail()) {
            return false;
        }
        Deinterleave<swap, 2>(buffer, 0, CChannelBlock::kFrameCount, blocks);
        return true;
    }
    // Up to kWholeBlockChannels channels a block needs one read; wider, each read takes whole
    // frames only, e.g. with room for 100 samples and 12 channels, 8 frames, so 16 frames take two
    // reads.
    const size_t framesPerBuffer =
        channels <= kWholeBlockChannels ? CChannelBlock::kFrameCount : kSamplesPerBuffer / channels;
    for (size_t first = 0; first < frameCount; first += framesPerBuffer) {
        // The last read may be short, e.g. 5 frames requested with 16 per read give one read of 5.
        const size_t frames = std::min(framesPerBuffer, frameCount - first);
        stream.ReadRaw(buffer, static_cast<std::streamsize>(frames * channels * kSampleBytes));
        if (stream.fail()) {
            return false;
        }
        DeinterleaveAny<swap>(buffer, first, frames, blocks);
    }
    return true;
}

template <bool swap>
bool WriteFrames(CBinaryFileStream& stream, unsigned char* buffer, const CChannelBlockList& blocks) {
    constexpr size_t frameCount = CChannelBlock::kFrameCount;
    const size_t channels = blocks.size();
    // Mono without swapping writes the block's samples straight out; mono with swapping goes
    // through the general path to be swapped in the buffer.
    if (channels == 1 && !swap) {
        stream.WriteRawFixed<frameCount * kSampleBytes>(blocks[0]->samples.data());
        return !stream.fail();
    }
    if (channels > kSamplesPerBuffer) {
        for (size_t frame = 0; frame < frameCount; ++frame) {
            if (!WriteWideFrame<swap>(stream, buffer, frame, blocks)) {
                return false;
            }
        }
        return true;
    }
    // Writes always cover a whole 16-frame block, so stereo takes one fixed 64-byte write.
    if (channels == 2) {
        Interleave<swap, 2>(buffer, 0, frameCount, blocks);
        stream.WriteRawFixed<2 * frameCount * kSampleBytes>(buffer);
        return !stream.fail();
    }
    const size_t framesPerBuffer = channels <= kWholeBlockChannels ? frameCount : kSamplesPerBuffer / channels;
    for (size_t first = 0; first < frameCount; first += framesPerBuffer) {
        const size_t frames = std::min(framesPerBuffer, frameCount - first);
        // Each pass stores frames [first, first + frames) interleaved at the buffer's start before
        // writing them.
        InterleaveAny<swap>(buffer, first, frames, blocks);
        stream.WriteRaw(buffer, static_cast<std::streamsize>(frames * channels * kSampleBytes));
        if (stream.fail()) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool CInterleavedSampleTransfer::ReadAny(CBinaryFileStream& stream, const CChannelBlockList& blocks,
                                         uint16_t frameCount) {
    // A block holds 16 frames, so a larger count fails before any byte is read.
    if (frameCount > CChannelBlock::kFrameCount) {
        return false;
    }
    // Zero frames or no channels succeed without touching the stream.
    if (frameCount == 0 || blocks.empty()) {
        return true;
    }
    // The swap choice is made once per call, so the inner loops carry no byte-order test.
    return NeedsSwap(stream) ? ReadFrames<true>(stream, buffer_, blocks, frameCount)
                             : ReadFrames<false>(stream, buffer_, blocks, frameCount);
}

bool CInterleavedSampleTransfer::WriteAny(CBinaryFileStream& stream, const CChannelBlockList& blocks) {
    // A null entry fails the call before any byte is written; an empty list then succeeds, writing
    // nothing.
    if (std::find(blocks.begin(), blocks.end(), nullptr) != blocks.end()) {
        return false;
    }
    if (blocks.empty()) {
        return true;
    }
    return NeedsSwap(stream) ? WriteFrames<true>(stream, buffer_, blocks) : WriteFrames<false>(stream, buffer_, blocks);
}

}  // namespace ZQLib::ZQ
