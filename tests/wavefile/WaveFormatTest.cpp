// What CWaveFileInfo::Load reports for RIFF WAVE and AIFF headers, one table per format.

#include <gtest/gtest.h>

#include <string>

#include "WaveTestFiles.h"
#include "support/TempDir.h"
#include "wavefile/WaveFileInfo.h"

namespace {

using namespace wavetest;
using ZQLib::ZQ::CWaveFileInfo;
using ZQLib::ZQ::EWaveFileType;

// One row of a format table. Load must return loads, and the three expected values are checked
// only when loads is true, so rows that must fail leave them at their zero defaults.
struct FormatCase {
    const char* name;
    Bytes bytes;
    bool loads;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t frameCount = 0;
};

// A little-endian data chunk of size filler bytes. The tables derive frames from this size: for
// example, 4000 bytes of 16-bit stereo is 4000 / 4 = 1000 frames.
Bytes Data(size_t size) { return Chunk(false, "data", Bytes(size, 0x11)); }
// A LIST chunk whose INFO form holds one INAM subchunk. Its body is 14 bytes, so no pad byte
// follows and the file stays well formed whether it sits before or after the data chunk.
Bytes List() { return Chunk(false, "LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 2, 0, 0, 0, 'x', 0}); }
// With extra set, the body gains a zero extra-size field, making it 18 bytes instead of 16.
Bytes Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, bool extra = false) {
    return Chunk(false, "fmt ", FormatBody(tag, channels, rate, bits, extra));
}
// Wraps any body as a format chunk, so the tables can try bodies of 14, 17, 20 and 40 bytes.
Bytes FormatWithBody(Bytes body) { return Chunk(false, "fmt ", body); }
// Cuts a body down to size bytes, for example a 16-byte format body to 14.
Bytes Trimmed(Bytes bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}
// The chunk size is sampleBytes + 8 because the offset and block-size fields count toward it, yet
// Ssnd(4000) in stereo gives 4000 / 4 = 1000 frames.
Bytes Ssnd(size_t sampleBytes, uint32_t offset = 0) { return SoundDataChunk(Bytes(sampleBytes, 0x22), offset); }
// An SSND chunk whose whole body is size zero bytes with no field layout, so sizes below 8 leave
// no room even for the offset and block-size fields.
Bytes SsndOfSize(uint32_t size) { return Chunk(true, "SSND", Bytes(size, 0)); }

class WaveFormatTest : public ::testing::Test {
protected:
    // Writes one case to the shared file and loads it with the type left Unknown, so the type must
    // come from the file's own header. The 99 sentinels show that a failed Load leaves every field
    // untouched and a successful one overwrites each of them. The ASSERT returns from Check only,
    // so the calling loop still runs the remaining rows.
    void Check(EWaveFileType type, const FormatCase& c) {
        SCOPED_TRACE(c.name);
        WriteFile(file, c.bytes);
        CWaveFileInfo info(file.string(), EWaveFileType::Unknown);
        info.channels = 99;
        info.sampleRate = 99;
        info.frameCount = 99;
        ASSERT_EQ(info.Load(), c.loads);
        if (c.loads) {
            EXPECT_EQ(info.type, type);
            EXPECT_EQ(info.channels, c.channels);
            EXPECT_EQ(info.sampleRate, c.sampleRate);
            EXPECT_EQ(info.frameCount, c.frameCount);
        } else {
            EXPECT_EQ(info.type, EWaveFileType::Unknown);
            EXPECT_EQ(info.channels, 99);
            EXPECT_EQ(info.sampleRate, 99u);
            EXPECT_EQ(info.frameCount, 99u);
        }
    }

    // One temporary directory per test, and every row overwrites the same file inside it.
    zqtest::TempDir dir;
    std::filesystem::path file = dir.path() / "format.wav";
};

TEST_F(WaveFormatTest, RiffWave) {
    // Builds a 40-byte extensible format body: the 16-byte base with tag 0xFFFE, an extra-size
    // field of 22, then 22 bytes of valid bits, channel mask and a 16-byte subformat. Load must
    // refuse it even though a data chunk follows.
    Bytes extensible = FormatBody(0xFFFE, 2, 48000, 16);
    ByteBuilder extension(false);
    extension.U16(22).U16(16).U32(3).Append({1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71});
    extensible = Concat({extensible, extension.bytes()});

    // Worked rows: 4001 mono bytes give 4001 / 2 = 2000 frames, with the odd byte dropped. 1000
    // stereo bytes give 1000 / 4 = 250. The note chunk's 3 bytes plus pad are skipped, and 10 data
    // bytes give 5 frames. Channel count 0 loads with 0 frames instead of failing. Riff sizes the
    // root from its children, so the junk chunk's size field of 100 against a 2-byte body runs
    // past the root end and the whole file is refused.
    const FormatCase cases[] = {
        {"16-byte format chunk", Riff(Concat({Format(1, 2, 44100, 16), Data(4000)})), true, 2, 44100, 1000},
        {"18-byte format chunk, extra size 0", Riff(Concat({Format(1, 1, 48000, 16, true), Data(200)})), true, 1, 48000,
         100},
        {"20-byte format chunk, the rest skipped",
         Riff(Concat({FormatWithBody(Concat({FormatBody(1, 1, 32000, 16, true), Bytes{0xAB, 0xCD}})), Data(64)})), true,
         1, 32000, 32},
        {"extensible 40-byte format chunk", Riff(Concat({FormatWithBody(extensible), Data(64)})), false},
        {"format chunk of 14 bytes", Riff(Concat({FormatWithBody(Trimmed(FormatBody(1, 1, 44100, 16), 14)), Data(64)})),
         false},
        {"format chunk of 17 bytes",
         Riff(Concat({FormatWithBody(Concat({FormatBody(1, 1, 44100, 16), Bytes{0}})), Data(64)})), false},
        {"list chunk between format and data", Riff(Concat({Format(1, 2, 44100, 16), List(), Data(400)})), true, 2,
         44100, 100},
        {"list chunk after data", Riff(Concat({Format(1, 2, 44100, 16), Data(400), List()})), true, 2, 44100, 100},
        {"odd-sized chunk and its pad byte before data",
         Riff(Concat({Format(1, 1, 44100, 16), Chunk(false, "note", {'a', 'b', 'c'}), Data(10)})), true, 1, 44100, 5},
        {"chunk after data claiming more than the root holds",
         Riff(Concat({Format(1, 2, 44100, 16), Data(400), Chunk(false, "junk", {1, 2}, 100)})), false},
        {"data chunk before format chunk", Riff(Concat({Data(400), Format(1, 1, 44100, 16)})), true, 1, 44100, 200},
        {"4001 data bytes in mono", Riff(Concat({Format(1, 1, 44100, 16), Data(4001)})), true, 1, 44100, 2000},
        {"1000 data bytes in stereo", Riff(Concat({Format(1, 2, 44100, 16), Data(1000)})), true, 2, 44100, 250},
        {"channel count 0", Riff(Concat({Format(1, 0, 44100, 16), Data(1000)})), true, 0, 44100, 0},
        {"two data chunks: the first counts", Riff(Concat({Format(1, 1, 44100, 16), Data(32), Data(64)})), true, 1,
         44100, 16},
        {"two format chunks: the first counts",
         Riff(Concat({Format(1, 1, 44100, 16), Format(1, 2, 48000, 16), Data(32)})), true, 1, 44100, 16},
        {"8-bit samples", Riff(Concat({Format(1, 1, 44100, 8), Data(32)})), false},
        {"24-bit samples", Riff(Concat({Format(1, 1, 44100, 24), Data(33)})), false},
        {"32-bit float samples", Riff(Concat({Format(3, 1, 44100, 32), Data(32)})), false},
        {"no format chunk", Riff(Data(32)), false},
        {"no data chunk", Riff(Format(1, 1, 44100, 16)), false},
        {"RIFF of another form type", Container(false, "RIFF", "AVI ", Concat({Format(1, 1, 44100, 16), Data(32)})),
         false},
        {"big-endian RIFX", Container(false, "RIFX", "WAVE", Concat({Format(1, 1, 44100, 16), Data(32)})), false},
        {"not a wave file at all", Bytes{'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0}, false},
        {"empty file", Bytes{}, false},
    };
    for (const FormatCase& c : cases) {
        Check(EWaveFileType::Riff, c);
    }
}

TEST_F(WaveFormatTest, FormAiff) {
    // Ten big-endian bytes of an 80-bit extended rate. The row using it expects 44100, so the
    // fraction is dropped, not rounded.
    const ExtendedBytes rate44100point9 = {0x40, 0x0E, 0xAC, 0x44, 0xE6, 0x66, 0x66, 0x66, 0x66, 0x66};
    // Frames come from the SSND size less its 8 field bytes, not from the COMM frame field: COMM
    // claims 7 frames, yet 4000 stereo bytes give 1000. Ssnd(40, 8) still gives 40 / 2 = 20
    // frames, so the offset is not subtracted. SSND sizes 0, 7 and 8 each give 0 frames and still
    // load. The 22-byte COMM is the 18-byte body plus 4 extra bytes, while cutting it to 16 loses
    // part of the rate and is refused.
    const FormatCase cases[] = {
        {"stereo frames from the sound data size, not the common chunk",
         Form(Concat({CommonChunk(2, 7, kRate44100), Ssnd(4000)})), true, 2, 44100, 1000},
        {"rate of about 44100.9 truncated", Form(Concat({CommonChunk(1, 0, rate44100point9), Ssnd(20)})), true, 1,
         44100, 10},
        {"48000 Hz", Form(Concat({CommonChunk(1, 0, kRate48000), Ssnd(20)})), true, 1, 48000, 10},
        {"32000 Hz", Form(Concat({CommonChunk(2, 0, kRate32000), Ssnd(20)})), true, 2, 32000, 5},
        {"common chunk after the sound data", Form(Concat({Ssnd(400), CommonChunk(2, 100, kRate48000)})), true, 2,
         48000, 100},
        {"non-zero offset field is ignored", Form(Concat({CommonChunk(1, 0, kRate44100), Ssnd(40, 8)})), true, 1, 44100,
         20},
        {"odd-sized chunk and its pad byte before the sound data",
         Form(Concat({CommonChunk(1, 0, kRate44100), Chunk(true, "ANNO", {'h', 'e', 'l', 'l', 'o'}), Ssnd(4)})), true,
         1, 44100, 2},
        {"22-byte common chunk, the rest skipped",
         Form(Concat({Chunk(true, "COMM", Concat({CommonBody(1, 0, 16, kRate44100), Bytes{0, 0, 0, 0}})), Ssnd(4)})),
         true, 1, 44100, 2},
        {"16-byte common chunk",
         Form(Concat({Chunk(true, "COMM", Trimmed(CommonBody(1, 0, 16, kRate44100), 16)), Ssnd(4)})), false},
        {"channel count 0", Form(Concat({CommonChunk(0, 5, kRate44100), Ssnd(40)})), true, 0, 44100, 0},
        {"channel count -1", Form(Concat({CommonChunk(0xFFFF, 5, kRate44100), Ssnd(40)})), true, 0xFFFF, 44100, 0},
        {"sound data chunk of size 0", Form(Concat({CommonChunk(1, 0, kRate44100), SsndOfSize(0)})), true, 1, 44100, 0},
        {"sound data chunk of size 7", Form(Concat({CommonChunk(1, 0, kRate44100), SsndOfSize(7)})), true, 1, 44100, 0},
        {"sound data chunk of exactly its two fields", Form(Concat({CommonChunk(1, 0, kRate44100), SsndOfSize(8)})),
         true, 1, 44100, 0},
        {"two sound data chunks: the first counts", Form(Concat({CommonChunk(1, 0, kRate44100), Ssnd(8), Ssnd(80)})),
         true, 1, 44100, 4},
        {"8-bit samples", Form(Concat({CommonChunk(1, 0, kRate44100, 8), Ssnd(8)})), false},
        {"24-bit samples", Form(Concat({CommonChunk(1, 0, kRate44100, 24), Ssnd(6)})), false},
        {"no common chunk", Form(Ssnd(8)), false},
        {"no sound data chunk", Form(CommonChunk(1, 0, kRate44100)), false},
        {"AIFF-C", Container(true, "FORM", "AIFC", Concat({CommonChunk(1, 0, kRate44100), Ssnd(8)})), false},
    };
    for (const FormatCase& c : cases) {
        Check(EWaveFileType::Aiff, c);
    }
}

// Load must return false when the path does not exist.
TEST_F(WaveFormatTest, MissingFileIsNotLoaded) {
    CWaveFileInfo info((dir.path() / "absent.wav").string(), EWaveFileType::Unknown);
    EXPECT_FALSE(info.Load());
}

}  // namespace
