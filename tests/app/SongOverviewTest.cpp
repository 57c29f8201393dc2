// The song overview: events and extents of the recorded cells, peaks checked against
// exports of the same cells, the peak columns' arithmetic, cancelling, unreadable take
// data, the cache and its stamps, and playing a cell from any block.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "AppCards.h"
#include "app/CardSession.h"
#include "app/CellPlayer.h"
#include "app/ExportPlan.h"
#include "app/OverviewCache.h"
#include "app/SongOverview.h"
#include "convert/ConvertFixture.h"
#include "support/ChildRun.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
namespace CB = ZQLib::ZQ::CardBuilder;
using namespace ZQApp;

// The peaks of `samples` (one channel, silence past its end) as defined: column i over
// frames [i * F / N, (i + 1) * F / N), [0, 0] for a column without frames.
std::vector<CPeak> ReferencePeaks(const std::vector<int16_t>& samples, uint64_t frames, int columns) {
    std::vector<CPeak> peaks(columns);
    for (int i = 0; i < columns; ++i) {
        const uint64_t first = frames * i / columns;
        const uint64_t last = frames * (i + 1) / columns;
        if (first == last) {
            continue;
        }
        int low = 32767;
        int high = -32768;
        for (uint64_t f = first; f < last; ++f) {
            const int sample = f < samples.size() ? samples[f] : 0;
            low = std::min(low, sample);
            high = std::max(high, sample);
        }
        peaks[i] = {static_cast<int16_t>(low), static_cast<int16_t>(high)};
    }
    return peaks;
}

// A song with every kind of cell the overview meets, at 44.1 kHz (2756 blocks a
// second), 8 bits per sample:
//   1/1  two events of take 1 with a gap: [0, 4000) and [5000, 12000) (the span's end)
//   1/2  take 1 in two events that follow each other: [0, 3000) and [3000, 8000)
//   2/1  an event flagged as holding no audio
//   3/1  an event shorter than a second: silence
//   4/3  take 2 from block 700
class OverviewCard : public ::testing::Test {
protected:
    void SetUp() override {
        CB::Song song;
        song.number = 1;
        song.name = "OVERVIEW";
        song.takeData.clear();
        const zqtest::EncodedTake one = zqtest::EncodeTake(zqtest::Tones(20000, 3), 8);
        const zqtest::EncodedTake two = zqtest::EncodeTake(zqtest::Tones(8000, 4), 8);
        const uint32_t oneCluster = CB::AppendTake(song.takeData, one.blocks, 8);
        const uint32_t twoCluster = CB::AppendTake(song.takeData, two.blocks, 8);
        CB::Event unplayed = CB::MakeEvent(1, 0, 0, 20000, oneCluster);
        unplayed.flags = 0x20;
        CB::Event second = CB::MakeEvent(3, 2, 700, 8000, twoCluster);
        second.take = 2;
        song.events = {CB::MakeEvent(0, 0, 0, 4000, oneCluster),
                       CB::MakeEvent(0, 0, 5000, 7000, oneCluster, 5000),
                       CB::MakeEvent(0, 1, 0, 3000, oneCluster),
                       CB::MakeEvent(0, 1, 3000, 5000, oneCluster, 3500),
                       unplayed,
                       CB::MakeEvent(2, 0, 200, 1000, oneCluster),
                       second};
        CB::Card card;
        card.songs = {song};
        std::string error;
        ASSERT_TRUE(CB::Build(cardRoot.string(), card, &error)) << error;
        fs::create_directories(out);
        Open(session);
    }

    void Open(CCardSession& into) const {
        ASSERT_TRUE(into.OpenCard(cardRoot.string()).Succeeded());
        const CResult loaded = into.OpenSong(1);
        ASSERT_TRUE(loaded.Succeeded()) << loaded.message << " " << loaded.detail.Text();
    }

    // The samples of an export of `cells`, interleaved for a pair.
    std::vector<int16_t> Exported(const CCellOrPair& cells) {
        const CExportOutput output =
            PlanExport({cells}, (out / "x.wav").string(), ZQLib::ZQ::EWaveFileType::Riff).front();
        const CConversionOutcome outcome = session.Export(output, nullptr);
        EXPECT_TRUE(outcome.result.Succeeded()) << outcome.result.detail.Text();
        return zqtest::ReadOurWav(output.path).samples;
    }

