// Imports through a session: the checks made before anything is written, the preview
// of the open dialog, imports from any source (the seam a converting reader plugs into)
// at either encoder quality, and a cancel.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AppCards.h"
#include "app/CardSession.h"
#include "convert/ConvertFixture.h"
#include "convert/RegionTracker.h"
#include "support/Files.h"

namespace {

namespace fs = std::filesystem;
using namespace ZQApp;
using ::testing::HasSubstr;
using ZQLib::ZQ::EEncoderQuality;
using ZQLib::ZQ::EWaveFileType;

// Frames of a synthetic signal, handed out as a file's reader would.
class SyntheticSource : public IImportSource {
public:
    // The frame count is the sample count divided by the channel count, rounded down: 2 channels
    // and 192006 samples give 96003 frames. A source built with 0 channels would divide by zero.
    SyntheticSource(uint16_t channels, uint32_t rate, std::vector<int16_t> interleaved)
        : format_("synthetic", EWaveFileType::Unknown), samples_(std::move(interleaved)) {
        format_.channels = channels;
        format_.sampleRate = rate;
        format_.frameCount = static_cast<uint32_t>(samples_.size() / channels);
    }
    const ZQLib::ZQ::CWaveFileInfo& Format() const override { return format_; }
    // Each call fills frameCount frames into every non-null block, taking channel c of frame f
    // from samples_[f * channels + c]. next_ carries over between calls, so successive reads walk
    // the signal in order. A null block is skipped, but its frames are still consumed. Reading
    // past the end throws from vector::at rather than returning false.
    bool ReadFrames(ZQLib::ZQ::CChannelBlockList& blocks, uint16_t frameCount) override {
        for (uint16_t frame = 0; frame < frameCount; ++frame, ++next_) {
            for (size_t channel = 0; channel < blocks.size(); ++channel) {
                if (blocks[channel] != nullptr) {
                    blocks[channel]->samples[frame] = samples_.at(next_ * format_.channels + channel);
                }
            }
        }
        // Counted once per call, whatever frameCount is, so the test can compare it with the
        // number of blocks the import asked for.
        ++reads;
        return true;
    }
    // This source never fails a read, so it has no reason to give.
    std::string FailureReason() const override { return {}; }

    int reads = 0;

private:
    ZQLib::ZQ::CWaveFileInfo format_;
    std::vector<int16_t> samples_;
    // Index of the next frame to hand out, shared by all calls; a fresh source is needed for each
    // import.
    size_t next_ = 0;
};

// Each test gets a card from CardFixture, a session to open its songs in, and a path for a wave
// file in the card fixture's temporary folder.
class SessionImport : public ::testing::Test {
protected:
    // The export of one cell of the loaded song.
    std::vector<int16_t> ExportCell(CCell cell) {
        // The file is named after the cell's index, so exports of different cells in one test do
        // not overwrite each other.
        const std::string path = (cards.out / ("cell" + std::to_string(cell.Index()) + ".wav")).string();
        const CConversionOutcome outcome =
            session.Export(CExportOutput{CCellOrPair::Single(cell), path, EWaveFileType::Riff, false}, nullptr);
        // EXPECT rather than ASSERT: on failure the test goes on and compares whatever the read
        // gives.
        EXPECT_TRUE(outcome.result.Succeeded()) << outcome.result.detail.Text();
        return zqtest::ReadOurWav(path).samples;
    }
    // What a cell plays after the import of `samples`: padded to whole blocks, encoded as
    // the import encodes, decoded and faded at the take's edges.
    static std::vector<int16_t> Played(std::vector<int16_t> samples, int width, uint32_t rate,
                                       EEncoderQuality quality = EEncoderQuality::Standard) {
        // The length is rounded up to a multiple of 16 with zeros, as the import pads its last
        // block: 96003 samples become 96016.
        samples.resize((samples.size() + 15) / 16 * 16, 0);
        // The encode runs at the song's bits per sample and the requested quality. Only the
        // decoded samples are kept, then faded over the number of blocks the song's rate calls
        // for.
        return zqtest::Faded(zqtest::EncodeTake(samples, width, quality).decoded, ZQLib::ZQ::FadeBlocksForRate(rate));
    }
    // Every file of the song's folder, as bytes.
    std::vector<std::vector<uint8_t>> SongFiles(uint16_t song) const {
        // Files are read in the order ListFolder gives, so two snapshots of an unchanged folder
        // compare equal.
        std::vector<std::vector<uint8_t>> files;
        for (const std::string& name : zqtest::ListFolder(cards.SongFolder(song))) {
            files.push_back(zqtest::ReadBytes(cards.SongFolder(song) / name));
        }
        return files;
    }

