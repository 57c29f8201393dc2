// The operations of the wave file objects: sizes, header bytes, positioning, and moving
// samples in blocks of 16 frames.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "WaveTestFiles.h"
#include "base/BinaryFileStream.h"
#include "support/TempDir.h"
#include "wavefile/FormAiffFile.h"
#include "wavefile/IWaveFile.h"
#include "wavefile/RiffWaveFile.h"

namespace {

using namespace wavetest;
using ZQLib::CBinaryFileStream;
using ZQLib::ZQ::CBlockRange;
using ZQLib::ZQ::CChannelBlock;
using ZQLib::ZQ::CChannelBlockList;
using ZQLib::ZQ::CreateWaveFile;
using ZQLib::ZQ::CWaveFileInfo;
using ZQLib::ZQ::EWaveFileType;
using ZQLib::ZQ::IWaveFile;

// Both types, for tests that must hold for each.
constexpr EWaveFileType kBothTypes[] = {EWaveFileType::Riff, EWaveFileType::Aiff};

// AIFF sample data is big-endian and RIFF data little-endian, as the byte-order test below checks.
bool IsBigEndian(EWaveFileType type) { return type == EWaveFileType::Aiff; }

// A file of the given type holding `samples`, as a third-party writer would lay it out:
// a few chunks the library does not know around the sample data.
Bytes WaveWithSamples(EWaveFileType type, const Channels& samples) {
    // One entry of samples per channel; the count must fit 16 bits.
    const auto channels = static_cast<uint16_t>(samples.size());
    const Bytes data = SampleBytes(IsBigEndian(type), samples);
    if (type == EWaveFileType::Riff) {
        // Unknown LIST and id3 chunks before and after the data must be skipped.
        return Riff(Concat({FormatChunk(channels, 44100), Chunk(false, "LIST", {'I', 'N', 'F', 'O'}),
                            Chunk(false, "data", data), Chunk(false, "id3 ", {1, 2, 3})}));
    }
    // Comment and annotation chunks surround the common and sound data chunks.
    return Form(Concat(
        {Chunk(true, "COMT", {0, 0}), CommonChunk(channels, 0), SoundDataChunk(data), Chunk(true, "ANNO", {'x'})}));
}

// Owns one block per channel and a list pointing at them in the same order, for the read and write
// calls.
class BlockList {
public:
    // blocks_ is sized once here and never resized, so the pointers taken below stay valid.
    explicit BlockList(size_t channels) : blocks_(channels) {
        for (CChannelBlock& block : blocks_) {
            list_.push_back(&block);
        }
    }
    CChannelBlockList* list() { return &list_; }
    CChannelBlock& operator[](size_t channel) { return blocks_[channel]; }

private:
    std::vector<CChannelBlock> blocks_;
    CChannelBlockList list_;
};

class WaveFileTest : public ::testing::Test {
protected:
    // Null when Open fails, which is why callers test the pointer before calling SeekToData.
    std::unique_ptr<IWaveFile> OpenForReading(EWaveFileType type) {
        std::unique_ptr<IWaveFile> wave = CreateWaveFile(type);
        if (!wave->Open(file.string(), CBinaryFileStream::ModeRead)) {
            return nullptr;
        }
        return wave;
    }

