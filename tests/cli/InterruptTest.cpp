// Ctrl-C (and SIGTERM) in the middle of a conversion, sent from outside as a user or a
// script does; the progress bar on a terminal.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "../wavefile/ExternalTool.h"
#include "ChildProcess.h"
#include "TestCards.h"
#include "WaveCheck.h"
#include "cardfs/CardPath.h"
#include "convert/ConvertFixture.h"
#include "support/Files.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// 2000 repeats of the test take: about 39 minutes at 44.1 kHz, far more than the
// export gets through before the signal (the file is written only so far).
constexpr uint32_t kRepeats = 2000;

uint64_t FileSize(const fs::path& path) {
    std::error_code error;
    const uint64_t size = fs::file_size(path, error);
    return error ? 0 : size;
}

struct SignalCase {
    int signal;
    int status;
    const char* extension;
};

TEST(InterruptTest, AnInterruptedExportKeepsAValidFileOfWhatWasWritten) {
    for (const SignalCase& c : {SignalCase{SIGINT, 130, "wav"}, SignalCase{SIGTERM, 143, "aif"}}) {
        SCOPED_TRACE(c.extension);
        zqtest::TempDir dir;
        clitest::BuildLongCard(dir.path() / "card", kRepeats);
        const fs::path output = dir.path() / (std::string("long.") + c.extension);
        const fs::path written = dir.path() / (std::string("long_01_01.") + c.extension);
        const uint64_t fullFrames = uint64_t{kRepeats} * clitest::kTakeBlocks * 16;

        clitest::CChildProcess child(
            clitest::ZqcardCommand({"export", (dir.path() / "card").string(), "1", "1/1", "-o", output.string()}));
        ASSERT_TRUE(clitest::WaitWhileRunning(child, [&] { return zqtest::PendingOutputSize(written) > (1u << 20); }))
            << "the export ended before it could be interrupted";
        EXPECT_FALSE(fs::exists(written)) << "the file is put in place only at the end";
        child.Signal(c.signal);
        const clitest::CRunResult result = child.Wait();

        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_THAT(result.err, HasSubstr("zqcard: interrupted"));
        EXPECT_EQ(result.out, written.string() + "\n");
        EXPECT_EQ(zqtest::ListFolder(dir.path()), (std::vector<std::string>{"card", written.filename().string()}));
        const clitest::CWaveReport wave = clitest::InspectWave(written);
        ASSERT_TRUE(wave.sound) << wave.report;
        EXPECT_EQ(wave.channels, 1);
        EXPECT_GT(wave.frames, 0u);
        EXPECT_LT(wave.frames, fullFrames);
        EXPECT_EQ(wave.frames % 16, 0u);
        if (c.extension == std::string("wav")) {
            // Header and length agree to the byte.
            EXPECT_EQ(zqtest::ReadOurWav(written).samples.size(), wave.frames);
        }
    }
}

TEST(InterruptTest, AnInterruptedImportLeavesTheCardAsItWas) {
    // The FLAC file is converted as it is imported: 24-bit at 48 kHz into a 44.1 kHz song.
    for (const SignalCase& c :
         {SignalCase{SIGINT, 130, "wav"}, SignalCase{SIGTERM, 143, "wav"}, SignalCase{SIGINT, 130, "flac"}}) {
        SCOPED_TRACE(std::string(c.extension) + " " + std::to_string(c.signal));
        zqtest::TempDir dir;
        const fs::path card = dir.path() / "card";
        clitest::BuildTestCard(card);
        // Half an hour of silence, sparse on disk, or ten minutes in FLAC: far longer than
        // the import runs.
        const fs::path input = dir.path() / (std::string("long.") + c.extension);
        if (c.extension == std::string("wav")) {
            clitest::WriteSparseWav(input, 2, 44100, 30u * 60u * 44100u);
        } else if (wavetest::IsToolInstalled("sox")) {
            ASSERT_TRUE(wavetest::RunTool("sox -n -r 48000 -c 2 -b 24 " + wavetest::Quoted(input) + " trim 0 600"));
        } else {
            continue;
        }
        const fs::path takeData = ZQLib::ZQ::ResolveCardPath(card.string(), "Kyntel/Zq0/SONG0001.ZQ0/TAKE_DAT.ZQ0");
        const uint64_t formerLength = FileSize(takeData);
        const zqtest::TreeSnapshot before = zqtest::SnapshotTree(card);

        clitest::CChildProcess child(clitest::ZqcardCommand({"import", card.string(), "1", input.string(), "1-2/3"}));
        // The import reserves its clusters before its first block.
        ASSERT_TRUE(clitest::WaitWhileRunning(child, [&] { return FileSize(takeData) > formerLength; }))
            << "the import ended before it could be interrupted";
        child.Signal(c.signal);
        const clitest::CRunResult result = child.Wait();

        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_THAT(result.err, HasSubstr("zqcard: interrupted; the card is unchanged"));
        EXPECT_EQ(zqtest::SnapshotTree(card), before);
    }
}

