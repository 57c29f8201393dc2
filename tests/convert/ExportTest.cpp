/*
 * Tests for exporting a song's cells to a wave file through CCardVolume. Each test builds a card
 * with CardBuilder, loads song 1, then calls PrepareExport and Export, and compares the file with
 * what the fixture's Decode and Faded produce for the same take. Other tests check that refused or
 * failed exports leave the file already at the output name untouched, and that links to the card's
 * own files are refused. They also cover named pipes, cancellation, a write-protected card and
 * full or read-only destinations, the last three inside private mount namespaces run in a child.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ConvertFixture.h"
#include "cardfs/CardBuilder.h"
#include "cardfs/CardPath.h"
#include "cardfs/CardVolume.h"
#include "cardfs/SongList.h"
#include "convert/RegionTracker.h"
#include "support/ChildRun.h"
#include "support/Files.h"
#include "support/MountNamespace.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace ZQLib::ZQ;
namespace CB = ZQLib::ZQ::CardBuilder;

namespace {

// MakeEvent plus the event's flags, so a test can mark an event as not played.
CB::Event Event(uint8_t track, uint8_t vtrack, uint32_t start, uint32_t length, uint32_t firstCluster = 0,
                uint32_t takeOffset = 0, uint8_t flags = 0) {
    CB::Event e = CB::MakeEvent(track, vtrack, start, length, firstCluster, takeOffset);
    e.flags = flags;
    return e;
}

class ExportTest : public ::testing::Test {
protected:
    // Builds a card with one 44.1 kHz song and loads it.
    void Load(CB::Song song, const std::string& root) {
        // The song is always numbered 1 so that LoadSong(1) finds it.
        song.number = 1;
        CB::Card card;
        card.songs = {song};
        std::string error;
        ASSERT_TRUE(CB::Build(root, card, &error)) << error;
        volume.drive = root;
        volume.dataDirectory = std::string(kDataDirectory);
        // Loading the card must come before loading the song.
        ASSERT_TRUE(volume.LoadCard());
        ASSERT_TRUE(volume.LoadSong(1)) << volume.lastResult;
    }
    void Load(const CB::Song& song) { Load(song, (dir.path() / "card").string()); }
    // A card whose cell 1/1 plays one take of 3000 blocks from the song's start.
    void LoadOneTake() {
        CB::Song song;
        song.takeData.clear();
        // One 3000-block take of tones at codec width 8, laid out in clusters by AppendTake.
        CB::AppendTake(song.takeData, zqtest::EncodeTake(zqtest::Tones(3000), 8).blocks, 8);
        song.events = {Event(0, 0, 0, 3000)};
        Load(song);
    }

    // The order the tests follow: select the cells, call PrepareExport (which sets volume.range),
    // attach the output file, then export. `b` is used only when `stereo` is true.
    bool Export(uint8_t a, uint8_t b, bool stereo, const fs::path& output, EWaveFileType type = EWaveFileType::Riff) {
        volume.selectedCells = stereo ? std::vector<uint8_t>{a, b} : std::vector<uint8_t>{a};
        volume.PrepareExport(a, b, stereo);
        volume.waveFile = std::make_unique<CWaveFileInfo>(output.string(), type);
        return volume.Export(a, b, stereo);
    }

    // `dir` is declared before `out` because `out` is built from dir.path(), and members are
    // initialised in declaration order.
    zqtest::TempDir dir;
    fs::path out = dir.path() / "out.wav";
    CCardVolume volume;
};

struct DataTypeCase {
    uint8_t dataType;
    int width;
};
// Each song data type paired with the codec width its takes are encoded at.
const DataTypeCase kDataTypes[] = {{1, 8}, {2, 6}, {3, 5}, {4, 4}};

TEST_F(ExportTest, PlaysEventsGapsFadesAndSilenceForEveryDataType) {
    for (const DataTypeCase& type : kDataTypes) {
        SCOPED_TRACE(type.width);
        // Load builds the card afresh on each pass, so the previous pass's card is removed first.
        fs::remove_all(dir.path() / "card");
        CB::Song song;
        song.dataType = type.dataType;
        const zqtest::EncodedTake a = zqtest::EncodeTake(zqtest::Tones(3000, 1), type.width);
        const zqtest::EncodedTake b = zqtest::EncodeTake(zqtest::Tones(5000, 2), type.width);
        const zqtest::EncodedTake c = zqtest::EncodeTake(zqtest::Tones(2800, 3), type.width);
        song.takeData.assign(1000, 0x77);  // a partial cluster before the first take
        const uint32_t clusterA = CB::AppendTake(song.takeData, a.blocks, type.width);
        const uint32_t clusterB = CB::AppendTake(song.takeData, b.blocks, type.width);
        const uint32_t clusterC = CB::AppendTake(song.takeData, c.blocks, type.width);
        // The exported cell is 17; the cell numbers in these tests follow track × 8 + vtrack. The
        // timeline is 500–3500, 3500–6500, 7000–8000 (1000 blocks, 16000 frames, under a second),
        // 9000–12000 (not played) and 13000–15800.
        song.events = {
            Event(2, 1, 500, 3000, clusterA),                              // after a gap from the song's start
            Event(2, 1, 3500, 3000, clusterB, 1500),                       // back to back, from mid-take
            Event(2, 1, 7000, 1000, clusterA),                             // shorter than a second: silence
            Event(2, 1, 9000, 3000, clusterA, 0, CTakeEvent::kNotPlayed),  // not played, no extent
            Event(2, 1, 13000, 2800, clusterC),
        };
        Load(song);
        // Export ignores `b` for a mono export.
        ASSERT_TRUE(Export(17, 0, false, out)) << volume.lastResult;
        EXPECT_EQ(volume.lastResult, Ok);

        // The file ends where the last event ends: 13000 + 2800 = 15800 blocks of 16 samples.
        // Every sample not copied below must stay zero.
        std::vector<int16_t> expected(15800 * 16, 0);
        const int32_t fade = FadeBlocksForRate(44100);
        int32_t link = 0;
        // The first event starts at the take's block 0 with a fresh link.
        const auto first = zqtest::Faded(zqtest::Decode(a.blocks, type.width, 0, 3000, link), fade);
        std::copy(first.begin(), first.end(), expected.begin() + 500 * 16);
        // The second event goes on from the first one's link.
        const auto second = zqtest::Faded(zqtest::Decode(b.blocks, type.width, 1500, 3000, link), fade);
        std::copy(second.begin(), second.end(), expected.begin() + 3500 * 16);
        link = 0;  // after silence the decoder starts afresh
        const auto last = zqtest::Faded(zqtest::Decode(c.blocks, type.width, 0, 2800, link), fade);
        std::copy(last.begin(), last.end(), expected.begin() + 13000 * 16);

        const zqtest::WavContent wav = zqtest::ReadOurWav(out);
        EXPECT_EQ(wav.channels, 1);
        EXPECT_EQ(wav.rate, 44100u);
        ASSERT_EQ(wav.samples.size(), expected.size());
        // A comparison of the whole file: the gaps, the short event and the unplayed event must
        // all be silence.
        EXPECT_TRUE(wav.samples == expected);
        // Fades: an event's first sample is silent, its last scaled by 1/256.
        EXPECT_EQ(wav.samples[500 * 16], 0);
        // The sample just before block 3500 is the first event's last sample, faded to 1/divisor.
        EXPECT_EQ(wav.samples[3500 * 16 - 1], first.back());
    }
}

TEST_F(ExportTest, StereoPairWithAnEmptyRightCell) {
    CB::Song song;
    const zqtest::EncodedTake a = zqtest::EncodeTake(zqtest::Tones(3000), 8);
    song.takeData.clear();
    const uint32_t cluster = CB::AppendTake(song.takeData, a.blocks, 8);
    // Cell 3 holds the take and cell 11 holds nothing, so the right channel must be zero
    // throughout.
    song.events = {Event(0, 3, 0, 3000, cluster)};
    Load(song);
    ASSERT_TRUE(Export(3, 11, true, out)) << volume.lastResult;
    const zqtest::WavContent wav = zqtest::ReadOurWav(out);
    ASSERT_EQ(wav.channels, 2);
    // 3000 blocks × 16 frames × 2 channels = 96000 interleaved samples.
    ASSERT_EQ(wav.samples.size(), 3000u * 16 * 2);
    int32_t link = 0;
    const auto left = zqtest::Faded(zqtest::Decode(a.blocks, 8, 0, 3000, link), FadeBlocksForRate(44100));
    for (size_t i = 0; i < left.size(); ++i) {
        ASSERT_EQ(wav.samples[2 * i], left[i]) << i;
        ASSERT_EQ(wav.samples[2 * i + 1], 0) << i;
    }
}

TEST_F(ExportTest, NothingPlayedGivesAValidEmptyFile) {
    CB::Song song;
    // The only event is not played, so the export has nothing to write.
    song.events = {Event(0, 0, 100, 3000, 0, 0, CTakeEvent::kNotPlayed)};
    song.takeData.assign(16384, 0);
    Load(song);
    for (EWaveFileType type : {EWaveFileType::Riff, EWaveFileType::Aiff}) {
        zqtest::RecordingProgress progress;
        volume.progress = &progress;
        const fs::path file = dir.path() / (type == EWaveFileType::Riff ? "empty.wav" : "empty.aif");
        ASSERT_TRUE(Export(0, 0, false, file, type));
        // The prepared range is empty, and the file holds only a header: 46 bytes for RIFF and 54
        // for AIFF.
        EXPECT_EQ(*volume.range, (CBlockRange{0, 0}));
        EXPECT_EQ(fs::file_size(file), type == EWaveFileType::Riff ? 46u : 54u);
        // SetRange is called once even for an empty range, and SetPosition is never called.
        EXPECT_EQ(progress.rangeCalls, 1);
        EXPECT_EQ(progress.positionCalls, 0);
        CWaveFileInfo info(file.string());
        ASSERT_TRUE(info.Load());
        EXPECT_EQ(info.frameCount, 0u);
        EXPECT_EQ(info.sampleRate, 44100u);
    }
}

TEST_F(ExportTest, RefusesMoreSamplesThanOneWaveFileTakes) {
    // Both sizes are refused with TrackDataTooLarge before any file exists. Mono comes to
    // 2147483616 data bytes and stereo to 2147483648.
    const struct {
        uint32_t blocks;
        bool stereo;
        bool refused;
    } cases[] = {
        {67108863, false, true},  // 1073741808 frames
        {33554432, true, true},   // 536870912 frames a channel
    };
    for (const auto& c : cases) {
        CB::Song song;
        song.events = {Event(0, 0, 0, c.blocks)};
        Load(song);
        // Cell 8 is the right channel only in the stereo case.
        EXPECT_FALSE(Export(0, 8, c.stereo, out));
        EXPECT_EQ(volume.lastResult, TrackDataTooLarge);
        EXPECT_FALSE(fs::exists(out));
        fs::remove_all(dir.path() / "card");
    }
}

// A failed or refused export leaves whatever was at the output name as it was, and no
// file of its own: the samples went to a file beside it, which is removed again.
TEST_F(ExportTest, AFailureLeavesTheFormerFileAndNothingElse) {
    // `make` changes the song before it is built, `spoil` damages the card after it is loaded, and
    // `detail` gives the expected lastDetail text.
    struct Case {
        const char* what;
        std::function<void(CB::Song&)> make;
        std::function<void(const fs::path& card)> spoil;
        EResultCode expected;
        std::function<std::string(const fs::path& card)> detail;
    };
    const auto takeData = [](const fs::path& card) {
        return card / "Kyntel" / "Zq0" / "SONG0001.ZQ0" / "TAKE_DAT.ZQ0";
    };
    const Case cases[] = {
        {"no take data file", [](CB::Song& s) { s.writeTakeData = false; }, nullptr, CardReadError,
         [&](const fs::path& card) { return takeData(card).string() + ": No such file or directory"; }},
        {"take past the end of the file",
         [](CB::Song& s) {
             // One cluster of data, but the event's take starts at cluster 5.
             s.takeData.assign(16384, 0);
             s.events = {Event(0, 0, 0, 3000, 5)};
         },
         nullptr, TrackReadError,
         [](const fs::path&) { return std::string("cell 1/1: TAKE_DAT.ZQ0 ends before the cell's take data"); }},
        {"take cut short, part-way",
         [](CB::Song& s) {
             // Two clusters (32768 bytes) against a 3000-block take of 16-byte blocks, which needs
             // 48000 bytes, so the read fails part-way.
             s.takeData.assign(16384 * 2, 0);
             s.events = {Event(0, 0, 0, 3000, 0)};
         },
         nullptr, TrackReadError,
         [](const fs::path&) { return std::string("cell 1/1: TAKE_DAT.ZQ0 ends before the cell's take data"); }},
        {"no longer a card", [](CB::Song&) {},
         [](const fs::path& card) { fs::remove(card / "Kyntel" / "Zq0" / "DISKINF2.ZQ0"); }, NotSeriesCard,
         [](const fs::path& card) { return (card / "Kyntel" / "Zq0").string() + ": no DISKINF2.ZQ0 or DISKINFO.ZQ0"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.path() / "card");
        CB::Song song;
        // Three clusters by default: 49152 bytes, enough for the 48000-byte take.
        song.takeData.assign(16384 * 3, 0);
        song.events = {Event(0, 0, 0, 3000)};
        c.make(song);
        Load(song);
        if (c.spoil)
            c.spoil(dir.path() / "card");
        zqtest::WriteBytes(out, {1, 2, 3});  // an old file the user chose to replace
        EXPECT_FALSE(Export(0, 0, false, out));
        EXPECT_EQ(volume.lastResult, c.expected);
        EXPECT_EQ(volume.lastDetail.Text(), c.detail(dir.path() / "card"));
        EXPECT_EQ(zqtest::ReadBytes(out), (std::vector<uint8_t>{1, 2, 3}));
        // Only the card and the original output remain; no temporary file is left beside it.
        EXPECT_EQ(zqtest::ListFolder(dir.path()), (std::vector<std::string>{"card", "out.wav"}));
    }
}

// Where the output cannot go: a folder at its name, a folder that is not there.
TEST_F(ExportTest, AnOutputThatCannotBeWrittenSaysWhy) {
    LoadOneTake();
    const fs::path folder = dir.path() / "folder.wav";
    // A directory at the output name, with a file inside that must survive the failed export.
    fs::create_directory(folder);
    zqtest::WriteBytes(folder / "inside", {9});
    const fs::path missing = dir.path() / "none" / "out.wav";
    for (const auto& [path, reason] :
         {std::pair{folder, "Is a directory"}, std::pair{missing, "No such file or directory"}}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(Export(0, 0, false, path));
        EXPECT_EQ(volume.lastResult, WaveWriteError);
        EXPECT_EQ(volume.lastDetail.Text(), path.string() + ": " + reason);
    }
    // The directory and its contents are untouched, and the file at the missing path was not
    // created.
    EXPECT_EQ(zqtest::ListFolder(folder), std::vector<std::string>{"inside"});
    EXPECT_EQ(zqtest::ListFolder(dir.path()), (std::vector<std::string>{"card", "folder.wav"}));
}

// An output name that is the card's own file, through a symbolic or a hard link, is
// refused before a byte is written: the card keeps every take.
TEST_F(ExportTest, AnOutputThatIsTheCardsOwnFileIsRefused) {
    LoadOneTake();
    const fs::path card = dir.path() / "card";
    const fs::path songFolder = card / "Kyntel" / "Zq0" / "SONG0001.ZQ0";
    // Every card file's snapshot is compared after each refused case.
    const zqtest::TreeSnapshot before = zqtest::SnapshotTree(card);
    const struct {
        const char* what;
        fs::path target;
        bool hard;
    } cases[] = {
        {"link to the take data", songFolder / "TAKE_DAT.ZQ0", false},
        {"link to the event table", songFolder / "TAKE_EVT.ZQ0", false},
        {"link to the disk information", card / "Kyntel" / "Zq0" / "DISKINF2.ZQ0", false},
        {"hard link to the take data", songFolder / "TAKE_DAT.ZQ0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path link = dir.path() / "take.wav";
        // The link name is reused, so the previous case's link is removed first.
        fs::remove(link);
        if (c.hard) {
            fs::create_hard_link(c.target, link);
        } else {
            fs::create_symlink(c.target, link);
        }
        EXPECT_FALSE(Export(0, 0, false, link));
        EXPECT_EQ(volume.lastResult, WaveWriteError);
        EXPECT_EQ(volume.lastDetail.Text(), link.string() + ": is the card's own file " + c.target.string());
        EXPECT_EQ(zqtest::SnapshotTree(card), before);
        // The link itself is left in place, whether symbolic or hard.
        EXPECT_EQ(fs::is_symlink(link), !c.hard);
        EXPECT_EQ(zqtest::ListFolder(dir.path()), (std::vector<std::string>{"card", "take.wav"}));
    }

    // A link to any other file is replaced by the new file; its target stays as it was.
    const fs::path other = dir.path() / "other.bin";
    zqtest::WriteBytes(other, {4, 5, 6});
    const fs::path link = dir.path() / "take.wav";
    fs::remove(link);
    fs::create_symlink(other, link);
    ASSERT_TRUE(Export(0, 0, false, link)) << volume.lastDetail.Text();
    // A successful export puts a regular file at the name, not one written through the link.
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(zqtest::ReadOurWav(link).samples.size(), 3000u * 16);
    EXPECT_EQ(zqtest::ReadBytes(other), (std::vector<uint8_t>{4, 5, 6}));
}

// A named pipe at the output name is replaced, not written into: nothing waits for a
// reader that never comes.
TEST_F(ExportTest, ANamedPipeAtTheOutputNameIsReplacedWithoutWaiting) {
    LoadOneTake();
    // Opening a FIFO for writing would block until a reader comes.
    ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
    // The export runs in a child with a 20-second limit, so a blocked open shows as no result
    // rather than a hung test. Codes 10 and 11 tell a failed export from a wrong file.
    const std::optional<int> result = zqtest::RunInChildWithin(std::chrono::seconds(20), [&] {
        if (!Export(0, 0, false, out))
            return 10;
        return fs::is_regular_file(out) && zqtest::ReadOurWav(out).samples.size() == 3000u * 16 ? 0 : 11;
    });
    EXPECT_EQ(result, 0) << "no result: the export waited on the pipe";
}

TEST_F(ExportTest, CancelKeepsTheFramesWritten) {
    CB::Song song;
    const zqtest::EncodedTake a = zqtest::EncodeTake(zqtest::Tones(3000), 8);
    song.takeData.clear();
    CB::AppendTake(song.takeData, a.blocks, 8);
    song.events = {Event(0, 0, 0, 3000)};
    Load(song);
    int32_t link = 0;
    const auto full = zqtest::Faded(zqtest::Decode(a.blocks, 8, 0, 3000, link), FadeBlocksForRate(44100));
    // SetPosition returns false when the position equals cancelAt. The export still succeeds with
    // Ok and keeps the blocks before that position; for example, 1234 gives 19744 samples.
    for (uint32_t cancelAt : {0u, 1234u, 2999u}) {
        SCOPED_TRACE(cancelAt);
        zqtest::WriteBytes(out, {1, 2, 3});  // replaced by what was exported, as the user asked
        zqtest::RecordingProgress progress(cancelAt);
        volume.progress = &progress;
        ASSERT_TRUE(Export(0, 0, false, out));
        EXPECT_EQ(zqtest::ListFolder(dir.path()), (std::vector<std::string>{"card", "out.wav"}));
        EXPECT_EQ(volume.lastResult, Ok);
        const zqtest::WavContent wav = zqtest::ReadOurWav(out);
        ASSERT_EQ(wav.samples.size(), size_t{cancelAt} * 16);
        // The kept samples must be the start of the full faded take, so cancelling does not add a
        // fade at the cut.
        EXPECT_TRUE(std::equal(wav.samples.begin(), wav.samples.end(), full.begin()));
        // Progress stops at the cancelling position and the range is set only once.
        EXPECT_EQ(progress.rangeCalls, 1);
        EXPECT_EQ(progress.lastPosition, cancelAt);
    }
}

TEST_F(ExportTest, WriteProtectedCardExports) {
    // The test is skipped where private mounts are not available.
    ZQ_REQUIRE_PRIVATE_MOUNTS();
    LoadOneTake();
    const std::string card = (dir.path() / "card").string();
    const int result = zqtest::RunInMountNamespace([&] {
        // The read-only bind exists only inside the child's mount namespace. Return codes 20 and
        // above carry the export's result code.
        if (!zqtest::BindReadOnly(card))
            return 10;
        if (!Export(0, 0, false, out))
            return 20 + volume.lastResult;
        return volume.lastResult == Ok ? 0 : 11;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(zqtest::ReadOurWav(out).samples.size(), 3000u * 16);
}

TEST_F(ExportTest, FullDestination) {
    ZQ_REQUIRE_PRIVATE_MOUNTS();
    CB::Song song;
    song.takeData.clear();
    CB::AppendTake(song.takeData, zqtest::EncodeTake(zqtest::Tones(20000), 8).blocks, 8);
    song.events = {Event(0, 0, 0, 20000)};  // 640,046 bytes of output
    Load(song);
    const fs::path small = dir.path() / "small";
    fs::create_directories(small);
    const fs::path target = small / "out.wav";
    const int result = zqtest::RunInMountNamespace([&] {
        // A 512 KiB tmpfs (524288 bytes) cannot hold the 640046-byte output.
        if (!zqtest::MountTmpfs(small.string(), 512 * 1024))
            return 10;
        // Predicted not to fit: refused before anything is written.
        if (Export(0, 0, false, target) || volume.lastResult != NoFreeSpace)
            return 11;
        // A refused export must not even create the target.
        if (fs::exists(target))
            return 12;
        // Space taken by another writer while the export runs: the write fails, and the
        // file the export was to replace is still there.
        zqtest::WriteBytes(target, std::vector<uint8_t>(1000, 7));
        song.events = {Event(0, 0, 0, 10000)};
        zqtest::RecordingProgress progress;
        progress.onPosition = [&](uint32_t position) {
            if (position == 100) {
                // Writes 4 KiB chunks until a write fails, filling the tmpfs at the 100th block.
                std::ofstream filler(small / "filler", std::ios::binary);
                const std::vector<char> chunk(4096, 'f');
                while (filler.write(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
                }
            }
        };
        volume.progress = &progress;
        volume.selectedCells = {0};
        // The range is set by hand to 10000 blocks (320046 bytes) instead of through
        // PrepareExport. That fits the free-space prediction, so the export starts writing.
        volume.range = std::make_unique<CBlockRange>(CBlockRange{0, 10000});
        volume.waveFile = std::make_unique<CWaveFileInfo>(target.string(), EWaveFileType::Riff);
        if (volume.Export(0, 0, false) || volume.lastResult != WaveWriteError)
            return 13;
        if (volume.lastDetail.Text() != target.string() + ": No space left on device")
            return 14;
        // The file the export was to replace still holds its 1000 bytes.
        if (zqtest::ReadBytes(target) != std::vector<uint8_t>(1000, 7))
            return 15;
        // The export's own file was removed again; only the filler and the old output remain.
        return zqtest::ListFolder(small) == std::vector<std::string>{"filler", "out.wav"} ? 0 : 16;
    });
    EXPECT_EQ(result, 0);
}

// A folder on a read-only volume: the system's reason, and the file there untouched.
TEST_F(ExportTest, ReadOnlyDestination) {
    ZQ_REQUIRE_PRIVATE_MOUNTS();
    LoadOneTake();
    const fs::path locked = dir.path() / "locked";
    fs::create_directories(locked);
    const fs::path target = locked / "out.wav";
    // Written before the read-only bind, so the file exists to be replaced.
    zqtest::WriteBytes(target, {1, 2, 3});
    const int result = zqtest::RunInMountNamespace([&] {
        if (!zqtest::BindReadOnly(locked.string()))
            return 10;
        if (Export(0, 0, false, target) || volume.lastResult != WaveWriteError)
            return 11;
        return volume.lastDetail.Text() == target.string() + ": Read-only file system" ? 0 : 12;
    });
    EXPECT_EQ(result, 0);
    // Checked outside the namespace: the old bytes are kept, and no other file appeared in the
    // folder.
    EXPECT_EQ(zqtest::ReadBytes(target), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(zqtest::ListFolder(locked), std::vector<std::string>{"out.wav"});
}

}  // namespace