    zqtest::TempDir dir;
    std::filesystem::path file = dir.path() / "wave.bin";
};

// Unknown and out-of-range values give no object at all.
TEST_F(WaveFileTest, CreatesOneObjectPerKnownType) {
    EXPECT_NE(dynamic_cast<ZQLib::ZQ::CRiffWaveFile*>(CreateWaveFile(EWaveFileType::Riff).get()), nullptr);
    EXPECT_NE(dynamic_cast<ZQLib::ZQ::CFormAiffFile*>(CreateWaveFile(EWaveFileType::Aiff).get()), nullptr);
    EXPECT_EQ(CreateWaveFile(EWaveFileType::Unknown), nullptr);
    EXPECT_EQ(CreateWaveFile(static_cast<EWaveFileType>(7)), nullptr);
}

// The range counts 16-frame blocks of two-byte samples: 1000 blocks of 2 channels are 64000 bytes
// plus the 46-byte RIFF or 54-byte AIFF header, 1000 mono blocks are 32000 + 46, and an empty
// range is the header alone.
TEST_F(WaveFileTest, PredictsFileSize) {
    struct Case {
        EWaveFileType type;
        CBlockRange range;
        uint32_t channels;
        uint64_t size;
    };
    const Case cases[] = {
        {EWaveFileType::Riff, {0, 1000}, 2, 64046},
        {EWaveFileType::Aiff, {0, 1000}, 2, 64054},
        {EWaveFileType::Riff, {500, 1500}, 1, 32046},
        {EWaveFileType::Aiff, {7, 7}, 2, 54},
        // Beyond 4 GiB the estimate must not wrap to a small number.
        {EWaveFileType::Riff, {0, 0x10000000}, 2, 46 + uint64_t{0x10000000} * 64},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CreateWaveFile(c.type)->GetFileSize(&c.range, c.channels), c.size);
    }
}

TEST_F(WaveFileTest, WritesTheRiffHeaderByteForByte) {
    // The file is made full size in advance and filled with 0x5A, so any byte WriteHeader leaves
    // alone stays visible.
    WriteFile(file, Bytes(46 + 88200, 0x5A));
    std::unique_ptr<IWaveFile> wave = CreateWaveFile(EWaveFileType::Riff);
    ASSERT_TRUE(wave->Open(file.string(), CBinaryFileStream::ModeUpdate));
    CWaveFileInfo info(file.string(), EWaveFileType::Riff);
    info.channels = 1;
    info.sampleRate = 44100;
    // 44100 mono 16-bit frames make 88200 data bytes, the size the header must announce.
    info.frameCount = 44100;
    ASSERT_TRUE(wave->WriteHeader(&info));
    ASSERT_TRUE(wave->Close());
    const Bytes bytes = ReadFile(file);
    // Writing the header changes no length.
    ASSERT_EQ(bytes.size(), 46u + 88200u);
    const Bytes header(bytes.begin(), bytes.begin() + 46);
    const Bytes expected = {'R',  'I',  'F',  'F', 0xAE, 0x58, 0x01, 0x00, 'W', 'A', 'V', 'E',  // 88238
                            'f',  'm',  't',  ' ', 18,   0,    0,    0,                         //
                            1,    0,    1,    0,   0x44, 0xAC, 0,    0,                         // PCM, mono, 44100
                            0x88, 0x58, 0x01, 0,                                                // byte rate 88200
                            2,    0,    16,   0,   0,    0,                                     // align, bits, extra
                            'd',  'a',  't',  'a', 0x88, 0x58, 0x01, 0x00};                     // 88200
    EXPECT_EQ(header, expected);
    EXPECT_EQ(bytes.back(), 0x5A);  // the samples are left alone
}

TEST_F(WaveFileTest, WritesTheAiffHeaderByteForByte) {
    // Writes header and samples the way the converter does; 48000 stereo frames are 192000 bytes.
    ASSERT_TRUE(ExportLikeTheConverter(file, EWaveFileType::Aiff, 48000, TestSignal(2, 48000)));
    const Bytes bytes = ReadFile(file);
    ASSERT_EQ(bytes.size(), 54u + 192000u);
    const Bytes header(bytes.begin(), bytes.begin() + 54);
    const Bytes expected = {'F',  'O',  'R',  'M',  0x00, 0x02, 0xEE, 0x2E, 'A', 'I', 'F', 'F',  // 192046
                            'C',  'O',  'M',  'M',  0,    0,    0,    18,                        //
                            0,    2,    0,    0,    0xBB, 0x80, 0,    16,                        // stereo, 48000 frames
                            0x40, 0x0E, 0xBB, 0x80, 0,    0,    0,    0,    0,   0,              // 48000 Hz
                            'S',  'S',  'N',  'D',  0x00, 0x02, 0xEE, 0x08,                      // 192008
                            0,    0,    0,    0,    0,    0,    0,    0};                        // offset, block size
    EXPECT_EQ(header, expected);
}