// A named pipe where a file is expected, as a source, as an output or in the card: the
// program neither waits for the other end nor ignores Ctrl-C and SIGTERM. It answers at
// once; should it still run after a moment, the signal must end it.
TEST(InterruptTest, NothingWaitsForANamedPipe) {
    zqtest::TempDir dir;
    const fs::path card = dir.path() / "card";
    clitest::BuildTestCard(card);
    const fs::path pipe = dir.path() / "pipe.wav";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path pipeCard = dir.path() / "pipecard";
    clitest::BuildTestCard(pipeCard);
    const fs::path events = ZQLib::ZQ::ResolveCardPath(pipeCard.string(), "Kyntel/Zq0/SONG0001.ZQ0/TAKE_EVT.ZQ0");
    fs::remove(events);
    ASSERT_EQ(::mkfifo(events.c_str(), 0600), 0);
    const fs::path output = dir.path() / "p_01_01.wav";
    struct PipeCase {
        const char* what;
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    const PipeCase cases[] = {
        {"import from a pipe",
         {"import", card.string(), "1", pipe.string(), "2/1"},
         10,
         "zqcard: Failed to read wave file.: " + pipe.string() + ": not a regular file\n"},
        {"a pipe for the take event table",
         {"show", pipeCard.string(), "1"},
         6,
         "zqcard: Failed to read song.: " + events.string() + ": not a regular file\n"},
        {"a pipe at the output name, replaced",
         {"export", card.string(), "1", "1/1", "-o", (dir.path() / "p.wav").string(), "--force"},
         0,
         ""},
    };
    for (const PipeCase& c : cases) {
        for (int signal : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(testing::Message() << c.what << ", signal " << signal);
            fs::remove(output);
            ASSERT_EQ(::mkfifo(output.c_str(), 0600), 0);
            clitest::CChildProcess child(clitest::ZqcardCommand(c.arguments));
            const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (child.IsRunning() && std::chrono::steady_clock::now() < settled) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            child.Signal(signal);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (child.IsRunning() && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ASSERT_FALSE(child.IsRunning()) << "still waiting after the signal";
            const clitest::CRunResult result = child.Wait();
            EXPECT_EQ(result.status, c.status) << result.err;
            EXPECT_EQ(result.err, c.message);
        }
    }
    EXPECT_TRUE(fs::is_regular_file(output));
    EXPECT_EQ(clitest::InspectWave(output).frames, clitest::kTakeBlocks * 16u);
}

// The bar goes to a terminal only; `script` gives the program one.
TEST(ProgressBarTest, ShownOnATerminalUnlessQuiet) {
    if (!wavetest::IsToolInstalled("script"))
        GTEST_SKIP() << "needs script (util-linux)";
    zqtest::TempDir dir;
    clitest::BuildTestCard(dir.path() / "card");
    const std::string export_ = clitest::ZqcardPath() + " export " + wavetest::Quoted(dir.path() / "card") +
                                " 1 1/1 -o " + wavetest::Quoted(dir.path() / "t.wav") + " --force";
    std::string shown;
    ASSERT_TRUE(wavetest::RunTool("script -qec " + wavetest::Quoted(export_) + " /dev/null", &shown));
    EXPECT_THAT(shown, HasSubstr("t_01_01.wav exporting... ["));
    EXPECT_THAT(shown, HasSubstr("] 100%"));
    std::string quiet;
    ASSERT_TRUE(wavetest::RunTool("script -qec " + wavetest::Quoted(export_ + " --quiet") + " /dev/null", &quiet));
    EXPECT_THAT(quiet, Not(HasSubstr("%")));
    EXPECT_THAT(quiet, HasSubstr("t_01_01.wav"));

    // Without a terminal, stderr stays empty.
    const clitest::CRunResult plain = clitest::RunZqcard(
        {"export", (dir.path() / "card").string(), "1", "1/1", "-o", (dir.path() / "t.wav").string(), "--force"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");
}

// A file that does not say how long it is is read through first, under a bar of its own
// that tells no speed, then imported under the import's bar on the same line.
TEST(ProgressBarTest, AFileOfUnknownLengthIsReadThroughUnderABarOfItsOwn) {
    if (!wavetest::IsToolInstalled("script") || !wavetest::IsToolInstalled("ffmpeg"))
        GTEST_SKIP() << "needs script (util-linux) and ffmpeg";
    zqtest::TempDir dir;
    clitest::BuildTestCard(dir.path() / "card");
    const fs::path plain = dir.path() / "plain.wav";
    zqtest::WriteWav(plain, 1, 44100, zqtest::Tones(3 * 44100 / 16));
    const fs::path streamed = dir.path() / "streamed.flac";
    ASSERT_TRUE(wavetest::RunTool("ffmpeg -nostdin -v error -i " + wavetest::Quoted(plain) + " -f flac - | cat > " +
                                  wavetest::Quoted(streamed)));
    const std::string import = clitest::ZqcardPath() + " import " + wavetest::Quoted(dir.path() / "card") + " 1 " +
                               wavetest::Quoted(streamed) + " 7/1";
    std::string shown;
    ASSERT_TRUE(wavetest::RunTool("script -qec " + wavetest::Quoted(import) + " /dev/null", &shown)) << shown;
    const size_t reading = shown.find("Reading the file... [");
    const size_t importing = shown.find("Importing... [");
    ASSERT_NE(reading, std::string::npos) << shown;
    ASSERT_NE(importing, std::string::npos) << shown;
    EXPECT_LT(reading, importing);
    EXPECT_THAT(shown.substr(reading, importing - reading), Not(HasSubstr("real time")));
    EXPECT_THAT(shown.substr(importing), HasSubstr("] 100%"));
}

}  // namespace
