#pragma once

// Builders for the bytes of wave files, chunk by chunk, so that each test states the
// exact file it reads; and helpers that move whole files of samples through the library.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wavefile/IWaveFile.h"

namespace wavetest {

using Bytes = std::vector<uint8_t>;

// Appends values in one byte order.
class ByteBuilder {
public:
    explicit ByteBuilder(bool bigEndian) : bigEndian_(bigEndian) {}
    ByteBuilder& Id(std::string_view fourCharacters);
    ByteBuilder& U16(uint16_t value);
    ByteBuilder& U32(uint32_t value);
    ByteBuilder& Append(const Bytes& more);
    const Bytes& bytes() const { return bytes_; }

private:
    bool bigEndian_;
    Bytes bytes_;
};

Bytes Concat(std::initializer_list<Bytes> parts);

// One chunk: id, size (the body's length unless given), body, and a pad byte 0 when the
// body's length is odd and `pad` is set.
Bytes Chunk(bool bigEndian, std::string_view id, const Bytes& body, std::optional<uint32_t> sizeField = {},
            bool pad = true);
// A container: id, size (4 + children unless given), form type, children.
Bytes Container(bool bigEndian, std::string_view id, std::string_view formType, const Bytes& children,
                std::optional<uint32_t> sizeField = {});

Bytes Riff(const Bytes& children, std::optional<uint32_t> sizeField = {});
Bytes Form(const Bytes& children, std::optional<uint32_t> sizeField = {});

// "fmt " body: 16 bytes, or 18 with the extra size field.
Bytes FormatBody(uint16_t formatTag, uint16_t channels, uint32_t sampleRate, uint16_t bitsPerSample,
                 bool withExtraSize = false);
Bytes FormatChunk(uint16_t channels, uint32_t sampleRate, uint16_t bitsPerSample = 16);

// The ten bytes of an 80-bit extended number as stored in AIFF.
using ExtendedBytes = std::array<uint8_t, 10>;
inline constexpr ExtendedBytes kRate44100 = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
inline constexpr ExtendedBytes kRate48000 = {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0};
inline constexpr ExtendedBytes kRate32000 = {0x40, 0x0D, 0xFA, 0x00, 0, 0, 0, 0, 0, 0};

Bytes CommonBody(uint16_t channels, uint32_t frames, uint16_t sampleSize, const ExtendedBytes& rate);
Bytes CommonChunk(uint16_t channels, uint32_t frames, const ExtendedBytes& rate = kRate44100, uint16_t sampleSize = 16);
Bytes SoundDataChunk(const Bytes& samples, uint32_t offset = 0);

// Interleaved frames; samples[c][i] is frame i of channel c.
using Channels = std::vector<std::vector<int16_t>>;
Bytes SampleBytes(bool bigEndian, const Channels& samples);
std::vector<int16_t> Interleave(const Channels& samples);
// A deterministic signal with full-scale extremes and every byte pattern mixed in.
Channels TestSignal(size_t channels, size_t frames, uint32_t seed = 1);

void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
Bytes ReadFile(const std::filesystem::path& path);

// Reads `frames` frames of `channels` channels from an opened, positioned file, 16 per
// call and the rest in a last short call. Empty result on any failure.
std::optional<std::vector<int16_t>> ReadAllFrames(ZQLib::ZQ::IWaveFile& file, size_t channels, size_t frames);
// Loads, opens and reads the whole file. Nothing on any failure.
struct LoadedWave {
    ZQLib::ZQ::CWaveFileInfo info;
    std::vector<int16_t> interleaved;
};
std::optional<LoadedWave> LoadWholeFile(const std::filesystem::path& path);

// The export sequence: ModeCreate, SeekToData(0), WriteSamples per 16 frames (the signal
// padded with silence to whole blocks), Close; then a second object with ModeUpdate
// and WriteHeader. The frame count in the header is the padded count.
bool ExportLikeTheConverter(const std::filesystem::path& path, ZQLib::ZQ::EWaveFileType type, uint32_t sampleRate,
                            const Channels& samples);

}  // namespace wavetest