    apptest::CardFixture cards;
    CCardSession session;
    fs::path wav = cards.dir.path() / "in.wav";
};

struct CheckCase {
    const char* what;
    uint16_t song;
    // An empty name makes the path the test's folder itself, which gives the "a folder" case.
    std::string file;  // in the test's folder; made by the case's setup
    CCellOrPair cells;
    ZQLib::ZQ::EResultCode code;
    // For the Ok cases, the message is empty and the detail is "", which HasSubstr matches in any
    // text.
    const char* message;
    const char* detail;
};

TEST_F(SessionImport, TheChecksBeforeAnImportRefuseAtOnceAndWriteNothing) {
    const fs::path folder = cards.dir.path();
    // A named pipe passes an extension check but is not a regular file, so it must be refused as
    // unreadable.
    ASSERT_EQ(::mkfifo((folder / "pipe.wav").c_str(), 0600), 0);
    std::ofstream(folder / "text.wav") << "not a wave file at all";
    // 48016 frames at 48 kHz is over a second. Song 1 therefore refuses the file only for its
    // rate, and song 2 gets past the rate and length checks to the track checks.
    zqtest::WriteWav(folder / "48k.wav", 1, 48000, std::vector<int16_t>(48016, 100));
    zqtest::WriteWav(folder / "44k.wav", 2, 44100, std::vector<int16_t>(2 * 44100, 100));
    // 44096 frames at 44.1 kHz is 4 frames short of one second.
    zqtest::WriteWav(folder / "short.wav", 1, 44100, std::vector<int16_t>(44096, 100));
    const CCellOrPair cell = CCellOrPair::Single({0, 0});
    const CheckCase cases[] = {
        {"a named pipe", 1, "pipe.wav", cell, ZQLib::ZQ::WaveReadError, "Failed to read wave file.",
         "pipe.wav: not a regular file"},
        {"a folder", 1, "", cell, ZQLib::ZQ::WaveReadError, "Failed to read wave file.", "Is a directory"},
        {"no wave file", 1, "text.wav", cell, ZQLib::ZQ::WaveReadError, "Failed to read wave file.",
         "not a RIFF WAVE or AIFF file"},
        {"no file", 1, "none.wav", cell, ZQLib::ZQ::WaveReadError, "Failed to read wave file.",
         "No such file or directory"},
        {"48 kHz into a 44.1 kHz song", 1, "48k.wav", cell, ZQLib::ZQ::UnsupportedRate,
         "Sampling frequency is not 44.1kHz. Can't convert wave file to ZQ track.", "48k.wav: 48000 Hz"},
        {"44.1 kHz into a 48 kHz song", 2, "44k.wav", cell, ZQLib::ZQ::UnsupportedRate,
         "Sampling frequency is not 48kHz. Can't convert wave file to ZQ track.", "44k.wav: 44100 Hz"},
        {"shorter than a second", 1, "short.wav", cell, ZQLib::ZQ::WaveTooShort,
         "Specified wave is too short (< 1sec). Can't convert wave file to ZQ track.", "44096 frames"},
        {"beyond a four-track song's tracks", 2, "48k.wav", CCellOrPair::Single({4, 0}), ZQLib::ZQ::TrackWriteError,
         "Failed to write track.", "cell 5/1 is beyond the song's 4 tracks"},
        {"a pair beyond them", 2, "48k.wav", CCellOrPair::PairOf({4, 0}), ZQLib::ZQ::TrackWriteError,
         "Failed to write track.", "cell 5-6/1 is beyond the song's 4 tracks"},
        {"the four-track song's last pair", 2, "48k.wav", CCellOrPair::PairOf({3, 0}), ZQLib::ZQ::Ok, "", ""},
        {"a stereo file into a pair", 1, "44k.wav", CCellOrPair::PairOf({2, 1}), ZQLib::ZQ::Ok, "", ""},
    };
    // Each case reopens its song and snapshots the song's files first. Even the Ok cases must
    // leave the folder byte for byte as it was, since CheckImport only checks.
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        cards.Open(session, c.song);
        const std::vector<std::vector<uint8_t>> before = SongFiles(c.song);
        const CResult result = session.CheckImport({(folder / c.file).string(), c.cells});
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, c.message);
        EXPECT_THAT(result.detail.Text(), HasSubstr(c.detail));
        EXPECT_TRUE(SongFiles(c.song) == before);
    }
}

TEST_F(SessionImport, ThePreviewGivesTheFormatAndTheBytesForTheTargetCells) {
    cards.Open(session, 1);
    zqtest::WriteWav(wav, 1, 44100, std::vector<int16_t>(44100 * 3, 7));
    // The second argument is the number of target cells: 1 for a single cell, 2 for a pair.
    const std::optional<CImportPreview> one = session.PreviewImport(wav.string(), 1);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->format.type, EWaveFileType::Riff);
    EXPECT_EQ(one->format.channels, 1);
    EXPECT_EQ(one->format.sampleRate, 44100u);
    EXPECT_EQ(one->format.frameCount, 44100u * 3);
    // Whole clusters of the song.
    EXPECT_GT(one->bytes, 0u);
    // The size is counted in whole 16384-byte clusters, so it is never a partial cluster.
    EXPECT_EQ(one->bytes % 16384, 0u);
    // A mono file into a pair fills both cells: twice the bytes.
    EXPECT_EQ(session.PreviewImport(wav.string(), 2)->bytes, 2 * one->bytes);

    // The stereo file has the same frame count as the mono one, so both previews can be compared
    // with the first.
    zqtest::WriteWav(wav, 2, 44100, std::vector<int16_t>(2 * 44100 * 3, 7));
    // A stereo file into one cell gives it its left channel: half the bytes of both.
    EXPECT_EQ(session.PreviewImport(wav.string(), 1)->bytes, one->bytes);
    EXPECT_EQ(session.PreviewImport(wav.string(), 2)->bytes, 2 * one->bytes);

    std::ofstream(wav, std::ios::trunc) << "text";
    CResult failure;
    // An unreadable file gives no preview, and its failure is written through the optional
    // out-parameter.
    EXPECT_FALSE(session.PreviewImport(wav.string(), 1, &failure).has_value());
    EXPECT_EQ(failure.code, ZQLib::ZQ::WaveReadError);
}

