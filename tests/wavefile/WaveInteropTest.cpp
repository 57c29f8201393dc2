// The library against real third-party tools: files that sox, ffmpeg and libsndfile
// write are read with the same samples the tools read back, the formats the library
// does not handle are refused, and every file the library writes is read by the tools
// as the same format with the same samples.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ExternalTool.h"
#include "WaveTestFiles.h"
#include "support/TempDir.h"
#include "wavefile/WaveFileInfo.h"

namespace {

using namespace wavetest;
using ZQLib::ZQ::CWaveFileInfo;
using ZQLib::ZQ::EWaveFileType;
namespace fs = std::filesystem;

// 16 * 100 + 7 = 1607 frames, which is 7 past a multiple of 16.
constexpr size_t kFrames = 16 * 100 + 7;  // a short last block as well
// Every rate loop in this file runs over these three rates.
constexpr uint32_t kRates[] = {32000, 44100, 48000};

enum class Writer { Sox, Ffmpeg, Sndfile };

// The name appears in SCOPED_TRACE messages and in output file names such as sox.wav.
const char* WriterName(Writer writer) {
    switch (writer) {
    case Writer::Sox:
        return "sox";
    case Writer::Ffmpeg:
        return "ffmpeg";
    case Writer::Sndfile:
        return "sndfile-convert";
    }
    return "?";
}

// sox options describing a headerless input of signed 16-bit little-endian samples. They must come
// before the input path, because sox applies format options to the file that follows them.
std::string RawInput(uint32_t rate, size_t channels) {
    return "-t raw -r " + std::to_string(rate) + " -e signed -b 16 -c " + std::to_string(channels) + " -L";
}

// The ffmpeg prefix for reading a raw s16le file. -nostdin keeps ffmpeg from waiting on the
// terminal, and -y lets it overwrite an earlier output. Callers append output options and the
// output path.
std::string FfmpegRawInput(uint32_t rate, size_t channels, const fs::path& raw) {
    return "ffmpeg -nostdin -v error -y -f s16le -ar " + std::to_string(rate) + " -ac " + std::to_string(channels) +
           " -i " + Quoted(raw);
}

// Pairs bytes with the low byte first. A trailing odd byte is dropped because the count is size /
// 2.
std::vector<int16_t> LittleEndianSamples(const Bytes& bytes) {
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return samples;
}

// The top-level chunks of a RIFF or FORM file, each with its header and pad byte.
std::vector<Bytes> SplitChunks(const Bytes& file, bool bigEndian) {
    std::vector<Bytes> chunks;
    // Offset 12 skips the container's id, size field and form type.
    size_t position = 12;
    // Stops once fewer than 8 bytes remain, so every chunk returned holds at least its full
    // header.
    while (position + 8 <= file.size()) {
        const uint8_t* size = &file[position + 4];
        // The size field is read in the container's byte order: big-endian for FORM, little-endian
        // for RIFF.
        const uint32_t length = bigEndian ? (uint32_t{size[0]} << 24 | size[1] << 16 | size[2] << 8 | size[3])
                                          : (uint32_t{size[3]} << 24 | size[2] << 16 | size[1] << 8 | size[0]);
        // The slice includes the pad byte of an odd-sized chunk and is clamped to the file end.
        // For example, length 5 at position 12 ends at 12 + 8 + 5 + 1 = 26.
        const size_t end = std::min(file.size(), position + 8 + length + (length % 2));
        chunks.emplace_back(file.begin() + static_cast<long>(position), file.begin() + static_cast<long>(end));
        position = end;
    }
    return chunks;
}

// Each chunk from SplitChunks is at least 8 bytes long, so its first 4 bytes always exist.
std::vector<std::string> ChunkIds(const std::vector<Bytes>& chunks) {
    std::vector<std::string> ids;
    for (const Bytes& chunk : chunks) {
        ids.emplace_back(chunk.begin(), chunk.begin() + 4);
    }
    return ids;
}

class WaveInteropTest : public ::testing::Test {
protected:
    // Fails every test up front when one of the four programs is missing, since each test shells
    // out to them. A fatal failure in SetUp skips the test body.
    void SetUp() override {
        for (const char* tool : {"sox", "ffmpeg", "sndfile-convert", "sndfile-info"}) {
            ASSERT_TRUE(IsToolInstalled(tool))
                << tool << " is not installed. The interoperability tests need the Debian packages sox, ffmpeg and "
                << "sndfile-programs (scripts/install-deps installs them).";
        }
    }

