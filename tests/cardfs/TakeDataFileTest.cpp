/*
 * Tests how cluster runs are reserved in a song's take data file, in whole clusters of 16384
 * bytes, and what is left on disk after committing or abandoning them. The fixture builds a
 * one-song card with CardBuilder, loads it through a CCardVolume and hands out the loaded song;
 * each test then opens a CTakeDataFile on that song. A run's first cluster is past the file's old
 * end, past earlier runs and past `clustersInUse`. Commit keeps the grown file. Closing without
 * commit cuts the file back to `lengthAtOpen`, or removes it when the open created it.
 */
#include "cardfs/TakeDataFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cardfs/CardBuilder.h"
#include "cardfs/CardPath.h"
#include "cardfs/CardVolume.h"
#include "support/Files.h"
#include "support/MountNamespace.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace ZQLib::ZQ;
namespace CB = ZQLib::ZQ::CardBuilder;

namespace {

class TakeDataFileTest : public ::testing::Test {
protected:
    // A card with one song whose take data file holds `takeData` (none when null).
    const CSong& MakeSong(const std::vector<uint8_t>* takeData) {
        CB::Song song;
        // The flag is separate from the bytes, so a null `takeData` gives a song with no take data
        // file at all, not an empty one.
        song.writeTakeData = takeData != nullptr;
        if (takeData)
            song.takeData = *takeData;
        CB::Card card;
        card.songs = {song};
        EXPECT_TRUE(CB::Build(dir.path().string(), card));
        // The drive and data directory must be set before LoadCard, and the card must be loaded
        // before LoadSong.
        volume.drive = dir.path().string();
        volume.dataDirectory = std::string(kDataDirectory);
        EXPECT_TRUE(volume.LoadCard());
        EXPECT_TRUE(volume.LoadSong(1));
        // The reference points into `volume`, so it is only good while the fixture lives and no
        // other song is loaded.
        return *volume.song;
    }
    // The path CardBuilder gives the take data file of song 1, read back straight from disk.
    fs::path DataFile() const { return dir.path() / "Kyntel" / "Zq0" / "SONG0001.ZQ0" / "TAKE_DAT.ZQ0"; }

    zqtest::TempDir dir;
    CCardVolume volume;
};

// At each bit depth, any run of up to BlocksPerCluster blocks fits one cluster, and more rounds
// up. For example, 2757 blocks at 6 bits is 2757 / 1364 = 2.02, so 3 clusters, and zero blocks
// need none.
TEST(TakeDataLayout, ClustersPerRun) {
    const struct {
        uint32_t bits;
        uint64_t blocks;
        uint64_t clusters;
    } cases[] = {
        {6, 1364, 1}, {6, 1365, 2}, {8, 1024, 1}, {8, 1025, 2}, {5, 1638, 1},
        {5, 1639, 2}, {4, 2048, 1}, {4, 4097, 3}, {8, 0, 0},    {6, 2757, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TakeData::ClustersForBlocks(c.blocks, c.bits), c.clusters) << c.bits << " bits, " << c.blocks;
    }
    // 1364 × 6 = 8184, 1638 × 5 = 8190 and 2048 × 4 = 8192, so each product stays at or under
    // 8192, as does 1024 × 8.
    EXPECT_EQ(TakeData::BlocksPerCluster(6), 1364u);
    EXPECT_EQ(TakeData::BlocksPerCluster(5), 1638u);
    EXPECT_EQ(TakeData::BlocksPerCluster(4), 2048u);
}

TEST_F(TakeDataFileTest, ReadingMissingFileFails) {
    const CSong& song = MakeSong(nullptr);
    CTakeDataFile file;
    EXPECT_FALSE(file.OpenForReading(song));
    // A failed open leaves no stream behind.
    EXPECT_EQ(file.Stream(), nullptr);
}

TEST_F(TakeDataFileTest, ReservesRunsBackToBackAndCommits) {
    const std::vector<uint8_t> existing(2 * 16384, 0x11);
    const CSong& song = MakeSong(&existing);
    CTakeDataFile file;
    ASSERT_TRUE(file.OpenForWriting(song));
    EXPECT_EQ(file.lengthAtOpen, existing.size());
    uint16_t first = 0, second = 0;
    // The file already holds clusters 0 and 1. 1365 blocks at 6 bits need 2 clusters, 2 and 3, so
    // the next run of 1 cluster starts at 4.
    ASSERT_TRUE(file.ReserveTake(1365, 6, 16384, first));
    ASSERT_TRUE(file.ReserveTake(1364, 6, 16384, second));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 4);
    file.Commit();
    file.Close();
    const std::vector<uint8_t> bytes = zqtest::ReadBytes(DataFile());
    // Five clusters: the two that were there, then three reserved. Commit extends the file to the
    // end of the last run, and the old bytes are kept.
    ASSERT_EQ(bytes.size(), 5u * 16384);
    EXPECT_EQ(bytes.back(), 0xFF);
    EXPECT_TRUE(std::equal(existing.begin(), existing.end(), bytes.begin()));
}