// The import takes its samples from any source; the encoder works as hard as asked.
TEST_F(SessionImport, AnySourceAtEitherQualityBecomesTheTakeOfTheCells) {
    cards.Open(session, 2);  // 48 kHz, 4 bits per sample
    // Two seconds plus 3 frames, so the last 16-frame block is a partial one: 96003 = 6000 * 16 +
    // 3.
    const uint32_t frames = 48000 * 2 + 3;
    // frames / 16 + 1 = 6001, one more than the whole 16-frame blocks in 96003 frames. The resizes
    // below then cut each channel to exactly frames samples.
    std::vector<int16_t> left = zqtest::Tones(frames / 16 + 1, 3);
    std::vector<int16_t> right = zqtest::Tones(frames / 16 + 1, 4);
    left.resize(frames);
    right.resize(frames);
    std::vector<int16_t> stereo;
    for (uint32_t i = 0; i < frames; ++i) {
        stereo.push_back(left[i]);
        stereo.push_back(right[i]);
    }
    session.Volume().selectedCells = {42};
    for (const EEncoderQuality quality : {EEncoderQuality::Standard, EEncoderQuality::Best}) {
        SCOPED_TRACE(quality == EEncoderQuality::Best ? "best" : "standard");
        // The source is rebuilt for each quality because a read consumes its frames.
        SyntheticSource source(2, 48000, stereo);
        // The request's name is only a label: the samples come from the source passed alongside
        // it.
        const CImportRequest request{"synthetic", CCellOrPair::PairOf({2, 1}), quality};
        zqtest::RecordingProgress progress;
        const CConversionOutcome outcome = session.Import(request, source, &progress);
        ASSERT_TRUE(outcome.result.Succeeded()) << outcome.result.message << " " << outcome.result.detail.Text();
        EXPECT_FALSE(outcome.cancelled);
        // (96003 - 1) / 16 + 1 = 6001, the ceiling of 96003 / 16. There is one progress call and
        // one read per block, the partial last block included.
        EXPECT_EQ(progress.positionCalls, static_cast<int>((frames - 1) / 16 + 1));
        EXPECT_EQ(source.reads, static_cast<int>((frames - 1) / 16 + 1));
        EXPECT_EQ(session.Volume().selectedCells, std::vector<uint8_t>{42});
        // The left channel goes to track 3, the odd-numbered track of the pair.
        EXPECT_TRUE(ExportCell({2, 1}) == Played(left, 4, 48000, quality));
        EXPECT_TRUE(ExportCell({3, 1}) == Played(right, 4, 48000, quality));
    }
    // The two qualities encode this signal differently. Without that, the loop would not show that
    // the requested quality reached the encoder.
    EXPECT_FALSE(Played(left, 4, 48000, EEncoderQuality::Standard) == Played(left, 4, 48000, EEncoderQuality::Best));
}

TEST_F(SessionImport, AFileIntoACellAndACancelThatLeavesTheCardAsItWas) {
    cards.Open(session, 1);
    std::vector<int16_t> samples = zqtest::Tones(44100 / 16 + 10, 5);
    zqtest::WriteWav(wav, 1, 44100, samples);
    const std::vector<std::vector<uint8_t>> before = SongFiles(1);
    // This progress, built with 10, makes the import end as cancelled.
    zqtest::RecordingProgress cancelling(10);
    const CConversionOutcome cancelled = session.Import({wav.string(), CCellOrPair::Single({4, 4})}, &cancelling);
    // A cancel is not a failure: the result succeeds, the cancelled flag is set, and the song's
    // files must be unchanged.
    EXPECT_TRUE(cancelled.result.Succeeded());
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_TRUE(SongFiles(1) == before);

    const CConversionOutcome imported = session.Import({wav.string(), CCellOrPair::Single({4, 4})}, nullptr);
    ASSERT_TRUE(imported.result.Succeeded()) << imported.result.detail.Text();
    EXPECT_FALSE(imported.cancelled);
    // Song 1 stores 8 bits per sample at 44.1 kHz, so the expected take is encoded at width 8.
    EXPECT_TRUE(ExportCell({4, 4}) == Played(samples, 8, 44100));
}

}  // namespace