    fs::path Path(const std::string& name) const { return dir.path() / name; }

    // Writes the signal as headerless little-endian interleaved 16-bit samples. With the default
    // name, each call replaces the previous source.raw.
    fs::path WriteRaw(const Channels& signal, const std::string& name = "source.raw") {
        const fs::path raw = Path(name);
        WriteFile(raw, SampleBytes(false, signal));
        return raw;
    }

    // The file's samples as the tool decodes them, interleaved.
    std::vector<int16_t> DecodeWithSox(const fs::path& file) {
        const fs::path raw = Path("sox-decoded.raw");
        // EXPECT rather than ASSERT, so a failed run is recorded and the function still returns
        // whatever the raw file holds.
        EXPECT_TRUE(RunTool("sox " + Quoted(file) + " -t raw -e signed -b 16 -L " + Quoted(raw)));
        return LittleEndianSamples(ReadFile(raw));
    }

    std::vector<int16_t> DecodeWithFfmpeg(const fs::path& file) {
        const fs::path raw = Path("ffmpeg-decoded.raw");
        EXPECT_TRUE(
            RunTool("ffmpeg -nostdin -v error -y -i " + Quoted(file) + " -f s16le -c:a pcm_s16le " + Quoted(raw)));
        return LittleEndianSamples(ReadFile(raw));
    }

    // Writes `signal` as a 16-bit file of the given format with a third-party writer.
    fs::path WriteWithTool(Writer writer, EWaveFileType type, uint32_t rate, const Channels& signal) {
        // The output file's extension alone selects the container for sox, ffmpeg and
        // sndfile-convert.
        const std::string extension = type == EWaveFileType::Riff ? ".wav" : ".aiff";
        const fs::path out = Path(std::string(WriterName(writer)) + extension);
        // Removing the old output means a tool that fails to write cannot leave an earlier file to
        // be read in its place.
        fs::remove(out);
        const fs::path raw = WriteRaw(signal);
        const size_t channels = signal.size();
        switch (writer) {
        case Writer::Sox:
            EXPECT_TRUE(RunTool("sox " + RawInput(rate, channels) + " " + Quoted(raw) + " " + Quoted(out)));
            break;
        case Writer::Ffmpeg:
            // ffmpeg gets the sample codec explicitly: little-endian for WAV and big-endian for
            // AIFF.
            EXPECT_TRUE(RunTool(FfmpegRawInput(rate, channels, raw) + " -c:a " +
                                (type == EWaveFileType::Riff ? "pcm_s16le " : "pcm_s16be ") + Quoted(out)));
            break;
        // sox first turns the raw samples into a WAV source. sndfile-convert then rewrites it as
        // 16-bit PCM in the container the output extension selects.
        case Writer::Sndfile: {
            const fs::path source = Path("sndfile-source.wav");
            EXPECT_TRUE(RunTool("sox " + RawInput(rate, channels) + " " + Quoted(raw) + " " + Quoted(source)));
            EXPECT_TRUE(RunTool("sndfile-convert -pcm16 " + Quoted(source) + " " + Quoted(out)));
            break;
        }
        }
        return out;
    }

