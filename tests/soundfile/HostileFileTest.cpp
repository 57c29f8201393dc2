// Files that are not sound files, or damaged ones: each is refused with a detail that
// names the file and the reason, at once or at the read that meets the damage, and never
// hangs: a file that cannot be decoded to its end is a failure, never silence.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "SoundTestFiles.h"
#include "soundfile/SoundFileSource.h"
#include "support/ChildRun.h"
#include "support/Files.h"
#include "support/TempDir.h"
#include "wavefile/ExternalTool.h"

namespace {

using namespace soundtest;
using wavetest::Quoted;
using ZQLib::ZQ::CChannelMap;
using ZQLib::ZQ::CSoundFileSource;

class HostileFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new zqtest::TempDir;
        Synthesize(Made("good.wav"), 44100, 2, "-b 16", "1 whitenoise");
        for (const char* kind : {"aiff", "w64", "caf", "flac"}) {
            RunCommand("sox " + Quoted(Made("good.wav")) + " " + Quoted(Made(std::string("good.") + kind)));
        }
        RunCommand("sndfile-convert " + Quoted(Made("good.wav")) + " " + Quoted(Made("good.rf64")));
        RunCommand("ffmpeg -nostdin -v error -i " + Quoted(Made("good.wav")) + " -c:a libmp3lame " +
                   Quoted(Made("good.mp3")));
        RunCommand("ffmpeg -nostdin -v error -i " + Quoted(Made("good.wav")) + " -c:a alac -f caf " +
                   Quoted(Made("alac.caf")));
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static fs::path Made(const std::string& name) { return folder_->path() / name; }
    // A copy of one of the good files, cut to `bytes`.
    static fs::path Cut(const std::string& good, size_t bytes) {
        const fs::path cut = Made("cut-" + std::to_string(bytes) + "-" + good);
        std::vector<uint8_t> data = zqtest::ReadBytes(Made(good));
        data.resize(std::min(data.size(), bytes));
        zqtest::WriteBytes(cut, data);
        return cut;
    }
    // A copy of one of the good files with `bytes` put at `offset`.
    static fs::path Patched(const std::string& good, uint64_t offset, const std::vector<uint8_t>& bytes,
                            const std::string& name) {
        const fs::path patched = Made(name);
        fs::copy_file(Made(good), patched, fs::copy_options::overwrite_existing);
        zqtest::PatchBytes(patched, offset, bytes);
        return patched;
    }

    // Where the chunk `id` of one of the good files starts.
    static uint64_t ChunkAt(const std::string& good, const std::string& id) {
        const std::vector<uint8_t> data = zqtest::ReadBytes(Made(good));
        const auto at = std::search(data.begin(), data.end(), id.begin(), id.end());
        EXPECT_NE(at, data.end()) << id;
        return static_cast<uint64_t>(at - data.begin());
    }

    static zqtest::TempDir* folder_;
};
zqtest::TempDir* HostileFileTest::folder_ = nullptr;