TEST_F(WaveFileTest, AiffHeaderStoresTheRateAsExtended) {
    struct Case {
        uint32_t rate;
        Bytes stored;
    };
    const Case cases[] = {
        {44100, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
        {48000, {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
        {32000, {0x40, 0x0D, 0xFA, 0x00, 0, 0, 0, 0, 0, 0}},
        {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        // Room for the 54-byte header and 16 mono frames of 2 bytes each.
        WriteFile(file, Bytes(54 + 32, 0));
        std::unique_ptr<IWaveFile> wave = CreateWaveFile(EWaveFileType::Aiff);
        ASSERT_TRUE(wave->Open(file.string(), CBinaryFileStream::ModeUpdate));
        CWaveFileInfo info(file.string(), EWaveFileType::Aiff);
        info.channels = 1;
        info.sampleRate = c.rate;
        info.frameCount = 16;
        ASSERT_TRUE(wave->WriteHeader(&info));
        ASSERT_TRUE(wave->Close());
        const Bytes bytes = ReadFile(file);
        // Bytes 28 to 37 follow the 12-byte FORM header, the 8-byte COMM header and its channel,
        // frame and bit fields of 2 + 4 + 2 bytes.
        EXPECT_EQ(Bytes(bytes.begin() + 28, bytes.begin() + 38), c.stored);
        CWaveFileInfo loaded(file.string());
        // Loading back must recover the whole rate, 0 included, from the stored extended value.
        ASSERT_TRUE(loaded.Load());
        EXPECT_EQ(loaded.sampleRate, c.rate);
        EXPECT_EQ(loaded.frameCount, 16u);
    }
}

TEST_F(WaveFileTest, ExportedFilesReadBackSampleForSample) {
    struct Case {
        EWaveFileType type;
        size_t channels;
        uint32_t rate;
    };
    const Case cases[] = {
        {EWaveFileType::Riff, 1, 44100},   {EWaveFileType::Riff, 2, 48000}, {EWaveFileType::Riff, 3, 32000},
        {EWaveFileType::Aiff, 1, 32000},   {EWaveFileType::Aiff, 2, 44100}, {EWaveFileType::Aiff, 5, 48000},
        {EWaveFileType::Riff, 300, 8000},   // a block spans more than one buffer
        {EWaveFileType::Aiff, 4100, 8000},  // a frame spans more than one buffer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.type) << " " << c.channels << "ch");
        // Each case starts with no file, so nothing of the previous case remains.
        std::filesystem::remove(file);
        // 40 full blocks of 16 frames per channel.
        const Channels signal = TestSignal(c.channels, 16 * 40, static_cast<uint32_t>(c.channels));
        ASSERT_TRUE(ExportLikeTheConverter(file, c.type, c.rate, signal));
        const auto loaded = LoadWholeFile(file);
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->info.type, c.type);
        EXPECT_EQ(loaded->info.channels, c.channels);
        EXPECT_EQ(loaded->info.sampleRate, c.rate);
        EXPECT_EQ(loaded->info.frameCount, 16u * 40);
        // Every sample of every channel must come back in interleaved order.
        EXPECT_EQ(loaded->interleaved, Interleave(signal));
    }
}

TEST_F(WaveFileTest, ReadsThirdPartyLayoutsInBlocksAndShortLastBlocks) {
    for (EWaveFileType type : kBothTypes) {
        // The large counts exceed the channel counts that the export test marks as spanning more
        // than one buffer.
        for (size_t channels : {1u, 2u, 7u, 400u, 4100u}) {
            SCOPED_TRACE(::testing::Message() << static_cast<int>(type) << " " << channels << "ch");
            // 53 frames: three full blocks and a short last block of 5.
            const Channels signal = TestSignal(channels, 16 * 3 + 5, 9);
            WriteFile(file, WaveWithSamples(type, signal));
            const auto loaded = LoadWholeFile(file);
            ASSERT_TRUE(loaded.has_value());
            EXPECT_EQ(loaded->interleaved, Interleave(signal));
        }
    }
}

TEST_F(WaveFileTest, NullEntryConsumesItsChannelAndZeroFramesReadNothing) {
    for (EWaveFileType type : kBothTypes) {
        SCOPED_TRACE(static_cast<int>(type));
        const Channels signal = TestSignal(3, 32, 4);
        WriteFile(file, WaveWithSamples(type, signal));
        auto wave = OpenForReading(type);
        ASSERT_TRUE(wave && wave->SeekToData(0));
        BlockList blocks(3);
        // The middle entry is null, so its channel is read past but stored nowhere.
        CChannelBlockList withGap = {&blocks[0], nullptr, &blocks[2]};
        // Zero frames succeed and move nothing, so the next read still starts at frame 0.
        ASSERT_TRUE(wave->ReadSamples(&withGap, 0));
        ASSERT_TRUE(wave->ReadSamples(&withGap, 16));
        for (size_t i = 0; i < 16; ++i) {
            EXPECT_EQ(blocks[0].samples[i], signal[0][i]);
            // The block behind the null entry keeps the zeros it was constructed with.
            EXPECT_EQ(blocks[1].samples[i], 0);
            // Channel 2 still lines up, so channel 1's samples were consumed even though they were
            // not stored.
            EXPECT_EQ(blocks[2].samples[i], signal[2][i]);
        }
        // The next call continues at frame 16 for all three channels.
        ASSERT_TRUE(wave->ReadSamples(blocks.list(), 16));
        for (size_t c = 0; c < 3; ++c) {
            for (size_t i = 0; i < 16; ++i) {
                EXPECT_EQ(blocks[c].samples[i], signal[c][16 + i]);
            }
        }
        EXPECT_TRUE(wave->Close());
    }
}

TEST_F(WaveFileTest, RefusesMoreThanOneBlockPerCallAndNullLists) {
    WriteFile(file, WaveWithSamples(EWaveFileType::Riff, TestSignal(1, 64)));
    auto wave = OpenForReading(EWaveFileType::Riff);
    ASSERT_TRUE(wave && wave->SeekToData(0));
    BlockList blocks(1);
    EXPECT_FALSE(wave->ReadSamples(blocks.list(), 17));  // the block holds 16 frames
    // A null list is refused when frames are asked for.
    EXPECT_FALSE(wave->ReadSamples(nullptr, 16));
    // With zero frames a null list is accepted and nothing is read.
    EXPECT_TRUE(wave->ReadSamples(nullptr, 0));
    // Refused calls do not leave the file in a failed state; a valid read still works.
    EXPECT_TRUE(wave->ReadSamples(blocks.list(), 16));
}

TEST_F(WaveFileTest, ShortReadFailsAndStaysFailed) {
    for (EWaveFileType type : kBothTypes) {
        SCOPED_TRACE(static_cast<int>(type));
        // 20 frames: one full block, then only 4 of the next 16.
        WriteFile(file, WaveWithSamples(type, TestSignal(2, 20)));
        auto wave = OpenForReading(type);
        ASSERT_TRUE(wave && wave->SeekToData(0));
        BlockList blocks(2);
        EXPECT_TRUE(wave->ReadSamples(blocks.list(), 16));
        EXPECT_FALSE(wave->ReadSamples(blocks.list(), 16));  // runs into the trailing chunk's end
        // After the short read every call fails: a one-frame read, a new seek and Close.
        EXPECT_FALSE(wave->ReadSamples(blocks.list(), 1));
        EXPECT_FALSE(wave->SeekToData(0));
        EXPECT_FALSE(wave->Close());
    }
}

TEST_F(WaveFileTest, WriteRefusesNullEntriesWithoutWriting) {
    std::unique_ptr<IWaveFile> wave = CreateWaveFile(EWaveFileType::Riff);
    ASSERT_TRUE(wave->Open(file.string(), CBinaryFileStream::ModeCreate));
    ASSERT_TRUE(wave->SeekToData(0));
    BlockList blocks(2);
    CChannelBlockList withGap = {&blocks[0], nullptr};
    // A null entry makes WriteSamples refuse the whole call and write nothing.
    EXPECT_FALSE(wave->WriteSamples(&withGap));
    EXPECT_FALSE(wave->WriteSamples(nullptr));
    ASSERT_TRUE(wave->WriteSamples(blocks.list()));
    ASSERT_TRUE(wave->Close());
    // Only the one accepted call wrote: 46 header bytes and 16 frames of 2 channels at 2 bytes
    // each.
    EXPECT_EQ(std::filesystem::file_size(file), 46u + 64u);
}

TEST_F(WaveFileTest, WritesBigEndianSamplesForAiffAndLittleEndianForRiff) {
    for (EWaveFileType type : kBothTypes) {
        SCOPED_TRACE(static_cast<int>(type));
        std::filesystem::remove(file);
        std::unique_ptr<IWaveFile> wave = CreateWaveFile(type);
        ASSERT_TRUE(wave->Open(file.string(), CBinaryFileStream::ModeCreate));
        ASSERT_TRUE(wave->SeekToData(0));
        BlockList blocks(2);
        // Channel 0 frame 0, channel 1 frame 0, and channel 0 frame 15, the second-to-last sample
        // of the interleaved data.
        blocks[0].samples[0] = 0x1234;
        blocks[1].samples[0] = -2;
        blocks[0].samples[15] = INT16_MIN;
        ASSERT_TRUE(wave->WriteSamples(blocks.list()));
        ASSERT_TRUE(wave->Close());
        const Bytes bytes = ReadFile(file);
        // Header sizes differ: 46 bytes for RIFF, 54 for AIFF.
        const size_t header = type == EWaveFileType::Riff ? 46 : 54;
        ASSERT_EQ(bytes.size(), header + 64);
        const Bytes first(bytes.begin() + header, bytes.begin() + header + 4);
        // The last four bytes are frame 15 of channel 0, then of channel 1, which is zero.
        const Bytes last(bytes.end() - 4, bytes.end());
        if (type == EWaveFileType::Riff) {
            // 0x1234 low byte first, then -2 as 0xFFFE low byte first.
            EXPECT_EQ(first, (Bytes{0x34, 0x12, 0xFE, 0xFF}));
            EXPECT_EQ(last, (Bytes{0x00, 0x80, 0x00, 0x00}));
        } else {
            EXPECT_EQ(first, (Bytes{0x12, 0x34, 0xFF, 0xFE}));
            EXPECT_EQ(last, (Bytes{0x80, 0x00, 0x00, 0x00}));
        }
    }
}

TEST_F(WaveFileTest, SeekToDataFindsTheFirstDataChunkAndAppliesTheOffset) {
    const Bytes first = SampleBytes(false, {{1, 2, 3, 4}});
    const Bytes second = SampleBytes(false, {{9, 9, 9, 9}});
    // The LIST body has 5 bytes, so the walk must skip its pad byte to find the format chunk; a
    // second data chunk follows the first.
    WriteFile(file, Riff(Concat({Chunk(false, "LIST", {'I', 'N', 'F', 'O', 'x'}), FormatChunk(1, 44100),
                                 Chunk(false, "data", first), Chunk(false, "data", second)})));
    auto wave = OpenForReading(EWaveFileType::Riff);
    // The offset is in bytes: 4 bytes pass the first two mono samples, so reading starts at 3.
    ASSERT_TRUE(wave && wave->SeekToData(4));
    BlockList blocks(1);
    ASSERT_TRUE(wave->ReadSamples(blocks.list(), 2));
    EXPECT_EQ(blocks[0].samples[0], 3);
    EXPECT_EQ(blocks[0].samples[1], 4);
    // After Rewind, SeekToData finds the first data chunk again, not the second.
    ASSERT_TRUE(wave->Rewind());
    ASSERT_TRUE(wave->SeekToData(0));
    ASSERT_TRUE(wave->ReadSamples(blocks.list(), 1));
    EXPECT_EQ(blocks[0].samples[0], 1);
}

TEST_F(WaveFileTest, AiffSamplesStartBehindTheBlockSizeWhateverTheOffsetField) {
    // The sound data chunk comes before the common chunk and has 2 in its offset field, yet the
    // samples start right after the block size field.
    WriteFile(file, Form(Concat({SoundDataChunk(SampleBytes(true, {{5, 6, 7}}), 2), CommonChunk(1, 3)})));
    auto wave = OpenForReading(EWaveFileType::Aiff);
    ASSERT_TRUE(wave && wave->SeekToData(0));
    BlockList blocks(1);
    ASSERT_TRUE(wave->ReadSamples(blocks.list(), 3));
    EXPECT_EQ(blocks[0].samples[0], 5);
    EXPECT_EQ(blocks[0].samples[2], 7);
}

TEST_F(WaveFileTest, SeekToDataFailsWithoutDataChunk) {
    // A format chunk and a LIST chunk but no data chunk, so there is nothing to seek to.
    WriteFile(file, Riff(Concat({FormatChunk(1, 44100), Chunk(false, "LIST", {'I', 'N', 'F', 'O'})})));
    auto wave = OpenForReading(EWaveFileType::Riff);
    ASSERT_TRUE(wave);
    EXPECT_FALSE(wave->SeekToData(0));
}

TEST_F(WaveFileTest, OpenChecksTheRootOnlyForReading) {
    // A RIFF root whose form type is not WAVE.
    WriteFile(file, Container(false, "RIFF", "AVI ", FormatChunk(1, 44100)));
    EXPECT_FALSE(CreateWaveFile(EWaveFileType::Riff)->Open(file.string(), CBinaryFileStream::ModeRead));
    // Neither reader accepts it in read mode.
    EXPECT_FALSE(CreateWaveFile(EWaveFileType::Aiff)->Open(file.string(), CBinaryFileStream::ModeRead));
    std::unique_ptr<IWaveFile> update = CreateWaveFile(EWaveFileType::Riff);
    // In update mode the root is not checked, and the name given is kept.
    EXPECT_TRUE(update->Open(file.string(), CBinaryFileStream::ModeUpdate));
    EXPECT_EQ(update->GetFileName(), file.string());

    const std::string absent = (dir.path() / "absent.wav").string();
    for (int32_t mode : {CBinaryFileStream::ModeRead, CBinaryFileStream::ModeUpdate}) {
        // A missing file fails in both modes.
        EXPECT_FALSE(CreateWaveFile(EWaveFileType::Riff)->Open(absent, mode));
    }
    // The failed update creates no file.
    EXPECT_FALSE(std::filesystem::exists(absent));
}

TEST_F(WaveFileTest, HeaderIsRefusedWhenItsSizesWouldNotFit31Bits) {
    // An empty file, so any byte written would change its size.
    WriteFile(file, {});
    for (EWaveFileType type : kBothTypes) {
        std::unique_ptr<IWaveFile> wave = CreateWaveFile(type);
        ASSERT_TRUE(wave->Open(file.string(), CBinaryFileStream::ModeUpdate));
        CWaveFileInfo info(file.string(), type);
        info.channels = 2;
        info.sampleRate = 44100;
        info.frameCount = 0x20000000;  // 2 GiB of samples
        // 2^29 frames of 2 channels at 2 bytes are 2^31 bytes, more than 31 bits hold, so the
        // header is refused.
        EXPECT_FALSE(wave->WriteHeader(&info));
    }
    // Neither refused header wrote anything.
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

}  // namespace