TEST_F(TakeDataFileTest, RunsStartPastEveryClusterInUse) {
    const std::vector<uint8_t> existing(2 * 16384, 0x11);
    const CSong& song = MakeSong(&existing);
    CTakeDataFile file;
    ASSERT_TRUE(file.OpenForWriting(song));
    file.clustersInUse = 5;
    uint16_t first = 0;
    // 100 blocks at 8 bits take one cluster, 5. That run ends at 6, so the next run starts there
    // even though `clustersInUse` is lower.
    ASSERT_TRUE(file.ReserveTake(100, 8, 16384, first));
    EXPECT_EQ(first, 5);
    file.clustersInUse = 1;  // below the file's end: the end wins
    ASSERT_TRUE(file.ReserveTake(100, 8, 16384, first));
    EXPECT_EQ(first, 6);
}

TEST_F(TakeDataFileTest, UncommittedWriteIsCutBackExactly) {
    // A length that is not a whole number of clusters: the run starts at the next whole
    // cluster, so nothing of the partial cluster is overwritten.
    std::vector<uint8_t> existing(16384 + 1000);
    for (size_t i = 0; i < existing.size(); ++i)
        existing[i] = static_cast<uint8_t>(i * 7);
    const CSong& song = MakeSong(&existing);
    {
        CTakeDataFile file;
        ASSERT_TRUE(file.OpenForWriting(song));
        uint16_t first = 0;
        ASSERT_TRUE(file.ReserveTake(3000, 8, 16384, first));
        EXPECT_EQ(first, 2);
        const std::vector<char> junk(16384, 'x');
        file.Stream()->seekp(std::streamoff{first} * 16384).WriteRaw(junk.data(), 16384);
    }  // closed without commit
    // The junk lies wholly past the old length, so cutting back to exactly `lengthAtOpen` restores
    // the file byte for byte.
    EXPECT_EQ(zqtest::ReadBytes(DataFile()), existing);
}

TEST_F(TakeDataFileTest, CreatedFileIsRemovedWhenNotCommitted) {
    const CSong& song = MakeSong(nullptr);
    {
        CTakeDataFile file;
        ASSERT_TRUE(file.OpenForWriting(song));
        EXPECT_EQ(file.lengthAtOpen, 0u);
        // 99 makes sure the call really writes `first`: with no file, the first run starts at
        // cluster 0.
        uint16_t first = 99;
        ASSERT_TRUE(file.ReserveTake(10, 8, 16384, first));
        EXPECT_EQ(first, 0);
    }
    EXPECT_FALSE(fs::exists(DataFile()));

    CTakeDataFile kept;
    ASSERT_TRUE(kept.OpenForWriting(song));
    uint16_t first = 0;
    ASSERT_TRUE(kept.ReserveTake(10, 8, 16384, first));
    kept.Commit();
    kept.Close();
    // One cluster of 10 blocks, kept by Commit.
    EXPECT_EQ(fs::file_size(DataFile()), 16384u);
}

TEST_F(TakeDataFileTest, RefusesRunsPastTheLastClusterNumber) {
    const CSong& song = MakeSong(nullptr);
    {
        CTakeDataFile file;
        ASSERT_TRUE(file.OpenForWriting(song));
        uint16_t first = 0;
        // 65535 clusters of 1024 blocks are the most a file can hold.
        EXPECT_FALSE(file.ReserveTake(65536u * 1024, 8, 16384, first));
        ASSERT_TRUE(file.ReserveTake(65535u * 1024, 8, 16384, first));
        // Clusters 0 to 65534 are taken, and one more block would need cluster 65535.
        EXPECT_FALSE(file.ReserveTake(1, 8, 16384, first));
        file.Commit();
    }
    EXPECT_EQ(fs::file_size(DataFile()), 65535ull * 16384);  // sparse
}

TEST_F(TakeDataFileTest, WriteProtectedFileCannotBeOpenedForWriting) {
    ZQ_REQUIRE_PRIVATE_MOUNTS();
    const std::vector<uint8_t> existing(16384, 1);
    const CSong& song = MakeSong(&existing);
    // The child's return value tells which step failed: 10 the read-only bind, 11 an open for
    // writing that wrongly succeeded, 12 an open for reading that failed.
    const int result = zqtest::RunInMountNamespace([&] {
        if (!zqtest::BindReadOnly(dir.path().string()))
            return 10;
        CTakeDataFile file;
        if (file.OpenForWriting(song))
            return 11;
        return file.OpenForReading(song) ? 0 : 12;
    });
    EXPECT_EQ(result, 0);
    // The refused open left the file's content as it was.
    EXPECT_EQ(zqtest::ReadBytes(DataFile()), existing);
}

}  // namespace