    fs::path TakeDataPath() const { return cardRoot / "Kyntel" / "Zq0" / "SONG0001.ZQ0" / "TAKE_DAT.ZQ0"; }
    fs::path EventTablePath() const { return cardRoot / "Kyntel" / "Zq0" / "SONG0001.ZQ0" / "TAKE_EVT.ZQ0"; }

    zqtest::TempDir dir;
    fs::path cardRoot = dir.path() / "card";
    fs::path out = dir.path() / "out";
    CCardSession session;
};

TEST_F(OverviewCard, DescribesEachRecordedCellWithItsEventsAndTheSpan) {
    const CSongOverview overview = DescribeSong(*session.Song());
    EXPECT_EQ(overview.song, 1);
    EXPECT_EQ(overview.sampleRate, 44100u);
    EXPECT_EQ(overview.spanBlocks, 12000u);
    EXPECT_EQ(overview.columns, 0);
    std::vector<CCell> cells;
    for (const COverviewCell& cell : overview.cells) {
        cells.push_back(cell.cell);
        EXPECT_TRUE(cell.peaks.empty());
    }
    EXPECT_EQ(cells, (std::vector<CCell>{{0, 0}, {0, 1}, {1, 0}, {2, 0}, {3, 2}}));

    const COverviewCell& gapped = *overview.Find({0, 0});
    ASSERT_EQ(gapped.events.size(), 2u);
    EXPECT_EQ(gapped.events[1].start, 5000u);
    EXPECT_EQ(gapped.events[1].length, 7000u);
    EXPECT_EQ(gapped.events[1].End(), 12000u);
    EXPECT_EQ(gapped.extent, (ZQLib::ZQ::CBlockRange{0, 12000}));
    EXPECT_EQ(gapped.takeCount, 1);
    const COverviewCell& silent = *overview.Find({1, 0});
    ASSERT_EQ(silent.events.size(), 1u);
    EXPECT_FALSE(silent.events[0].Played());
    EXPECT_EQ(silent.extent, (ZQLib::ZQ::CBlockRange{0, 0}));
    EXPECT_EQ(overview.Find({3, 2})->events[0].take, 2);
    EXPECT_EQ(overview.Find({5, 5}), nullptr);
}

TEST_F(OverviewCard, PeaksHoldExactlyWhatTheExportOfEachCellGives) {
    const uint64_t frames = 12000 * 16;
    std::map<int, std::vector<int16_t>> exported;
    for (const CCell cell : {CCell{0, 0}, CCell{0, 1}, CCell{2, 0}, CCell{3, 2}}) {
        exported[cell.Index()] = Exported(CCellOrPair::Single(cell));
    }
    // The cell flagged as silent has an empty export.
    exported[CCell{1, 0}.Index()] = {};
    ASSERT_EQ(exported[0].size(), frames);

    // One column, a count that divides the span, counts that do not, one column per
    // frame, and more columns than frames.
    for (const int columns : {1, 7, 250, 333, 12001, 192000, 192013, 300000}) {
        SCOPED_TRACE(columns);
        CSongOverview overview = DescribeSong(*session.Song());
        const CResult result = ComputePeaks(session, overview, columns);
        ASSERT_TRUE(result.Succeeded()) << result.detail.Text();
        EXPECT_EQ(overview.columns, columns);
        for (const COverviewCell& cell : overview.cells) {
            SCOPED_TRACE(cell.cell.Text());
            ASSERT_EQ(cell.peaks.size(), static_cast<size_t>(columns));
            EXPECT_TRUE(cell.failure.Empty());
            EXPECT_TRUE(cell.peaks == ReferencePeaks(exported[cell.cell.Index()], frames, columns));
        }
    }
    // The short and the unplayed event give silence; the gapped cell is silent in its gap.
    CSongOverview overview = DescribeSong(*session.Song());
    ASSERT_TRUE(ComputePeaks(session, overview, 40).Succeeded());
    for (const CPeak& peak : overview.Find({2, 0})->peaks) {
        EXPECT_EQ(peak, CPeak{});
    }
    EXPECT_EQ(overview.Find({0, 0})->peaks[14], CPeak{});  // blocks 4200 to 4500
    EXPECT_NE(overview.Find({0, 0})->peaks[5], CPeak{});
    EXPECT_NE(overview.Find({3, 2})->peaks[5], CPeak{});
}

