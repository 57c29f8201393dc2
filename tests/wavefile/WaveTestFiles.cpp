/*
 * Builds RIFF/WAVE and FORM/AIFF byte images for the tests and drives the library's IWaveFile over
 * real files. ByteBuilder appends four-character ids and 16- or 32-bit integers in the byte order
 * chosen at construction. Chunk and Container use it to wrap bodies with size fields that are
 * computed unless a test overrides them. TestSignal and Interleave produce and flatten
 * deterministic per-channel samples. LoadWholeFile and ExportLikeTheConverter move samples in
 * CChannelBlock batches, and the exporter writes every block first, then reopens the file in
 * ModeUpdate to write the header.
 */
#include "WaveTestFiles.h"

#include <fstream>
#include <iterator>
#include <memory>

#include "base/BinaryFileStream.h"

namespace wavetest {

using ZQLib::CBinaryFileStream;
using ZQLib::ZQ::CChannelBlock;
using ZQLib::ZQ::CChannelBlockList;
using ZQLib::ZQ::CWaveFileInfo;
using ZQLib::ZQ::EWaveFileType;
using ZQLib::ZQ::IWaveFile;

// Always writes exactly four bytes: longer ids are cut and shorter ones padded with zero bytes.
ByteBuilder& ByteBuilder::Id(std::string_view fourCharacters) {
    for (size_t i = 0; i < 4; ++i) {
        bytes_.push_back(i < fourCharacters.size() ? static_cast<uint8_t>(fourCharacters[i]) : 0);
    }
    return *this;
}

ByteBuilder& ByteBuilder::U16(uint16_t value) {
    const uint8_t low = static_cast<uint8_t>(value), high = static_cast<uint8_t>(value >> 8);
    if (bigEndian_) {
        bytes_.insert(bytes_.end(), {high, low});
    } else {
        bytes_.insert(bytes_.end(), {low, high});
    }
    return *this;
}

// Writes two 16-bit halves in order. For example, 0x00010203 gives 00 01 02 03 big-endian and 03
// 02 01 00 little-endian.
ByteBuilder& ByteBuilder::U32(uint32_t value) {
    if (bigEndian_) {
        U16(static_cast<uint16_t>(value >> 16)).U16(static_cast<uint16_t>(value));
    } else {
        U16(static_cast<uint16_t>(value)).U16(static_cast<uint16_t>(value >> 16));
    }
    return *this;
}

ByteBuilder& ByteBuilder::Append(const Bytes& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The default size field is the body length without the pad byte, and sizeField lets a test write
// a size that disagrees with the body. With pad set, an odd body gets one zero byte: body "abc"
// gives 8 + 3 + 1 = 12 bytes with size field 3.
Bytes Chunk(bool bigEndian, std::string_view id, const Bytes& body, std::optional<uint32_t> sizeField, bool pad) {
    ByteBuilder out(bigEndian);
    out.Id(id).U32(sizeField.value_or(static_cast<uint32_t>(body.size()))).Append(body);
    if (pad && body.size() % 2 != 0) {
        out.Append({0});
    }
    return out.bytes();
}

Bytes Container(bool bigEndian, std::string_view id, std::string_view formType, const Bytes& children,
                std::optional<uint32_t> sizeField) {
    ByteBuilder out(bigEndian);
    // The root size counts the 4-byte form type and the children but not the 8-byte id and size
    // header. For example, 40 bytes of children give 44.
    out.Id(id).U32(sizeField.value_or(static_cast<uint32_t>(4 + children.size()))).Id(formType).Append(children);
    return out.bytes();
}

Bytes Riff(const Bytes& children, std::optional<uint32_t> sizeField) {
    return Container(false, "RIFF", "WAVE", children, sizeField);
}

Bytes Form(const Bytes& children, std::optional<uint32_t> sizeField) {
    return Container(true, "FORM", "AIFF", children, sizeField);
}

Bytes FormatBody(uint16_t formatTag, uint16_t channels, uint32_t sampleRate, uint16_t bitsPerSample,
                 bool withExtraSize) {
    // Block align is bytes per frame, with the sample size rounded up to whole bytes. For example,
    // 2 channels of 16 bits give 4, and the byte rate at 44100 Hz is 44100 * 4 = 176400.
    const uint16_t align = static_cast<uint16_t>(channels * ((bitsPerSample + 7) / 8));
    ByteBuilder out(false);
    out.U16(formatTag).U16(channels).U32(sampleRate).U32(sampleRate * align).U16(align).U16(bitsPerSample);
    // Appends a zero extra-size field, making the body 18 bytes instead of 16.
    if (withExtraSize) {
        out.U16(0);
    }
    return out.bytes();
}

// Format tag 1 with no extra-size field.
Bytes FormatChunk(uint16_t channels, uint32_t sampleRate, uint16_t bitsPerSample) {
    return Chunk(false, "fmt ", FormatBody(1, channels, sampleRate, bitsPerSample));
}

// Builds 18 big-endian bytes: channels, frame count and sample size, followed by the 10 rate bytes
// copied as given.
Bytes CommonBody(uint16_t channels, uint32_t frames, uint16_t sampleSize, const ExtendedBytes& rate) {
    ByteBuilder out(true);
    out.U16(channels).U32(frames).U16(sampleSize).Append(Bytes(rate.begin(), rate.end()));
    return out.bytes();
}

// Takes the rate before the sample size, the reverse of CommonBody's parameter order.
Bytes CommonChunk(uint16_t channels, uint32_t frames, const ExtendedBytes& rate, uint16_t sampleSize) {
    return Chunk(true, "COMM", CommonBody(channels, frames, sampleSize, rate));
}

// An offset and a block-size field of 0 come before the samples, so the chunk size is
// samples.size() + 8.
Bytes SoundDataChunk(const Bytes& samples, uint32_t offset) {
    ByteBuilder body(true);
    body.U32(offset).U32(0).Append(samples);
    return Chunk(true, "SSND", body.bytes());
}

Bytes SampleBytes(bool bigEndian, const Channels& samples) {
    ByteBuilder out(bigEndian);
    for (int16_t value : Interleave(samples)) {
        out.U16(static_cast<uint16_t>(value));
    }
    return out.bytes();
}

// The frame count comes from the first channel, and an empty channel list gives an empty result.
std::vector<int16_t> Interleave(const Channels& samples) {
    std::vector<int16_t> interleaved;
    const size_t frames = samples.empty() ? 0 : samples.front().size();
    for (size_t i = 0; i < frames; ++i) {
        for (const auto& channel : samples) {
            interleaved.push_back(channel[i]);
        }
    }
    return interleaved;
}

Channels TestSignal(size_t channels, size_t frames, uint32_t seed) {
    Channels signal(channels, std::vector<int16_t>(frames));
    // The seed is scrambled by a multiply. The state then carries on from channel to channel
    // instead of restarting.
    uint32_t state = seed * 2654435761u + 1;
    for (size_t c = 0; c < channels; ++c) {
        for (size_t i = 0; i < frames; ++i) {
            // A linear congruential step, with the sample taken from the top 16 bits of the 32-bit
            // state.
            state = state * 1664525u + 1013904223u;
            int16_t value = static_cast<int16_t>(state >> 16);
            // Frames 3, 100, 197, … are forced to INT16_MIN and frames 5, 94, 183, … to INT16_MAX,
            // so any signal of at least 6 frames holds both extremes.
            if (i % 97 == 3) {
                value = INT16_MIN;
            } else if (i % 89 == 5) {
                value = INT16_MAX;
            }
            signal[c][i] = value;
        }
    }
    return signal;
}

// Truncates any existing file, and write errors are not reported.
void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as an empty byte vector.
Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Uses one CChannelBlock per channel, filled by each ReadSamples call and copied out frame by
// frame in interleaved order. Reads go in steps of kFrameCount, the last step shorter when frames
// is not a multiple of it. frames 0 makes no call and returns an empty vector. A failed read
// discards everything already read.
std::optional<std::vector<int16_t>> ReadAllFrames(IWaveFile& file, size_t channels, size_t frames) {
    std::vector<CChannelBlock> blocks(channels);
    CChannelBlockList list;
    for (CChannelBlock& block : blocks) {
        list.push_back(&block);
    }
    std::vector<int16_t> interleaved;
    interleaved.reserve(channels * frames);
    for (size_t done = 0; done < frames; done += CChannelBlock::kFrameCount) {
        const auto count = static_cast<uint16_t>(std::min<size_t>(CChannelBlock::kFrameCount, frames - done));
        if (!file.ReadSamples(&list, count)) {
            return std::nullopt;
        }
        for (size_t i = 0; i < count; ++i) {
            for (const CChannelBlock& block : blocks) {
                interleaved.push_back(block.samples[i]);
            }
        }
    }
    return interleaved;
}

// The header parse supplies the type, channel count and frame count that drive every later step.
// Failure anywhere, Close included, gives nullopt.
std::optional<LoadedWave> LoadWholeFile(const std::filesystem::path& path) {
    LoadedWave loaded{CWaveFileInfo(path.string(), EWaveFileType::Unknown), {}};
    if (!loaded.info.Load()) {
        return std::nullopt;
    }
    std::unique_ptr<IWaveFile> file = ZQLib::ZQ::CreateWaveFile(loaded.info.type);
    // SeekToData(0) places the reader at the first frame before the block reads.
    if (!file || !file->Open(path.string(), CBinaryFileStream::ModeRead) || !file->SeekToData(0)) {
        return std::nullopt;
    }
    auto samples = ReadAllFrames(*file, loaded.info.channels, loaded.info.frameCount);
    if (!samples || !file->Close()) {
        return std::nullopt;
    }
    loaded.interleaved = std::move(*samples);
    return loaded;
}

bool ExportLikeTheConverter(const std::filesystem::path& path, EWaveFileType type, uint32_t sampleRate,
                            const Channels& samples) {
    const size_t frames = samples.empty() ? 0 : samples.front().size();
    // Rounds up, so a partial final block is still written.
    const size_t blockCount = (frames + CChannelBlock::kFrameCount - 1) / CChannelBlock::kFrameCount;
    {
        // An inner scope, so the writer object is destroyed before the header pass reopens the
        // file.
        std::unique_ptr<IWaveFile> file = ZQLib::ZQ::CreateWaveFile(type);
        if (!file || !file->Open(path.string(), CBinaryFileStream::ModeCreate) || !file->SeekToData(0)) {
            return false;
        }
        std::vector<CChannelBlock> blocks(samples.size());
        CChannelBlockList list;
        for (CChannelBlock& block : blocks) {
            list.push_back(&block);
        }
        for (size_t b = 0; b < blockCount; ++b) {
            for (size_t c = 0; c < samples.size(); ++c) {
                // Clearing the block first pads the final block with zeros past the last real
                // frame.
                blocks[c].samples.fill(0);
                for (size_t i = 0; i < CChannelBlock::kFrameCount && b * 16 + i < frames; ++i) {
                    blocks[c].samples[i] = samples[c][b * 16 + i];
                }
            }
            if (!file->WriteSamples(&list)) {
                return false;
            }
        }
        if (!file->Close()) {
            return false;
        }
    }
    // The header pass reopens the finished file in ModeUpdate and writes the channel count, the
    // rate and blockCount * kFrameCount frames, a count that includes the zero padding of the last
    // block.
    CWaveFileInfo info(path.string(), type);
    info.channels = static_cast<uint16_t>(samples.size());
    info.sampleRate = sampleRate;
    info.frameCount = static_cast<uint32_t>(blockCount * CChannelBlock::kFrameCount);
    std::unique_ptr<IWaveFile> header = ZQLib::ZQ::CreateWaveFile(type);
    return header->Open(path.string(), CBinaryFileStream::ModeUpdate) && header->WriteHeader(&info) && header->Close();
}

}  // namespace wavetest
