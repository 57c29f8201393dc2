#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cardfs/CardBuilder.h"
#include "cardfs/CardVolume.h"
#include "codec/BlockEncoder.h"
#include "convert/ProgressUI.h"
#include "support/TempDir.h"

namespace zqtest {

// A take encoded by the recorder's codec: its compressed blocks and what the decoder
// makes of them.
struct EncodedTake {
    std::vector<uint8_t> blocks;
    std::vector<int16_t> decoded;
};
EncodedTake EncodeTake(const std::vector<int16_t>& samples, int width,
                       ZQLib::ZQ::EEncoderQuality quality = ZQLib::ZQ::EEncoderQuality::Standard);

// Decodes `count` blocks of a take from block `first` on, carrying `link`.
std::vector<int16_t> Decode(const std::vector<uint8_t>& blocks, int width, size_t first, size_t count, int32_t& link);

// A music-like mono signal of `blocks` blocks: a few tones under an envelope.
std::vector<int16_t> Tones(uint32_t blocks, uint32_t seed = 1);

// The decoded audio of an event region as the track reader plays it: faded over
// `fadeBlocks` blocks at both ends.
std::vector<int16_t> Faded(std::vector<int16_t> samples, int32_t fadeBlocks);

// A 16-bit PCM RIFF WAVE file, written by hand (not through the library under test).
void WriteWav(const std::filesystem::path& path, uint16_t channels, uint32_t rate,
              const std::vector<int16_t>& interleaved);

// What an export wrote: the format from its 46-byte header and its samples.
struct WavContent {
    uint16_t channels = 0;
    uint32_t rate = 0;
    std::vector<int16_t> samples;  // interleaved
};
WavContent ReadOurWav(const std::filesystem::path& path);

// Progress that records its calls and cancels at a chosen position.
class RecordingProgress : public ZQLib::ZQ::IProgressUI {
public:
    explicit RecordingProgress(int64_t cancelAt = -1) : cancelAt_(cancelAt) {}
    void SetRange(const ZQLib::ZQ::CBlockRange& range) override {
        ++rangeCalls;
        range_ = range;
    }
    bool SetPosition(uint32_t position) override {
        ++positionCalls;
        lastPosition = position;
        if (onPosition)
            onPosition(position);
        return static_cast<int64_t>(position) != cancelAt_;
    }
    void SetTitle(const std::string&) override {}

    int rangeCalls = 0;
    int positionCalls = 0;
    uint32_t lastPosition = 0;
    ZQLib::ZQ::CBlockRange range_;
    std::function<void(uint32_t)> onPosition;

private:
    int64_t cancelAt_;
};

}  // namespace zqtest