    // Our reading of `file` must agree with the tools and with the signal itself.
    void ExpectReadAsTheToolsRead(const fs::path& file, EWaveFileType type, uint32_t rate, const Channels& signal) {
        // Runs the whole library path: header parse, CreateWaveFile, SeekToData, block reads and
        // Close.
        const auto loaded = LoadWholeFile(file);
        ASSERT_TRUE(loaded.has_value()) << "the library could not read " << file;
        EXPECT_EQ(loaded->info.type, type);
        EXPECT_EQ(loaded->info.channels, signal.size());
        EXPECT_EQ(loaded->info.sampleRate, rate);
        // The expected frame count is the length of the first channel, since every channel of a
        // TestSignal has the same length.
        EXPECT_EQ(loaded->info.frameCount, signal.front().size());
        // Comparing against both the sox decode and the original signal separates a library
        // misread from a tool that altered the samples.
        EXPECT_EQ(loaded->interleaved, DecodeWithSox(file));
        EXPECT_EQ(loaded->interleaved, Interleave(signal));
    }

    zqtest::TempDir dir;
};

// 3 writers × 2 formats × 2 channel counts × 3 rates gives 36 files, each read back by the library
// and by sox.
TEST_F(WaveInteropTest, ReadsWhatTheToolsWrite) {
    for (Writer writer : {Writer::Sox, Writer::Ffmpeg, Writer::Sndfile}) {
        for (EWaveFileType type : {EWaveFileType::Riff, EWaveFileType::Aiff}) {
            for (size_t channels : {1u, 2u}) {
                for (uint32_t rate : kRates) {
                    SCOPED_TRACE(::testing::Message()
                                 << WriterName(writer) << (type == EWaveFileType::Riff ? " WAV " : " AIFF ") << channels
                                 << "ch " << rate << " Hz");
                    // The seed mixes rate and channel count, so each combination gets its own
                    // signal.
                    const Channels signal = TestSignal(channels, kFrames, rate + static_cast<uint32_t>(channels));
                    const fs::path file = WriteWithTool(writer, type, rate, signal);
                    ExpectReadAsTheToolsRead(file, type, rate, signal);
                    // Only ffmpeg-written files are also decoded with ffmpeg, which checks that
                    // ffmpeg reads its own output back unchanged.
                    if (writer == Writer::Ffmpeg) {
                        EXPECT_EQ(DecodeWithFfmpeg(file), Interleave(signal));
                    }
                }
            }
        }
    }
}

TEST_F(WaveInteropTest, ReadsWavWithListChunkBeforeTheData) {
    const Channels signal = TestSignal(2, kFrames, 3);
    const fs::path file = Path("tagged.wav");
    // -metadata title=x makes ffmpeg write a LIST chunk. The asserts that follow confirm it lands
    // before data, so the case under test really occurs.
    ASSERT_TRUE(
        RunTool(FfmpegRawInput(44100, 2, WriteRaw(signal)) + " -metadata title=x -c:a pcm_s16le " + Quoted(file)));
    const std::vector<std::string> ids = ChunkIds(SplitChunks(ReadFile(file), false));
    const auto list = std::find(ids.begin(), ids.end(), "LIST");
    ASSERT_NE(list, ids.end()) << "ffmpeg wrote no LIST chunk";
    ASSERT_LT(list - ids.begin(), std::find(ids.begin(), ids.end(), "data") - ids.begin());
    ExpectReadAsTheToolsRead(file, EWaveFileType::Riff, 44100, signal);
}

TEST_F(WaveInteropTest, ReadsOddSizedChunkWithItsPadByte) {
    for (EWaveFileType type : {EWaveFileType::Riff, EWaveFileType::Aiff}) {
        const bool aiff = type == EWaveFileType::Aiff;
        SCOPED_TRACE(aiff ? "AIFF" : "WAV");
        const Channels signal = TestSignal(1, kFrames, 5);
        // Starts from a file sox wrote, then rebuilds it chunk by chunk.
        const fs::path written = WriteWithTool(Writer::Sox, type, 48000, signal);
        // Put an odd-sized chunk, followed by its pad byte, right before the samples.
        Bytes children;
        for (const Bytes& chunk : SplitChunks(ReadFile(written), aiff)) {
            const std::string id(chunk.begin(), chunk.begin() + 4);
            if (id == (aiff ? "SSND" : "data")) {
                // The 5-byte body is odd, so Chunk appends a zero pad byte that the reader must
                // skip to find the samples.
                children = Concat({children, Chunk(aiff, aiff ? "ANNO" : "note", {'o', 'd', 'd', '!', '!'})});
            }
            children = Concat({children, chunk});
        }
        const fs::path file = Path(aiff ? "odd.aiff" : "odd.wav");
        // Riff and Form compute a fresh root size that covers the inserted chunk.
        WriteFile(file, aiff ? Form(children) : Riff(children));
        ExpectReadAsTheToolsRead(file, type, 48000, signal);
    }
}

TEST_F(WaveInteropTest, ReadsAiffWhoseCommonChunkFollowsTheSoundData) {
    const Channels signal = TestSignal(2, kFrames, 7);
    const fs::path written = WriteWithTool(Writer::Ffmpeg, EWaveFileType::Aiff, 32000, signal);
    Bytes common;
    Bytes others;
    for (const Bytes& chunk : SplitChunks(ReadFile(written), true)) {
        // Every chunk except COMM keeps its order, and COMM is appended last. The assert after
        // writing checks that it really ends up last.
        if (std::string(chunk.begin(), chunk.begin() + 4) == "COMM") {
            common = chunk;
        } else {
            others = Concat({others, chunk});
        }
    }
    ASSERT_FALSE(common.empty());
    const fs::path file = Path("comm-last.aiff");
    WriteFile(file, Form(Concat({others, common})));
    ASSERT_EQ(ChunkIds(SplitChunks(ReadFile(file), true)).back(), "COMM");
    ExpectReadAsTheToolsRead(file, EWaveFileType::Aiff, 32000, signal);
}

// Three channels in AIFF must load, while the three-channel WAV rows in
// RefusesFormatsOtherThan16BitPcm must be refused.
TEST_F(WaveInteropTest, ReadsThreeChannelAiff) {
    const Channels signal = TestSignal(3, kFrames, 11);
    const fs::path file = WriteWithTool(Writer::Sox, EWaveFileType::Aiff, 44100, signal);
    ExpectReadAsTheToolsRead(file, EWaveFileType::Aiff, 44100, signal);
}

TEST_F(WaveInteropTest, RefusesFormatsOtherThan16BitPcm) {
    // 1608 stereo frames are 3216 samples, which is 1072 whole 3-channel frames, so the same raw
    // file serves both channel counts.
    const fs::path stereo = WriteRaw(TestSignal(2, 1608, 13), "stereo.raw");  // also whole 3-channel frames
    const std::string soxStereo = "sox " + RawInput(44100, 2) + " " + Quoted(stereo);
    const std::string soxThree = "sox " + RawInput(44100, 3) + " " + Quoted(stereo);
    const std::string ffmpegStereo = FfmpegRawInput(44100, 2, stereo);
    const std::string ffmpegThree = FfmpegRawInput(44100, 3, stereo);
    struct Case {
        const char* name;
        std::string command;  // the output file is appended
        const char* extension;
    };
    const Case cases[] = {
        {"ffmpeg 3-channel WAV (extensible)", ffmpegThree + " -c:a pcm_s16le", ".wav"},
        {"sox 3-channel WAV (extensible)", soxThree, ".wav"},
        {"sox 24-bit WAV", soxStereo + " -b 24", ".wav"},
        {"ffmpeg 24-bit WAV", ffmpegStereo + " -c:a pcm_s24le", ".wav"},
        {"ffmpeg 8-bit WAV", ffmpegStereo + " -c:a pcm_u8", ".wav"},
        {"sox 8-bit WAV", soxStereo + " -b 8", ".wav"},
        {"sox float WAV", soxStereo + " -e floating-point -b 32", ".wav"},
        {"ffmpeg float WAV", ffmpegStereo + " -c:a pcm_f32le", ".wav"},
        {"sox AIFF-C", soxStereo, ".aifc"},
        {"ffmpeg AIFF-C with little-endian samples", ffmpegStereo + " -c:a pcm_s16le", ".aiff"},
        {"sox 24-bit AIFF", soxStereo + " -b 24", ".aiff"},
        {"ffmpeg 24-bit AIFF", ffmpegStereo + " -c:a pcm_s24be", ".aiff"},
        {"sox 8-bit AIFF", soxStereo + " -b 8", ".aiff"},
    };
    // A fresh file name per case, so no case reads an earlier case's output.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = Path("refused" + std::to_string(index++) + c.extension);
        // The tool must succeed, or the case would test nothing.
        ASSERT_TRUE(RunTool(c.command + " " + Quoted(file)));
        std::string report;
        // sox must accept the file, and its report is printed if Load unexpectedly succeeds.
        ASSERT_TRUE(RunTool("sox --i " + Quoted(file), &report));  // a file the tools themselves accept
        CWaveFileInfo info(file.string(), EWaveFileType::Unknown);
        EXPECT_FALSE(info.Load()) << report;
    }
}