// Refused by Open, with this reason (or a reason that starts with it).
TEST_F(HostileFileTest, RefusedWhenOpened) {
    const struct {
        const char* name;
        std::function<fs::path()> make;
        std::string reason;
    } cases[] = {
        {"missing", [] { return Made("missing.wav"); }, "No such file or directory"},
        {"directory",
         [] {
             fs::create_directory(Made("folder.wav"));
             return Made("folder.wav");
         },
         "Is a directory"},
        {"device", [] { return fs::path("/dev/null"); }, "not a regular file"},
        {"empty",
         [] {
             zqtest::WriteBytes(Made("empty.wav"), {});
             return Made("empty.wav");
         },
         "the file is empty"},
        {"text",
         [] {
             const std::string text = "This is not a sound file, just a few words of text.\n";
             zqtest::WriteBytes(Made("text.wav"), std::vector<uint8_t>(text.begin(), text.end()));
             return Made("text.wav");
         },
         "Format not recognised"},
        {"no channels",
         [] {
             return Patched("good.wav", 22, {0, 0}, "no-channels.wav");
         },
         "Channel count is zero"},
        {"100 channels",
         [] {
             return Patched("good.wav", 22, {100, 0}, "100-channels.wav");
         },
         "100 channels (from 1 to 64 can be read)"},
        {"rate 100 Hz",
         [] {
             return Patched("good.wav", 24, {100, 0, 0, 0}, "rate-100.wav");
         },
         "sample rate 100 Hz (from 1000 to 768000 Hz can be read)"},
        {"rate 1 GHz",
         [] {
             return Patched("good.wav", 24, {0, 0xCA, 0x9A, 0x3B}, "rate-huge.wav");
         },
         "sample rate 1000000000 Hz (from 1000 to 768000 Hz can be read)"},
        {"WAV cut short", [] { return Cut("good.wav", 100000); },
         "truncated: the header announces 176400 bytes, the file holds 99956"},
        {"AIFF cut short", [] { return Cut("good.aiff", 100000); }, "truncated: the header announces"},
        {"AIFF claiming more frames than its data holds",
         [] {
             // The frame count follows the chunk's id, size and channel count.
             return Patched("good.aiff", ChunkAt("good.aiff", "COMM") + 10, {0, 1, 0x58, 0x88}, "comm-lies.aiff");
         },
         "truncated: the header announces 88200 frames, the file holds 44100"},
        {"RF64 cut short", [] { return Cut("good.rf64", 100000); }, "truncated: the header announces 44100 frames"},
        {"W64 cut short", [] { return Cut("good.w64", 100000); }, "truncated: the header announces"},
        {"CAF cut short", [] { return Cut("good.caf", 100000); }, "Supported file format but file is malformed"},
        {"header only", [] { return Cut("good.wav", 30); }, ""},
        // ffmpeg's ALAC in CAF is a valid file that libsndfile does not read.
        {"ALAC by ffmpeg", [] { return Made("alac.caf"); }, "Supported file format but unsupported encoding"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = c.make();
        CSoundFileSource source;
        ASSERT_FALSE(source.Open(path.string()));
        EXPECT_EQ(source.LastDetail().subject, path.string());
        EXPECT_FALSE(source.LastDetail().reason.empty());
        EXPECT_EQ(source.LastDetail().reason.substr(0, c.reason.size()), c.reason) << source.LastDetail().reason;
        const std::string reason = source.LastDetail().reason;
        EXPECT_FALSE(source.Start(44100, CChannelMap::Identity(2)));
        EXPECT_EQ(source.LastDetail().reason, reason) << "the first failure's detail stays";
    }
}

// A named pipe is refused at once, writer or not: opening it never waits.
TEST_F(HostileFileTest, RefusesANamedPipeWithoutWaiting) {
    const fs::path pipe = Made("pipe.wav");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::optional<int> status = zqtest::RunInChildWithin(std::chrono::seconds(10), [&] {
        CSoundFileSource source;
        return !source.Open(pipe.string()) && source.LastDetail().reason == "not a regular file" ? 0 : 1;
    });
    ASSERT_TRUE(status.has_value()) << "the open hung or crashed";
    EXPECT_EQ(*status, 0);
}

TEST_F(HostileFileTest, FollowsALinkToARegularFile) {
    const fs::path link = Made("link.wav");
    fs::create_symlink(Made("good.wav"), link);
    CSoundFileSource source;
    EXPECT_TRUE(source.Open(link.string())) << source.LastDetail().Text();
}

// Damage inside the audio: Open succeeds (the header is sound), and the read that meets
// the damage fails, in the exact path and in the resampled one alike; so does every read
// after it.
TEST_F(HostileFileTest, FailsTheReadThatMeetsDamagedAudio) {
    std::vector<uint8_t> flac = zqtest::ReadBytes(Made("good.flac"));
    const size_t middle = flac.size() / 2;
    for (size_t i = middle; i < middle + 2000; ++i) {
        flac[i] ^= 0x5A;
    }
    zqtest::WriteBytes(Made("scrambled.flac"), flac);
    const struct {
        const char* name;
        std::function<fs::path()> make;
        std::string reason;
    } cases[] = {
        {"FLAC cut short", [] { return Cut("good.flac", zqtest::ReadBytes(Made("good.flac")).size() / 2); },
         "decoding failed after "},
        {"FLAC scrambled in the middle", [] { return Made("scrambled.flac"); }, "decoding failed after "},
        // The stream information claims 0x0100AC44 frames; the file holds 0xAC44.
        {"FLAC claiming more frames", [] { return Patched("good.flac", 22, {0x01}, "claims-more.flac"); },
         "the audio ends after 44100 of its 16821316 frames (truncated FLAC)"},
        {"MP3 cut short", [] { return Cut("good.mp3", 5000); }, "the audio ends after "},
    };
    for (const auto& c : cases) {
        for (const uint32_t targetRate : {44100u, 48000u}) {
            SCOPED_TRACE(testing::Message() << c.name << " to " << targetRate << " Hz");
            const fs::path path = c.make();
            CSoundFileSource source;
            ASSERT_TRUE(source.Open(path.string())) << source.LastDetail().Text();
            ASSERT_TRUE(source.Start(targetRate, CChannelMap::Identity(2)));
            std::vector<int16_t> left(16);
            std::vector<int16_t> right(16);
            int16_t* buffers[] = {left.data(), right.data()};
            uint64_t frames = 0;
            while (source.RemainingFrames() >= 16 && source.Read(buffers, 16)) {
                frames += 16;
            }
            EXPECT_LT(frames + 16, source.OutputFrames());
            EXPECT_EQ(source.LastDetail().subject, path.string());
            EXPECT_EQ(source.LastDetail().reason.substr(0, c.reason.size()), c.reason) << source.LastDetail().reason;
            EXPECT_FALSE(source.Read(buffers, 1));
        }
    }
}

}  // namespace