TEST(PeakColumns, FoldsSamplesIntoColumnsByIntegerDivision) {
    struct Case {
        uint64_t frames;
        std::vector<int16_t> samples;  // the rest of the frames are silence
        std::vector<CPeak> expected;
    };
    const std::vector<Case> cases = {
        // 5 frames in 2 columns: [0, 2) and [2, 5).
        {5, {3, -4, 7, 1, -2}, {{-4, 3}, {-2, 7}}},
        // 3 frames in 5 columns: [0,0) [0,1) [1,1) [1,2) [2,3); empty columns hold [0, 0].
        {3, {-9, 8, 5}, {{0, 0}, {-9, -9}, {0, 0}, {8, 8}, {5, 5}}},
        // Silence past the samples counts as 0.
        {6, {4, 5}, {{4, 5}, {0, 0}, {0, 0}}},
        {6, {4, 5, 6}, {{4, 5}, {0, 6}, {0, 0}}},
        // Extremes.
        {2, {-32768, 32767}, {{-32768, 32767}}},
        // Nothing to fold.
        {0, {}, {{0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        std::vector<CPeak> peaks(c.expected.size(), CPeak{1, 1});
        CPeakColumns columns(c.frames, peaks);
        // In uneven pieces, as blocks and the edges of columns split them.
        size_t given = 0;
        for (uint32_t piece = 1; given < c.samples.size(); ++piece) {
            const uint32_t n = std::min<uint32_t>(piece, static_cast<uint32_t>(c.samples.size() - given));
            columns.Add(c.samples.data() + given, n);
            given += n;
        }
        columns.FinishWithSilence();
        EXPECT_TRUE(peaks == c.expected) << "frames " << c.frames << ", columns " << c.expected.size();
    }
    EXPECT_EQ(ColumnStart(10, 3, 1), 3u);
    EXPECT_EQ(ColumnStart(10, 3, 2), 6u);
    EXPECT_EQ(ColumnStart(10, 3, 3), 10u);
    // A span of 2^32 blocks in a million columns stays within 64 bits.
    EXPECT_EQ(ColumnStart(uint64_t{0xFFFFFFFF} * 16, kMaxPeakColumns, kMaxPeakColumns), uint64_t{0xFFFFFFFF} * 16);
}

TEST(TimeTickStep, IsTheFirstOfOneTwoFiveTimesAPowerOfTenThatIsLongEnough) {
    struct Case {
        double minSeconds;
        double step;
    };
    const Case cases[] = {
        {0.003, 0.005},
        {0.01, 0.01},
        {0.011, 0.02},
        {0.3, 0.5},
        {1, 1},
        {1.5, 2},
        {2, 2},
        {4.9, 5},
        {5.1, 10},
        {170, 200},
        {0, 1},
        {-3, 1},
        {std::numeric_limits<double>::quiet_NaN(), 1},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(TimeTickStep(c.minSeconds), c.step) << c.minSeconds;
    }
}

TEST_F(OverviewCard, AColumnCountOutsideItsLimitsIsRefused) {
    for (const int columns : {0, -1, kMaxPeakColumns + 1}) {
        CSongOverview overview = DescribeSong(*session.Song());
        EXPECT_FALSE(ComputePeaks(session, overview, columns).Succeeded());
        EXPECT_EQ(overview.columns, 0);
    }
}

TEST_F(OverviewCard, ACancelStopsTheComputationWithoutAFailure) {
    CSongOverview overview = DescribeSong(*session.Song());
    CCancelFlag cancel{true};
    const CResult result = ComputePeaks(session, overview, 100, &cancel);
    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(overview.columns, 0);
}

TEST_F(OverviewCard, ACellWhoseTakeDataIsMissingFailsAloneAndSaysWhy) {
    // The take data file ends inside take 2 (cell 4/3); take 1 is whole.
    const uint64_t takeTwoStart = 20 * 16384;
    fs::resize_file(TakeDataPath(), takeTwoStart + 1000);
    CSongOverview overview = DescribeSong(*session.Song());
    const CResult result = ComputePeaks(session, overview, 50);
    EXPECT_EQ(result.code, ZQLib::ZQ::TrackReadError);
    EXPECT_EQ(result.detail.subject, "cell 4/3");
    EXPECT_EQ(overview.columns, 50);
    EXPECT_EQ(overview.Find({3, 2})->failure.subject, "cell 4/3");
    EXPECT_TRUE(overview.Find({0, 0})->failure.Empty());
    EXPECT_NE(overview.Find({0, 0})->peaks[5], CPeak{});
}

// One damaged cell does not hide the others: the overview is given and kept with the
// cell's failure in it, and the failure is told each time it is given. A take data file
// that cannot be opened at all leaves no overview.
TEST_F(OverviewCard, TheCacheGivesAndKeepsAnOverviewWithADamagedCell) {
    fs::resize_file(TakeDataPath(), 20 * 16384 + 1000);  // ends inside take 2 (cell 4/3)
    COverviewCache cache;
    std::shared_ptr<const CSongOverview> first;
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        std::shared_ptr<const CSongOverview> overview;
        const CResult result = cache.Get(cardRoot.string(), 1, 50, nullptr, overview);
        EXPECT_EQ(result.code, ZQLib::ZQ::TrackReadError);
        EXPECT_EQ(result.detail.subject, "cell 4/3");
        ASSERT_NE(overview, nullptr);
        EXPECT_EQ(overview->columns, 50);
        EXPECT_EQ(overview->Find({3, 2})->failure.subject, "cell 4/3");
        EXPECT_TRUE(overview->Find({0, 0})->failure.Empty());
        EXPECT_NE(overview->Find({0, 0})->peaks[5], CPeak{});
        EXPECT_EQ(cache.Size(), 1u);
        if (time == 0) {
            first = overview;
        } else {
            EXPECT_EQ(overview, first) << "kept";
        }
    }

    fs::remove(TakeDataPath());
    std::shared_ptr<const CSongOverview> none;
    const CResult missing = cache.Get(cardRoot.string(), 1, 50, nullptr, none);
    EXPECT_EQ(missing.code, ZQLib::ZQ::CardReadError);
    EXPECT_EQ(none, nullptr);
}

TEST_F(OverviewCard, TheCacheKeepsAnOverviewUntilTheSongsFilesChange) {
    COverviewCache cache;
    std::shared_ptr<const CSongOverview> first;
    ASSERT_TRUE(cache.Get(cardRoot.string(), 1, 64, nullptr, first).Succeeded());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->columns, 64);
    std::shared_ptr<const CSongOverview> again;
    ASSERT_TRUE(cache.Get(cardRoot.string(), 1, 64, nullptr, again).Succeeded());
    EXPECT_EQ(again, first);
    // Another column count is another overview.
    std::shared_ptr<const CSongOverview> other;
    ASSERT_TRUE(cache.Get(cardRoot.string(), 1, 32, nullptr, other).Succeeded());
    EXPECT_NE(other, first);
    EXPECT_EQ(cache.Size(), 2u);

    // A take data file that grew (a new take) or an event table with other bytes: the
    // song changed.
    std::ofstream(TakeDataPath(), std::ios::app | std::ios::binary).put('\0');
    ASSERT_TRUE(cache.Get(cardRoot.string(), 1, 64, nullptr, again).Succeeded());
    EXPECT_NE(again, first);
    first = again;
    {
        std::fstream table(EventTablePath(), std::ios::in | std::ios::out | std::ios::binary);
        table.seekp(40);
        table.put('\x7f');
    }
    ASSERT_TRUE(cache.Get(cardRoot.string(), 1, 64, nullptr, again).Succeeded());
    EXPECT_NE(again, first);

    // A cancelled computation gives nothing and keeps nothing.
    cache.Clear();
    CCancelFlag cancel{true};
    ASSERT_TRUE(cache.Get(cardRoot.string(), 1, 64, &cancel, again).Succeeded());
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(cache.Size(), 0u);
    // A song that is not on the card.
    EXPECT_EQ(cache.Get(cardRoot.string(), 7, 64, nullptr, again).code, ZQLib::ZQ::InvalidSongNumber);
}

// A named pipe in place of one of the song's files is refused, never waited on: the
// overview's worker (and a window that waits for it to stop) would otherwise hang.
TEST_F(OverviewCard, ANamedPipeInPlaceOfASongFileIsRefusedWithoutWaiting) {
    const std::string folder = (cardRoot / "Kyntel" / "Zq0" / "SONG0001.ZQ0").string();
    for (const fs::path& file : {EventTablePath(), TakeDataPath()}) {
        SCOPED_TRACE(file.filename().string());
        const fs::path kept = out / "kept";
        fs::rename(file, kept);
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        const std::optional<int> status = zqtest::RunInChildWithin(std::chrono::seconds(10), [&] {
            if (file == EventTablePath() && StampSong(folder)) {
                return 10;
            }
            COverviewCache cache;
            std::shared_ptr<const CSongOverview> overview;
            const CResult result = cache.Get(cardRoot.string(), 1, 64, nullptr, overview);
            return result.Succeeded() || overview != nullptr || cache.Size() != 0 ? 11 : 0;
        });
        EXPECT_EQ(status, 0) << "no result: an open waited on the pipe";
        fs::remove(file);
        fs::rename(kept, file);
    }
}

// An import into a song whose peaks are being computed is not kept out for the whole
// computation: the overview gives the song's lock up now and then. The song is hours
// long (one take played again and again), far longer to read than an import waits.
TEST(OverviewOfALongSong, AnImportIntoTheSongGoesInWhileItsPeaksAreComputed) {
    constexpr uint32_t kTakeBlocks = 32000;
    constexpr uint32_t kRepeats = 4000;  // 128 million blocks a cell: hours of reading
    zqtest::TempDir dir;
    const fs::path card = dir.path() / "card";
    {
        CB::Song song;
        song.takeData.clear();
        const zqtest::EncodedTake take = zqtest::EncodeTake(zqtest::Tones(kTakeBlocks, 5), 8);
        const uint32_t cluster = CB::AppendTake(song.takeData, take.blocks, 8);
        for (uint8_t track = 0; track < 2; ++track) {
            for (uint32_t i = 0; i < kRepeats; ++i) {
                song.events.push_back(CB::MakeEvent(track, 0, i * kTakeBlocks, kTakeBlocks, cluster));
            }
        }
        CB::Card built;
        built.songs = {song};
        std::string error;
        ASSERT_TRUE(CB::Build(card.string(), built, &error)) << error;
    }
    const fs::path wav = dir.path() / "take.wav";
    zqtest::WriteWav(wav, 1, 44100, zqtest::Tones(3000, 2));

    CCardSession reading;
    ASSERT_TRUE(reading.OpenCard(card.string()).Succeeded());
    ASSERT_TRUE(reading.OpenSong(1).Succeeded());
    CSongOverview overview = DescribeSong(*reading.Song());
    CCancelFlag cancel{false};
    CResult computed;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        computed = ComputePeaks(reading, overview, 100, &cancel);
        finished = true;
    });

    // Once the computation holds the song's lock, an import into another cell of it.
    const std::string folder = (card / "Kyntel" / "Zq0" / "SONG0001.ZQ0").string();
    const int probe = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    while (::flock(probe, LOCK_EX | LOCK_NB) == 0) {
        ::flock(probe, LOCK_UN);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(probe);
    CCardSession importing;
    ASSERT_TRUE(importing.OpenCard(card.string()).Succeeded());
    const CResult loaded = importing.OpenSong(1);
    const CConversionOutcome imported = importing.Import({wav.string(), CCellOrPair::Single({2, 0})}, nullptr);
    const bool stillComputing = !finished;
    cancel = true;
    worker.join();

    EXPECT_TRUE(loaded.Succeeded()) << loaded.detail.Text();
    EXPECT_TRUE(imported.result.Succeeded()) << imported.result.message << ": " << imported.result.detail.Text();
    EXPECT_TRUE(stillComputing);
    EXPECT_TRUE(computed.Succeeded()) << computed.detail.Text();  // stopped by the cancel
    // The take is there for whoever opens the song next.
    CCardSession after;
    ASSERT_TRUE(after.OpenCard(card.string()).Succeeded());
    ASSERT_TRUE(after.OpenSong(1).Succeeded());
    EXPECT_EQ(after.Song()->CellList(CCell{2, 0}.Index()).count, 1);
}

