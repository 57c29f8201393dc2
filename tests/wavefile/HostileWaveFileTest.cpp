// Damaged and hostile wave files: each one is refused cleanly or read within its
// bytes; never a crash, a read outside the file or a division by zero (the sanitizer
// build runs these too).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "WaveTestFiles.h"
#include "base/BinaryFileStream.h"
#include "support/TempDir.h"
#include "wavefile/IWaveFile.h"

namespace {

using namespace wavetest;
using ZQLib::CBinaryFileStream;
using ZQLib::ZQ::CChannelBlock;
using ZQLib::ZQ::CChannelBlockList;
using ZQLib::ZQ::CreateWaveFile;
using ZQLib::ZQ::CWaveFileInfo;
using ZQLib::ZQ::EWaveFileType;

// What Load must report for a file it accepts.
struct Loaded {
    uint16_t channels;
    uint32_t frameCount;
};

// One damaged file: its bytes, whether Load accepts it and with what shape, and whether reading
// all its frames then succeeds.
struct HostileCase {
    const char* name;
    Bytes bytes;
    std::optional<Loaded> loaded;  // nothing: Load must fail
    bool readsAllFrames = true;    // when loaded: whether every frame can be read
};

// Cuts to size bytes but never grows; a size past the end leaves the bytes as they are.
Bytes Truncated(Bytes bytes, size_t size) {
    bytes.resize(std::min(size, bytes.size()));
    return bytes;
}

// One channel of frames as little-endian samples, the byte order of RIFF data.
Bytes Mono(size_t frames) { return SampleBytes(false, TestSignal(1, frames)); }

// A well-formed reference, 100 mono frames after a 44-byte header, cut by the truncation cases
// below.
Bytes ValidRiff() { return Riff(Concat({FormatChunk(1, 44100), Chunk(false, "data", Mono(100))})); }
// Two channels of 50 big-endian frames after a 54-byte header; cut at 54 + 150, it keeps 150 of
// its 200 sample bytes.
Bytes ValidAiff() { return Form(Concat({CommonChunk(2, 50), SoundDataChunk(SampleBytes(true, TestSignal(2, 50)))})); }

std::vector<HostileCase> Cases() {
    Bytes manyEmptyChunks;
    // Five thousand empty chunks make the chunk walk step many times before it reaches the data.
    for (int i = 0; i < 5000; ++i) {
        manyEmptyChunks = Concat({manyEmptyChunks, Chunk(false, "junk", {})});
    }
    const Bytes fmt = FormatChunk(1, 44100);
    // Root sizes written as 4 + 24 + 8 + n count the form type, the format chunk, the data chunk
    // header and n claimed data bytes. In the first case 1000 claimed bytes give 500 mono frames
    // though only 50 are present, so Load accepts the file but reading stops early. A channel
    // count of zero, or one larger than the data can fill, gives zero frames.
    return {
        {"data past the end of the file, root size to match",
         Riff(Concat({fmt, Chunk(false, "data", Mono(50), 1000)}), 4 + 24 + 8 + 1000), Loaded{1, 500}, false},
        {"data past the end of the root", Riff(Concat({fmt, Chunk(false, "data", Mono(50), 1000)})), std::nullopt},
        {"negative data size", Riff(Concat({fmt, Chunk(false, "data", Mono(50), 0xFFFFFFF0u)})), std::nullopt},
        {"data size 2^31", Riff(Concat({fmt, Chunk(false, "data", Mono(50), 0x80000000u)})), std::nullopt},
        {"negative root size", Riff(Concat({fmt, Chunk(false, "data", Mono(50))}), 0xFFFFFFFFu), std::nullopt},
        {"root size 2^31 - 1 on a small file", Riff(Concat({fmt, Chunk(false, "data", Mono(50))}), 0x7FFFFFFFu),
         std::nullopt},
        {"format chunk size 0xFFFFFFFF",
         Riff(Concat({Chunk(false, "fmt ", FormatBody(1, 1, 44100, 16), 0xFFFFFFFFu), Chunk(false, "data", Mono(50))})),
         std::nullopt},
        {"channel count 0 in RIFF", Riff(Concat({FormatChunk(0, 44100), Chunk(false, "data", Mono(50))})),
         Loaded{0, 0}},
        {"channel count 0 in AIFF", Form(Concat({CommonChunk(0, 9), SoundDataChunk(Mono(50))})), Loaded{0, 0}},
        {"channel count 65535 in RIFF", Riff(Concat({FormatChunk(0xFFFF, 44100), Chunk(false, "data", Mono(50))})),
         Loaded{0xFFFF, 0}},
        {"1000 channels, one block", Riff(Concat({FormatChunk(1000, 44100), Chunk(false, "data", Mono(16 * 1000))})),
         Loaded{1000, 16}},
        {"1000 channels, block cut short",
         Riff(Concat({FormatChunk(1000, 44100), Chunk(false, "data", Mono(15000), 32000)}), 4 + 24 + 8 + 32000),
         Loaded{1000, 16}, false},
        {"channel count -1 in AIFF", Form(Concat({CommonChunk(0xFFFF, 9), SoundDataChunk(Mono(50))})),
         Loaded{0xFFFF, 0}},
        {"sound data chunk of size 0 at the end of the file",
         Form(Concat({CommonChunk(1, 9), Chunk(true, "SSND", {})})), Loaded{1, 0}},
        {"sound data chunk of size 3 before another chunk",
         Form(Concat({Chunk(true, "SSND", {1, 2, 3}), CommonChunk(1, 9), Chunk(true, "ANNO", {'a', 'b'})})),
         Loaded{1, 0}},
        {"sound data chunk of size 7", Form(Concat({CommonChunk(1, 9), Chunk(true, "SSND", {1, 2, 3, 4, 5, 6, 7})})),
         Loaded{1, 0}},
        {"truncated RIFF header", Truncated(ValidRiff(), 20), std::nullopt},
        {"RIFF root header only", Truncated(ValidRiff(), 8), std::nullopt},
        {"RIFF identifier only", Truncated(ValidRiff(), 4), std::nullopt},
        {"truncated AIFF header", Truncated(ValidAiff(), 30), std::nullopt},
        {"AIFF cut in the sound data fields", Truncated(ValidAiff(), 50), std::nullopt},
        {"truncated RIFF sample data", Truncated(ValidRiff(), 44 + 100), Loaded{1, 100}, false},
        {"truncated AIFF sample data", Truncated(ValidAiff(), 54 + 150), Loaded{2, 50}, false},
        {"root of size 4", Riff({}), std::nullopt},
        {"root of size 0", Riff({}, 0), std::nullopt},
        {"child one byte past the root", Riff(Concat({fmt, Chunk(false, "data", Mono(50))}), 4 + 24 + 8 + 100 - 1),
         std::nullopt},
        {"odd data chunk at the end without its pad byte",
         Riff(Concat({fmt, Chunk(false, "data", {1, 2, 3, 4, 5}, std::nullopt, false)})), Loaded{1, 2}},
        {"thousands of empty chunks before the data",
         Riff(Concat({fmt, manyEmptyChunks, Chunk(false, "data", Mono(20))})), Loaded{1, 20}},
        {"identifier with zero bytes",
         Riff(Concat({fmt, Chunk(false, std::string("\0\0\0\0", 4), {1}), Chunk(false, "data", Mono(20))})),
         Loaded{1, 20}},
        {"sample rate not a number",
         Form(Concat({CommonChunk(1, 0, {0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0}), SoundDataChunk(Mono(4))})),
         Loaded{1, 4}},
    };
}

// Each test gets a fresh temporary folder; every case overwrites the same file in it.
class HostileWaveFileTest : public ::testing::Test {
protected:
    zqtest::TempDir dir;
    std::string file = (dir.path() / "hostile.bin").string();
};

TEST_F(HostileWaveFileTest, RefusedCleanlyOrReadWithinTheFile) {
    for (const HostileCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        WriteFile(file, c.bytes);
        // Unknown makes Load detect the type from the file's bytes.
        CWaveFileInfo info(file, EWaveFileType::Unknown);
        ZQLib::CResultDetail why;
        // An assertion, because the checks that follow depend on whether the file was accepted.
        ASSERT_EQ(info.Load(&why), c.loaded.has_value());
        if (!c.loaded) {
            // A refusal must name the file and give some reason.
            EXPECT_EQ(why.subject, file);
            EXPECT_FALSE(why.reason.empty());
            continue;
        }
        EXPECT_EQ(info.channels, c.loaded->channels);
        EXPECT_EQ(info.frameCount, c.loaded->frameCount);

        // The type Load found picks the reader; Open and SeekToData must succeed on every accepted
        // file, even on those that cannot be read to the end.
        auto wave = CreateWaveFile(info.type);
        ASSERT_TRUE(wave->Open(file, CBinaryFileStream::ModeRead));
        ASSERT_TRUE(wave->SeekToData(0));
        // Like the import: real blocks for the first channels, the rest dropped.
        std::vector<CChannelBlock> blocks(std::min<size_t>(info.channels, 8));
        // The list keeps one entry per channel; entries past the first eight stay null, and a null
        // entry still consumes its channel's samples.
        CChannelBlockList list(info.channels, nullptr);
        for (size_t c2 = 0; c2 < blocks.size(); ++c2) {
            list[c2] = &blocks[c2];
        }
        bool readAll = true;
        // Reads 16 frames at a time, with a shorter last step, and stops at the first failure;
        // with frameCount 0 no read happens and readAll stays true.
        for (uint32_t done = 0; done < info.frameCount && readAll; done += 16) {
            // The step is at most 16, so the narrowing cast loses nothing.
            readAll = wave->ReadSamples(&list, static_cast<uint16_t>(std::min<uint32_t>(16, info.frameCount - done)));
        }
        EXPECT_EQ(readAll, c.readsAllFrames);
        // The reason stays empty unless a read failed.
        EXPECT_EQ(wave->GetFailureReason(), c.readsAllFrames ? "" : "file ends before its last sample");
        // Close reports the earlier read failure.
        EXPECT_EQ(wave->Close(), c.readsAllFrames);
    }
}

// What the user is told about a file that is refused: the file's name and what in it
// was wrong, or the system's reason.
TEST_F(HostileWaveFileTest, ARefusalSaysWhatWasWrong) {
    // 50 mono frames shared by the cases; they are never read, because Load refuses every file in
    // this table.
    const Bytes data = Chunk(false, "data", Mono(50));
    // A format body cut to 12 bytes, used both before and after the data chunk.
    Bytes fmt12 = Chunk(false, "fmt ", Truncated(FormatBody(1, 1, 44100, 16), 12));
    const struct {
        const char* name;
        Bytes bytes;
        const char* reason;
    } cases[] = {
        {"24-bit samples", Riff(Concat({FormatChunk(1, 44100, 24), data})), "24-bit samples"},
        {"8-bit AIFF", Form(Concat({CommonChunk(1, 50, kRate44100, 8), SoundDataChunk(Mono(50))})), "8-bit samples"},
        {"floating point", Riff(Concat({Chunk(false, "fmt ", FormatBody(3, 1, 44100, 32)), data})),
         "format tag 3 is not PCM"},
        {"short format chunk", Riff(Concat({fmt12, data})), "chunk 'fmt ' is 12 bytes"},
        {"short format chunk at the end", Riff(Concat({data, fmt12})), "chunk 'fmt ' is 12 bytes"},
        {"short common chunk", Form(Concat({Chunk(true, "COMM", Bytes(10, 0)), SoundDataChunk(Mono(4))})),
         "chunk 'COMM' is 10 bytes"},
        {"no data chunk", Riff(FormatChunk(1, 44100)), "no 'data' chunk"},
        {"no format chunk", Riff(data), "no 'fmt ' chunk"},
        {"no sound data chunk", Form(CommonChunk(1, 50)), "no 'SSND' chunk"},
        {"another RIFF form", Container(false, "RIFF", "AVI ", data), "form type 'AVI ' is not 'WAVE'"},
        {"an AIFF-C file", Container(true, "FORM", "AIFC", CommonChunk(1, 50)), "form type 'AIFC' is not 'AIFF'"},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, "not a RIFF WAVE or AIFF file"},
        {"empty", Bytes{}, "empty file"},
        {"three bytes", Bytes{'h', 'i', '\n'}, "too short for a wave file"},
        {"cut in the root header", Truncated(Riff(data), 6), "truncated header"},
        {"cut in the format chunk", Truncated(Riff(Concat({FormatChunk(1, 44100), data})), 24),
         "file ends inside chunk 'fmt '"},
        {"a chunk past the root", Riff(Concat({FormatChunk(1, 44100), data}), 4 + 24 + 8 + 10),
         "chunk 'data' runs past the end of chunk 'RIFF'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(file, c.bytes);
        CWaveFileInfo info(file, EWaveFileType::Unknown);
        ZQLib::CResultDetail why;
        ASSERT_FALSE(info.Load(&why));
        // Text joins the subject and the reason with ": ", so the whole message is compared.
        EXPECT_EQ(why.Text(), file + ": " + c.reason);
        // A failed Load leaves the type it was given.
        EXPECT_EQ(info.type, EWaveFileType::Unknown) << "the description stays as it was";
    }

    // What is not a file to read, and no file at all: the system's reason.
    const std::string folder = dir.path().string();
    // A path inside the fresh folder, so it does not exist.
    const std::string missing = (dir.path() / "missing.wav").string();
    // A folder and a missing path get the system's error text; /dev/null exists but is a device,
    // and the expected reason for it is the library's own.
    for (const auto& [path, reason] :
         {std::pair{folder, "Is a directory"}, std::pair{missing, "No such file or directory"},
          std::pair{std::string("/dev/null"), "not a regular file"}}) {
        CWaveFileInfo info(path, EWaveFileType::Unknown);
        ZQLib::CResultDetail why;
        ASSERT_FALSE(info.Load(&why));
        // The same subject-and-reason form as the refusals above.
        EXPECT_EQ(why.Text(), path + ": " + reason);
    }
}

}  // namespace