TEST_F(WaveInteropTest, ToolsReadWhatTheLibraryWrites) {
    for (EWaveFileType type : {EWaveFileType::Riff, EWaveFileType::Aiff}) {
        const bool aiff = type == EWaveFileType::Aiff;
        for (size_t channels : {1u, 2u}) {
            for (uint32_t rate : kRates) {
                SCOPED_TRACE(::testing::Message() << (aiff ? "AIFF " : "WAV ") << channels << "ch " << rate << " Hz");
                // 16 * 50 = 800 frames, the count the Frames and Duration checks below expect.
                const Channels signal = TestSignal(channels, 16 * 50, rate * 3 + static_cast<uint32_t>(channels));
                const fs::path file = Path(aiff ? "ours.aiff" : "ours.wav");
                // Removing the file first means an export that fails cannot leave the previous
                // iteration's file to be checked.
                fs::remove(file);
                // Writes through IWaveFile: all sample blocks first, then a separate header pass.
                ASSERT_TRUE(ExportLikeTheConverter(file, type, rate, signal));

                std::string report;
                ASSERT_TRUE(RunTool("sndfile-info " + Quoted(file), &report));
                // The Format value is compared as sndfile-info prints it for each container.
                EXPECT_EQ(ReportValue(report, "Format"), aiff ? "0x00020002" : "0x00010002") << report;
                EXPECT_EQ(ReportValue(report, "Channels"), std::to_string(channels)) << report;
                EXPECT_EQ(ReportValue(report, "Sample Rate"), std::to_string(rate)) << report;
                EXPECT_EQ(ReportValue(report, "Frames"), "800") << report;
                // Any "***" in the sndfile-info report fails the test.
                EXPECT_EQ(report.find("***"), std::string::npos) << "sndfile-info complains:\n" << report;

                ASSERT_TRUE(RunTool("sox --i " + Quoted(file), &report));
                EXPECT_EQ(ReportValue(report, "Channels"), std::to_string(channels)) << report;
                EXPECT_EQ(ReportValue(report, "Sample Rate"), std::to_string(rate)) << report;
                EXPECT_EQ(ReportValue(report, "Precision"), "16-bit") << report;
                EXPECT_EQ(ReportValue(report, "Sample Encoding"), "16-bit Signed Integer PCM") << report;
                EXPECT_NE(ReportValue(report, "Duration").find("= 800 samples"), std::string::npos) << report;

                // Both decoders must recover the exact signal.
                EXPECT_EQ(DecodeWithSox(file), Interleave(signal));
                EXPECT_EQ(DecodeWithFfmpeg(file), Interleave(signal));
            }
        }
    }
}

}  // namespace