TEST_F(OverviewCard, StampsChangeWithTheTableAndTheTakeData) {
    const std::string folder = (cardRoot / "Kyntel" / "Zq0" / "SONG0001.ZQ0").string();
    const std::optional<CSongStamp> before = StampSong(folder);
    ASSERT_TRUE(before);
    EXPECT_EQ(StampSong(folder), before);
    fs::resize_file(TakeDataPath(), fs::file_size(TakeDataPath()) + 16384);
    EXPECT_NE(StampSong(folder), before);
    fs::remove(EventTablePath());
    EXPECT_FALSE(StampSong(folder));
}

// What the player gives from `startBlock` on, read in uneven pieces.
std::vector<int16_t> Play(CCellPlayer& player) {
    std::vector<int16_t> played;
    std::vector<int16_t> piece(2 * 1024);  // room for the largest piece asked, 1003 stereo frames
    for (size_t ask = 1;; ask = ask % 997 + 7) {
        const size_t got = player.Read(piece.data(), ask);
        played.insert(played.end(), piece.begin(), piece.begin() + got * player.ChannelCount());
        if (got < ask) {
            return played;
        }
    }
}

TEST_F(OverviewCard, ThePlayerGivesWhatTheExportGivesFromAnyBlock) {
    const std::vector<CCellOrPair> targets = {CCellOrPair::Single({0, 0}), CCellOrPair::Single({0, 1}),
                                              CCellOrPair::Single({3, 2}), CCellOrPair::PairOf({0, 0})};
    for (const CCellOrPair& cells : targets) {
        SCOPED_TRACE(cells.Text());
        const std::vector<int16_t> exported = Exported(cells);
        const size_t channels = cells.ChannelCount();
        // The start, inside an event, in a gap, inside the second of two events that
        // follow each other (decoded with what the first one left), at and past the end.
        for (const uint32_t start : {0u, 1u, 333u, 3500u, 4500u, 6000u, 8699u, 12000u, 30000u}) {
            SCOPED_TRACE(start);
            CCellPlayer player;
            const CResult opened = player.Open(cardRoot.string(), 1, cells, start);
            ASSERT_TRUE(opened.Succeeded()) << opened.detail.Text();
            EXPECT_EQ(player.SampleRate(), 44100u);
            EXPECT_EQ(player.ChannelCount(), static_cast<int>(channels));
            const size_t from = std::min<size_t>(size_t{start} * 16 * channels, exported.size());
            const std::vector<int16_t> expected(exported.begin() + static_cast<std::ptrdiff_t>(from), exported.end());
            EXPECT_TRUE(Play(player) == expected);
            EXPECT_FALSE(player.Failed());
        }
    }
}

