/*
 * Tests for importing a wave file into a song's cells through CCardVolume, calling LoadImportFile,
 * PrepareImport and Import in that order. A successful import must append the encoded take at the
 * first whole cluster past TAKE_DAT.ZQ0's old end, leave the old bytes as they were, and record
 * events that read back and export as the decoded take. The other tests compare a snapshot of the
 * card's files before and after to show that refusals, failures, cancellation, a held song lock,
 * damaged take data and a killed importing process all leave the card as it was. Some tests run in
 * a child or a private mount namespace so a blocked open or a full disk can be observed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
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
#include "cardfs/SongJournal.h"
#include "cardfs/SongLock.h"
#include "cardfs/TakeDataFile.h"
#include "convert/RegionTracker.h"
#include "support/ChildRun.h"
#include "support/Files.h"
#include "support/MountNamespace.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace ZQLib::ZQ;
using ::testing::HasSubstr;
namespace CB = ZQLib::ZQ::CardBuilder;

namespace {

class ImportTest : public ::testing::Test {
protected:
    // The card folder exists before each test, so FullCard can mount a tmpfs on it before Load
    // builds there.
    void SetUp() override { fs::create_directories(card); }

    // A card with one song (44.1 kHz unless told) that already holds one take in
    // cell 0 (track 1, V-track 1) and one in cell 9 (track 2, V-track 2).
    void Load(uint8_t dataType = 1, uint8_t rateCode = 1, std::function<void(CB::Song&)> adjust = {}) {
        CB::Song song;
        song.number = 1;
        song.dataType = dataType;
        song.rateCode = rateCode;
        // The codec width follows from the data type; for example, type 4 gives width 4.
        const int width = BitsPerSampleOfType(dataType);
        const auto take = zqtest::EncodeTake(zqtest::Tones(3000, 4), width);
        // 16484 bytes of filler, so the existing take starts past a partial cluster.
        song.takeData.assign(16384 + 100, 0x5C);  // a partial cluster at the end
        song.takeData.resize(16384 + 100);
        const uint32_t first = CB::AppendTake(song.takeData, take.blocks, width);
        // 100 bytes after the take, so the file's end falls inside a cluster.
        song.takeData.resize(song.takeData.size() + 100, 0x5D);
        CB::Event e;
        e.firstCluster = first;
        e.length = 3000;
        e.start = 200;
        // The event's default track and V-track give cell 0. The copy with track 1 and V-track 1
        // is cell 9, and both name the same take starting at block 200.
        song.events = {e};
        e.track = 1;
        e.vtrack = 1;
        song.events.push_back(e);
        // `adjust` runs after the default song is set up and before the card is built.
        if (adjust)
            adjust(song);
        CB::Card description;
        description.songs = {song};
        std::string error;
        ASSERT_TRUE(CB::Build(card.string(), description, &error)) << error;
        volume.drive = card.string();
        volume.dataDirectory = std::string(kDataDirectory);
        ASSERT_TRUE(volume.LoadCard());
        ASSERT_TRUE(volume.LoadSong(1));
    }

    // Returns false as soon as the wave file fails to load, with lastResult already set.
    // PrepareImport's result is not checked.
    bool Import(const fs::path& wav, std::vector<uint8_t> cells) {
        volume.selectedCells = std::move(cells);
        if (!volume.LoadImportFile(wav.string()))
            return false;
        volume.PrepareImport();
        return volume.Import();
    }
    fs::path Folder() const { return card / "Kyntel" / "Zq0" / "SONG0001.ZQ0"; }

    zqtest::TempDir dir;
    fs::path card = dir.path() / "card";
    fs::path wav = dir.path() / "in.wav";
    CCardVolume volume;
};

// The left vector sets the length; the right must be at least as long.
std::vector<int16_t> Interleave(const std::vector<int16_t>& left, const std::vector<int16_t>& right) {
    std::vector<int16_t> both;
    for (size_t i = 0; i < left.size(); ++i) {
        both.push_back(left[i]);
        both.push_back(right[i]);
    }
    return both;
}

TEST_F(ImportTest, MonoIntoOneCellMakesTheTakeAndItsEvents) {
    Load();
    const uint32_t frames = 44100 * 2 + 5;  // the last block holds 5 frames and silence
    // Tones makes whole blocks, so the signal is generated a block long and cut to `frames`.
    std::vector<int16_t> samples = zqtest::Tones(frames / 16 + 1, 7);
    samples.resize(frames);
    zqtest::WriteWav(wav, 1, 44100, samples);
    const std::vector<uint8_t> before = zqtest::ReadBytes(Folder() / "TAKE_DAT.ZQ0");
    zqtest::RecordingProgress progress;
    volume.progress = &progress;
    ASSERT_TRUE(Import(wav, {0})) << volume.lastResult;
    EXPECT_EQ(volume.lastResult, Ok);
    // A ceiling division: 88205 frames give 5513 blocks, and the last block is padded with
    // silence.
    const uint32_t blocks = (frames - 1) / 16 + 1;
    EXPECT_EQ(*volume.range, (CBlockRange{0, blocks}));
    // SetPosition is called once for each block imported.
    EXPECT_EQ(progress.positionCalls, static_cast<int>(blocks));

    // The run starts at the first whole cluster past the old end; the old bytes stay.
    const std::vector<uint8_t> after = zqtest::ReadBytes(Folder() / "TAKE_DAT.ZQ0");
    const uint64_t firstCluster = TakeData::FirstFreeCluster(before.size(), 16384);
    // The file grows in whole clusters of 16384 bytes from firstCluster on.
    ASSERT_EQ(after.size(), (firstCluster + TakeData::ClustersForBlocks(blocks, 8)) * 16384);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    std::vector<int16_t> padded = samples;
    // The reference is padded with zeros to whole blocks, as the import pads the last block.
    padded.resize(size_t{blocks} * 16, 0);
    const zqtest::EncodedTake expected = zqtest::EncodeTake(padded, 8);
    std::vector<uint8_t> laidOut;
    CB::AppendTake(laidOut, expected.blocks, 8);
    // Only the encoded block bytes are compared, not the padding AppendTake adds to fill its last
    // cluster.
    EXPECT_TRUE(std::equal(laidOut.begin(), laidOut.begin() + static_cast<std::ptrdiff_t>(expected.blocks.size()),
                           after.begin() + static_cast<std::ptrdiff_t>(firstCluster * 16384)));

    // The cell holds exactly the new event; the song on the card says the same.
    for (const CSong* song : {volume.song.get()}) {
        const CEventList& list = song->cells[0];
        ASSERT_EQ(list.count, 1);
        const CTakeEvent& event = song->slots[list.head];
        EXPECT_EQ(event.track, 0);
        EXPECT_EQ(event.vtrack, 0);
        EXPECT_EQ(event.flags, 0);
        EXPECT_EQ(event.dataType, 1);
        EXPECT_EQ(event.firstCluster, firstCluster);
        EXPECT_EQ(event.takeOffset, 0u);
        EXPECT_EQ(event.start, 0u);
        EXPECT_EQ(event.length, blocks);
        EXPECT_EQ(event.take, 2);  // after the one take already on the card
    }
    // Reloading reads back what was written to the card.
    ASSERT_TRUE(volume.LoadSong(1));
    EXPECT_EQ(volume.song->CellExtent(0), (CBlockRange{0, blocks}));
    // Cell 9's old event, blocks 200 to 3200, is untouched.
    EXPECT_EQ(volume.song->CellExtent(9), (CBlockRange{200, 3200}));
    // The song-information byte was cleared.
    EXPECT_EQ(zqtest::ReadBytes(Folder() / "SONGINF2.ZQ0")[120], 0);

    // Round trip: the cell exports as the decoded take with its fades.
    volume.selectedCells = {0};
    volume.PrepareExport(0, 0, false);
    const fs::path out = dir.path() / "back.wav";
    volume.waveFile = std::make_unique<CWaveFileInfo>(out.string(), EWaveFileType::Riff);
    // No progress object, so the export runs to the end.
    volume.progress = nullptr;
    ASSERT_TRUE(volume.Export(0, 0, false));
    EXPECT_TRUE(zqtest::ReadOurWav(out).samples == zqtest::Faded(expected.decoded, FadeBlocksForRate(44100)));
}

TEST_F(ImportTest, ChannelsToCells) {
    const std::vector<int16_t> left = zqtest::Tones(3000, 1);
    const std::vector<int16_t> right = zqtest::Tones(3000, 2);
    struct Case {
        const char* what;
        std::vector<int16_t> file;
        uint16_t channels;
        std::vector<uint8_t> cells;
        std::vector<const std::vector<int16_t>*> cellAudio;
    };
    // Stereo into a pair sends left and right apart, mono into a pair gives both cells the same
    // audio, and stereo into one cell keeps the left channel.
    const Case cases[] = {
        {"stereo into a pair", Interleave(left, right), 2, {16, 24}, {&left, &right}},
        {"mono into a pair", left, 1, {16, 24}, {&left, &left}},
        {"stereo into one cell", Interleave(left, right), 2, {16}, {&left}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(card);
        // Data type 4 gives codec width 4.
        Load(4);  // LV2, 4 bits
        zqtest::WriteWav(wav, c.channels, 44100, c.file);
        // The first free cluster is taken from the file size before the import.
        const uint64_t firstRun = TakeData::FirstFreeCluster(fs::file_size(Folder() / "TAKE_DAT.ZQ0"), 16384);
        ASSERT_TRUE(Import(wav, c.cells)) << volume.lastResult;
        ASSERT_TRUE(volume.LoadSong(1));
        for (size_t i = 0; i < c.cells.size(); ++i) {
            const CEventList& list = volume.song->cells[c.cells[i]];
            ASSERT_EQ(list.count, 1);
            const CTakeEvent& event = volume.song->slots[list.head];
            // Runs of consecutive clusters, one per cell in order.
            EXPECT_EQ(event.firstCluster, firstRun + i * TakeData::ClustersForBlocks(3000, 4));
            volume.selectedCells = {c.cells[i]};
            volume.PrepareExport(c.cells[i], 0, false);
            const fs::path out = dir.path() / "cell.wav";
            volume.waveFile = std::make_unique<CWaveFileInfo>(out.string(), EWaveFileType::Riff);
            ASSERT_TRUE(volume.Export(c.cells[i], 0, false));
            // The reference is the source encoded and decoded at width 4, then faded as an export
            // plays it.
            EXPECT_TRUE(zqtest::ReadOurWav(out).samples ==
                        zqtest::Faded(zqtest::EncodeTake(*c.cellAudio[i], 4).decoded, FadeBlocksForRate(44100)));
        }
    }
}

TEST_F(ImportTest, PutTakeReplacesWhatTheCellHeld) {
    Load();
    const uint16_t historyBefore = volume.song->history.count;
    // 2757 blocks make 44112 frames, just over the 44097-frame minimum a take needs.
    zqtest::WriteWav(wav, 1, 44100, zqtest::Tones(2757));
    ASSERT_TRUE(Import(wav, {9}));
    ASSERT_TRUE(volume.LoadSong(1));
    const CSong& song = *volume.song;
    EXPECT_EQ(song.history.count, historyBefore + 2);  // the range marker and the new take
    // The range marker is the slot just before the history's tail. It covers 0 to 3200, so cell
    // 9's old event from 200 to 3200 no longer sounds.
    const CTakeEvent& marker = song.slots[song.slots[song.history.tail].prev];
    EXPECT_EQ(marker.flags, CTakeEvent::kRangeMarker);
    EXPECT_EQ(marker.start, 0u);
    EXPECT_EQ(marker.length, 3200u);
    EXPECT_EQ(song.CellExtent(9), (CBlockRange{0, 2757}));
    EXPECT_EQ(song.CellExtent(0), (CBlockRange{200, 3200}));
}

// Every refusal and failure leaves every file of the card as it was.
TEST_F(ImportTest, RefusalsLeaveTheCardAsItWas) {
    struct Case {
        const char* what;
        uint16_t channels;
        uint32_t rate;
        uint32_t frames;
        std::vector<uint8_t> cells;
        std::function<void(CB::Song&)> adjust;
        std::function<void(const fs::path& folder)> spoil;
        EResultCode expected;
        // Each case runs on a fresh card. A case expecting Ok must also give an empty detail.
        std::string detail;  // "{wav}" and "{song}" stand for the file and the song's folder
    };
    const Case cases[] = {
        {"one second is enough", 1, 44100, 44100, {0}, {}, {}, Ok, ""},
        {"four frames short of a second",
         1,
         44100,
         44096,
         {0},
         {},
         {},
         WaveTooShort,
         "{wav}: 0.999 seconds (44096 frames at 44100 Hz); a take must last at least a second: 44097 frames"},
        {"no frames at all",
         1,
         44100,
         0,
         {0},
         {},
         {},
         WaveTooShort,
         "{wav}: 0.000 seconds (0 frames at 44100 Hz); a take must last at least a second: 44097 frames"},
        {"no channels", 0, 44100, 44100, {0}, {}, {}, ZeroChannels, "{wav}"},
        {"48 kHz into a 44.1 kHz song", 1, 48000, 96000, {0}, {}, {}, UnsupportedRate, "{wav}: 48000 Hz"},
        {"no free event slot",
         1,
         44100,
         44100,
         {3},
         [](CB::Song& s) { s.slotCount = 5; },
         {},
         EventLimit,
         "{song}/TAKE_EVT.ZQ0: no free event slot"},
        {"song information missing",
         1,
         44100,
         44100,
         {0},
         {},
         [](const fs::path& f) { fs::remove(f / "SONGINF2.ZQ0"); },
         SongWriteError,
         "{song}/SONGINF2.ZQ0: No such file or directory"},
        {"not a card any more",
         1,
         44100,
         44100,
         {0},
         {},
         [](const fs::path& f) { fs::remove(f.parent_path() / "DISKINF2.ZQ0"); },
         NotSeriesCard,
         "{song}/..: no DISKINF2.ZQ0 or DISKINFO.ZQ0"},
        {"beyond the last cluster number",
         1,
         44100,
         44100,
         {0},
         {},
         [](const fs::path& f) { fs::resize_file(f / "TAKE_DAT.ZQ0", 65534ull * 16384); },
         NoFreeSpace,
         "{song}/TAKE_DAT.ZQ0: the take would pass its last cluster number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(card);
        Load(1, 1, c.adjust);
        if (c.spoil)
            c.spoil(Folder());
        // A file with zero channels still gets `frames` samples of data, so the refusal comes from
        // the channel count alone.
        std::vector<int16_t> samples(size_t{c.frames} * std::max<uint16_t>(c.channels, 1), 1000);
        zqtest::WriteWav(wav, c.channels, c.rate, samples);
        const zqtest::TreeSnapshot before = zqtest::SnapshotTree(card);
        // A copy of the in-memory song, so its counts can be compared after a refusal.
        const CSong songBefore = *volume.song;
        EXPECT_EQ(Import(wav, c.cells), c.expected == Ok);
        EXPECT_EQ(volume.lastResult, c.expected);
        std::string detail = c.detail;
        // "{song}/.." is replaced before "{song}"; otherwise "{song}" would match first and leave
        // a literal "/..". Only the first occurrence of each token is replaced.
        for (const auto& [token, value] : {std::pair<std::string, std::string>{"{wav}", wav.string()},
                                           {"{song}/..", Folder().parent_path().string()},
                                           {"{song}", Folder().string()}}) {
            if (const size_t at = detail.find(token); at != std::string::npos)
                detail.replace(at, token.size(), value);
        }
        EXPECT_EQ(volume.lastDetail.Text(), detail);
        // On a refusal neither the card nor the loaded song's history and free-slot counts may
        // change.
        if (c.expected != Ok) {
            EXPECT_EQ(zqtest::SnapshotTree(card), before);
            EXPECT_EQ(volume.song->history.count, songBefore.history.count);
            EXPECT_EQ(volume.song->freeSlots.count, songBefore.freeSlots.count);
        }
    }
}

// The message names the song's own rate; the text for a 44.1 kHz song stays as it was.
TEST_F(ImportTest, ARefusedRateIsTheSongsRateInTheMessage) {
    const struct {
        uint8_t rateCode;
        uint32_t fileRate;
        const char* message;
    } cases[] = {
        {0, 44100, "Sampling frequency is not 48kHz. Can't convert wave file to ZQ track."},
        {2, 44100, "Sampling frequency is not 32kHz. Can't convert wave file to ZQ track."},
        {1, 48000, "Sampling frequency is not 44.1kHz. Can't convert wave file to ZQ track."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        fs::remove_all(card);
        Load(1, c.rateCode);
        // Two seconds of constant samples at the file's rate, long enough that only the rate can
        // be refused.
        zqtest::WriteWav(wav, 1, c.fileRate, std::vector<int16_t>(c.fileRate * 2, 100));
        EXPECT_FALSE(Import(wav, {0}));
        EXPECT_EQ(volume.lastResult, UnsupportedRate);
        EXPECT_EQ(volume.LastMessage(), c.message);
        EXPECT_EQ(volume.lastDetail.Text(), wav.string() + ": " + std::to_string(c.fileRate) + " Hz");
    }
}

TEST_F(ImportTest, WaveFileThatCannotBeRead) {
    Load();
    // A RIFF chunk whose size of 4 covers only the WAVE tag, so it holds no chunks.
    zqtest::WriteBytes(wav, {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
    volume.selectedCells = {0};
    EXPECT_FALSE(volume.LoadImportFile(wav.string()));
    EXPECT_EQ(volume.lastResult, WaveReadError);
    EXPECT_EQ(volume.lastDetail.Text(), wav.string() + ": chunk 'RIFF' holds no chunks");
    // A failed load leaves no wave file attached.
    EXPECT_EQ(volume.waveFile, nullptr);

    // A file cut short after its header was read fails while reading: nothing remains.
    zqtest::WriteWav(wav, 1, 44100, zqtest::Tones(4000));
    ASSERT_TRUE(volume.LoadImportFile(wav.string()));
    volume.PrepareImport();
    // Cut to the 44-byte header plus 3000 of the 4000 blocks, after the header was read.
    fs::resize_file(wav, 44 + 2 * 16 * 3000);
    const zqtest::TreeSnapshot before = zqtest::SnapshotTree(card);
    EXPECT_FALSE(volume.Import());
    EXPECT_EQ(volume.lastResult, WaveReadError);
    EXPECT_EQ(volume.lastDetail.Text(), wav.string() + ": file ends before its last sample");
    EXPECT_EQ(zqtest::SnapshotTree(card), before);
}

// Only a regular file is opened as a source, and nothing waits: a named pipe without a
// writer would otherwise hold the import (and the program) for ever.
TEST_F(ImportTest, OnlyARegularFileIsASource) {
    Load();
    const fs::path pipe = dir.path() / "pipe.wav";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path folder = dir.path() / "folder.wav";
    fs::create_directory(folder);
    // A FIFO, a directory and a character device: each is rejected at open.
    for (const auto& [path, reason] : {std::pair{pipe, "not a regular file"}, std::pair{folder, "Is a directory"},
                                       std::pair{fs::path("/dev/zero"), "not a regular file"}}) {
        SCOPED_TRACE(path);
        // Each open runs in a child with a 10-second limit, so an open that blocks shows as no
        // result.
        const std::optional<int> result = zqtest::RunInChildWithin(std::chrono::seconds(10), [&] {
            if (volume.LoadImportFile(path.string()) || volume.lastResult != WaveReadError)
                return 10;
            return volume.lastDetail.Text() == path.string() + ": " + reason ? 0 : 11;
        });
        EXPECT_EQ(result, 0) << "no result: the open waited";
    }

    // Loaded as a file, then put in the pipe's place before the import reads it again.
    zqtest::WriteWav(wav, 1, 44100, zqtest::Tones(3000));
    ASSERT_TRUE(volume.LoadImportFile(wav.string()));
    volume.PrepareImport();
    volume.selectedCells = {0};
    // The path now names a FIFO, although the loaded header came from a regular file.
    fs::remove(wav);
    ASSERT_EQ(::mkfifo(wav.c_str(), 0600), 0);
    const zqtest::TreeSnapshot before = zqtest::SnapshotTree(card);
    const std::optional<int> result = zqtest::RunInChildWithin(std::chrono::seconds(10), [&] {
        if (volume.Import() || volume.lastResult != WaveReadError)
            return 10;
        return volume.lastDetail.Text() == wav.string() + ": not a regular file" ? 0 : 11;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(zqtest::SnapshotTree(card), before);
}

TEST_F(ImportTest, CancelAnywhereLeavesTheCardAsItWas) {
    Load();
    zqtest::WriteWav(wav, 1, 44100, zqtest::Tones(4000));
    const zqtest::TreeSnapshot before = zqtest::SnapshotTree(card);
    // Cancels at the first block, a middle block and the last of 4000 blocks, importing mono into
    // cells 0 and 8.
    for (uint32_t cancelAt : {0u, 2000u, 3999u}) {
        SCOPED_TRACE(cancelAt);
        zqtest::RecordingProgress progress(cancelAt);
        volume.progress = &progress;
        // A cancelled import still returns true with Ok, yet the card is unchanged and cell 0
        // keeps only its original event.
        EXPECT_TRUE(Import(wav, {0, 8}));
        EXPECT_EQ(volume.lastResult, Ok);
        EXPECT_EQ(zqtest::SnapshotTree(card), before);
        EXPECT_EQ(volume.song->cells[0].count, 1);
    }
}

TEST_F(ImportTest, SongWithoutTakeDataGetsAFileOnlyWhenTheImportCompletes) {
    // No take data file and no events, so an import must create TAKE_DAT.ZQ0 itself.
    Load(1, 1, [](CB::Song& s) {
        s.writeTakeData = false;
        s.events.clear();
    });
    zqtest::WriteWav(wav, 1, 44100, zqtest::Tones(3000));
    zqtest::RecordingProgress cancel(10);
    volume.progress = &cancel;
    EXPECT_TRUE(Import(wav, {0}));
    // The import was cancelled at block 10, so the file was never created.
    EXPECT_FALSE(fs::exists(Folder() / "TAKE_DAT.ZQ0"));
    volume.progress = nullptr;
    ASSERT_TRUE(Import(wav, {0}));
    // 3000 blocks × 16 bytes = 48000 bytes, which is three clusters starting at cluster 0.
    EXPECT_EQ(fs::file_size(Folder() / "TAKE_DAT.ZQ0"), 3u * 16384);
    EXPECT_EQ(volume.song->slots[volume.song->cells[0].head].firstCluster, 0u);
}

TEST_F(ImportTest, WriteProtectedCardIsRefused) {
    ZQ_REQUIRE_PRIVATE_MOUNTS();
    Load();
    zqtest::WriteWav(wav, 1, 44100, zqtest::Tones(3000));
    const zqtest::TreeSnapshot before = zqtest::SnapshotTree(card);
    const int result = zqtest::RunInMountNamespace([&] {
        if (!zqtest::BindReadOnly(card.string()))
            return 10;
        if (Import(wav, {0}))
            return 11;
        // Codes 20 and above carry the result code the import gave instead.
        return volume.lastResult == CardWriteError ? 0 : 20 + volume.lastResult;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(zqtest::SnapshotTree(card), before);
}

TEST_F(ImportTest, FullCard) {
    ZQ_REQUIRE_PRIVATE_MOUNTS();
    const int result = zqtest::RunInMountNamespace([&] {
        // A 1 MiB tmpfs on the card folder, mounted before the card is built on it.
        if (!zqtest::MountTmpfs(card.string(), 1 << 20))
            return 10;
        Load();
        zqtest::WriteWav(wav, 1, 44100, zqtest::Tones(60000));  // 59 clusters: about 1 MB
        const zqtest::TreeSnapshot before = zqtest::SnapshotTree(card);
        if (Import(wav, {0}) || volume.lastResult != NoFreeSpace)
            return 11;
        if (zqtest::SnapshotTree(card) != before)
            return 12;
        // Space taken by another writer during the import: the writes fail for want of
        // space, and the take data is cut back.
        zqtest::WriteWav(wav, 1, 44100, zqtest::Tones(12000));
        zqtest::RecordingProgress progress;
        progress.onPosition = [&](uint32_t position) {
            if (position == 10) {
                // At block 10 the filler writes 4 KiB chunks until the tmpfs is full.
                std::ofstream filler(card / "filler", std::ios::binary);
                const std::vector<char> chunk(4096, 'f');
                while (filler.write(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
                }
            }
        };
        volume.progress = &progress;
        if (Import(wav, {0}) || volume.lastResult != NoFreeSpace)
            return 20 + volume.lastResult;
        if (volume.lastDetail.Text() != (Folder() / "TAKE_DAT.ZQ0").string() + ": No space left on device")
            return 14;
        // Once the filler is removed, the card must match its snapshot: the grown take data was
        // cut back.
        fs::remove(card / "filler");
        return zqtest::SnapshotTree(card) == before ? 0 : 13;
    });
    EXPECT_EQ(result, 0);
}

// The table is read again under the song's lock: an import by another program since
// this one loaded the song is kept, and the two takes lie side by side.
TEST_F(ImportTest, AnImportBuildsOnTheTableAsItIsOnTheCardNow) {
    Load();
    // A second volume on the same card stands in for another program.
    CCardVolume other;
    other.drive = volume.drive;
    other.dataDirectory = volume.dataDirectory;
    ASSERT_TRUE(other.LoadCard());
    ASSERT_TRUE(other.LoadSong(1));
    const uint64_t formerClusters = TakeData::FirstFreeCluster(fs::file_size(Folder() / "TAKE_DAT.ZQ0"), 16384);
    zqtest::WriteWav(wav, 1, 44100, zqtest::Tones(3000, 1));
    // The other program imports into cell 20 after `volume` loaded the song.
    other.selectedCells = {20};
    ASSERT_TRUE(other.LoadImportFile(wav.string()));
    other.PrepareImport();
    ASSERT_TRUE(other.Import());

    // `volume` still holds the table as it was before the other import.
    EXPECT_EQ(volume.song->cells[20].count, 0);
    ASSERT_TRUE(Import(wav, {30}));
    for (const CSong* song : {volume.song.get()}) {
        EXPECT_EQ(song->cells[20].count, 1);
        EXPECT_EQ(song->cells[30].count, 1);
        // The other import took the first three clusters past the old end; 3000 blocks at width 8
        // need 3 clusters.
        EXPECT_EQ(song->slots[song->cells[20].head].firstCluster, formerClusters);
        // This import starts right after the other one, so the file is six clusters longer.
        EXPECT_EQ(song->slots[song->cells[30].head].firstCluster, formerClusters + 3);
    }
    ASSERT_TRUE(volume.LoadSong(1));
    EXPECT_EQ(volume.song->CellExtent(20), (CBlockRange{0, 3000}));
    EXPECT_EQ(volume.song->CellExtent(30), (CBlockRange{0, 3000}));
    EXPECT_EQ(fs::file_size(Folder() / "TAKE_DAT.ZQ0"), (formerClusters + 6) * 16384);
}

// While another program holds the song, nothing is read or written: an import waits
// for its lock alone, an export or a load for a shared one, then gives up with a
// reason.
TEST_F(ImportTest, ABusySongIsLeftAlone) {
    Load();
    zqtest::WriteWav(wav, 1, 44100, zqtest::Tones(3000));
    // A 50 ms wait keeps each refusal short.
    volume.lockWait = std::chrono::milliseconds(50);
    const zqtest::TreeSnapshot before = zqtest::SnapshotTree(card);
    const std::string folder = volume.song->FolderPath();
    CSongLock holder;

    // A shared hold by another reader blocks an import but not a load.
    ASSERT_EQ(holder.Acquire(folder, CSongLock::EMode::Shared), CSongLock::EOutcome::Locked);
    EXPECT_FALSE(Import(wav, {0}));
    EXPECT_EQ(volume.lastResult, CardWriteError);
    EXPECT_EQ(volume.lastDetail.subject, folder);
    EXPECT_THAT(volume.lastDetail.reason, HasSubstr("the song is busy: it is being read"));
    EXPECT_EQ(zqtest::SnapshotTree(card), before);
    ASSERT_TRUE(volume.LoadSong(1));  // readers share

    // An exclusive hold blocks imports, exports and loads, and each failure names the busy song.
    ASSERT_EQ(holder.Acquire(folder, CSongLock::EMode::Exclusive), CSongLock::EOutcome::Locked);
    EXPECT_FALSE(Import(wav, {0}));
    EXPECT_EQ(volume.lastResult, CardWriteError);
    EXPECT_THAT(volume.lastDetail.reason, HasSubstr("the song is busy: an import into it is running"));
    volume.selectedCells = {0};
    volume.PrepareExport(0, 0, false);
    const fs::path out = dir.path() / "out.wav";
    volume.waveFile = std::make_unique<CWaveFileInfo>(out.string(), EWaveFileType::Riff);
    EXPECT_FALSE(volume.Export(0, 0, false));
    EXPECT_EQ(volume.lastResult, CardReadError);
    EXPECT_THAT(volume.lastDetail.reason, HasSubstr("the song is busy"));
    // The refused export created no output file.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(volume.LoadSong(1));
    EXPECT_EQ(volume.lastResult, SongReadError);
    EXPECT_THAT(volume.lastDetail.reason, HasSubstr("the song is busy"));
    EXPECT_EQ(zqtest::SnapshotTree(card), before);

    // After release, loading and importing work again.
    holder.Release();
    ASSERT_TRUE(volume.LoadSong(1));
    EXPECT_TRUE(Import(wav, {0}));
}

// A take data file that ends before the clusters its events name is damaged: a new
// take there would sound in the old events' cells. The import is refused with the
// reason, missing and not a file said as such, and the card is left as it is.
TEST_F(ImportTest, TakeDataShorterThanItsTakesIsReported) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> damage;
        std::string reason;
    };
    const Case cases[] = {
        {"cut short", [](const fs::path& f) { fs::resize_file(f, 16384 + 100); },
         "the song's take data is shorter than its takes: its events name 5 clusters, the file holds 2"},
        {"missing", [](const fs::path& f) { fs::remove(f); },
         "missing, though the song's events name 5 clusters of take data"},
        {"a folder",
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_directory(f);
         },
         "not a regular file, though the song's events name 5 clusters of take data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(card / "Kyntel");
        Load();
        const fs::path takeData = Folder() / "TAKE_DAT.ZQ0";
        c.damage(takeData);               // the take of cells 0 and 9 lies in clusters 2 to 4
        ASSERT_TRUE(volume.LoadSong(1));  // the song still opens: other cells may export
        zqtest::WriteWav(wav, 1, 44100, zqtest::Tones(3000));
        const zqtest::TreeSnapshot before = zqtest::SnapshotTree(card);
        // Cell 5 holds no event, so only the damaged file can cause the refusal.
        EXPECT_FALSE(Import(wav, {5}));
        EXPECT_EQ(volume.lastResult, SongWriteError);
        EXPECT_EQ(volume.lastDetail.subject, takeData.string());
        EXPECT_EQ(volume.lastDetail.reason, c.reason);
        EXPECT_EQ(zqtest::SnapshotTree(card), before);
    }
}

// An import that a crash interrupted is put back when the song is next loaded, or by
// the next import before it begins. The crash is real: a child process that imports
// and is killed half-way through its blocks.
TEST_F(ImportTest, AnInterruptedImportIsPutBackByTheNextLoadOrImport) {
    Load();
    zqtest::WriteWav(wav, 2, 44100, Interleave(zqtest::Tones(3000, 1), zqtest::Tones(3000, 2)));
    const zqtest::TreeSnapshot before = zqtest::SnapshotTree(card);
    auto crash = [&] {
        // The child imports and kills itself with SIGKILL at block 1500, so no cleanup or
        // destructor runs. _exit(0) is reached only if the kill did not happen, and then crash()
        // returns false.
        const pid_t child = ::fork();
        if (child == 0) {
            zqtest::RecordingProgress progress;
            progress.onPosition = [](uint32_t position) {
                if (position == 1500) {
                    ::kill(::getpid(), SIGKILL);
                }
            };
            volume.progress = &progress;
            Import(wav, {3, 11});
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // True only when the child died by SIGKILL.
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    };
    ASSERT_TRUE(crash());
    ASSERT_NE(zqtest::SnapshotTree(card), before);  // the take data had grown
    // The journal left by the crashed import is what the next load uses to undo it.
    ASSERT_TRUE(HasJournal(Folder().string()));
    ASSERT_TRUE(volume.LoadSong(1));
    EXPECT_THAT(volume.lastNote.reason, HasSubstr("an interrupted import into this song was undone"));
    EXPECT_EQ(zqtest::SnapshotTree(card), before);
    EXPECT_FALSE(HasJournal(Folder().string()));
    // A second load finds nothing to undo, so no note is set.
    ASSERT_TRUE(volume.LoadSong(1));
    EXPECT_TRUE(volume.lastNote.Empty());

    // The song stays loaded across the crash: the next import puts it back first.
    ASSERT_TRUE(crash());
    ASSERT_TRUE(Import(wav, {3, 11}));
    EXPECT_THAT(volume.lastNote.reason, HasSubstr("was undone"));
    EXPECT_EQ(volume.song->CellExtent(3), (CBlockRange{0, 3000}));
    // Exactly one take was added: the crashed one left nothing behind.
    const uint64_t formerLength = before.at("Kyntel/Zq0/SONG0001.ZQ0/TAKE_DAT.ZQ0").first;
    // A stereo take of 3000 blocks into two cells adds 3 clusters each: six clusters past the old
    // end, with nothing left from the crashed import.
    EXPECT_EQ(fs::file_size(Folder() / "TAKE_DAT.ZQ0"), (TakeData::FirstFreeCluster(formerLength, 16384) + 6) * 16384);
}

}  // namespace