TEST_F(OverviewCard, ThePlayerStopsAtTakeDataItCannotRead) {
    fs::resize_file(TakeDataPath(), 16384);
    CCellPlayer player;
    ASSERT_TRUE(player.Open(cardRoot.string(), 1, CCellOrPair::Single({0, 0}), 0).Succeeded());
    const std::vector<int16_t> played = Play(player);
    EXPECT_LT(played.size(), 12000u * 16);
    EXPECT_TRUE(player.Failed());
    EXPECT_EQ(player.LastResult().code, ZQLib::ZQ::TrackReadError);
    EXPECT_EQ(player.LastResult().detail.subject, "cell 1/1");
}

TEST(QuietStart, IsTheLastSilentBlockAtOrBeforeTheStart) {
    apptest::CardFixture cards;
    CCardSession session;
    cards.Open(session, 1);
    const ZQLib::ZQ::CSong& song = *session.Song();
    // Cell 2/1 plays [500, 3500): silence before it.
    EXPECT_EQ(QuietStartBefore(song, {1, 0}, 2000), 499u);
    EXPECT_EQ(QuietStartBefore(song, {1, 0}, 400), 400u);
    EXPECT_EQ(QuietStartBefore(song, {1, 0}, 3600), 3600u);
    // Cell 1/1 plays from block 0.
    EXPECT_EQ(QuietStartBefore(song, {0, 0}, 2000), 0u);
}

}  // namespace
