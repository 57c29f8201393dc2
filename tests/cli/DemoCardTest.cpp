// zqcard demo and scripts/demo-run: the demo card covers what it promises and every
// recorded cell of it exports to a sound file with music in it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <set>
#include <string>

#include "ChildProcess.h"
#include "WaveCheck.h"
#include "convert/ConvertFixture.h"
#include "support/Files.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using clitest::RunZqcard;
using ::testing::HasSubstr;

namespace {

// Writes the demo card with zqcard demo into a fresh temporary folder and checks it only through
// zqcard's own commands. The songs listing must span both track counts, both sample rates and four
// data types. The show command must reveal multi-event, late-starting and stereo-paired cells.
// Export must yield audible, unclipped files at each song's rate that last at least three seconds.
// The fixture's SetUp writes the card and keeps the songs JSON, which the force test compares a
// second listing against, and a separate test runs scripts/demo-run twice over one folder and
// checks the wave files it exports.
nlohmann::json RunJson(const std::vector<std::string>& arguments) {
    const clitest::CRunResult result = RunZqcard(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    // The status is only an EXPECT, so a failed run still reaches the parse; nlohmann::json::parse
    // throws on output that is not JSON, and gtest then reports the test as failed.
    return nlohmann::json::parse(result.out);
}

double Rms(const std::vector<int16_t>& samples) {
    double sum = 0;
    for (int16_t s : samples) {
        sum += double(s) * s;
    }
    // Root mean square of the raw sample values; an empty vector gives 0 instead of dividing by
    // zero. Example: {3000, -4000} sums to 25,000,000, divided by 2 is 12,500,000, whose square
    // root is about 3536.
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

class DemoCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ASSERT returns from SetUp on failure and gtest then skips the test body, so no test
        // reads a card that was not written.
        const clitest::CRunResult result = RunZqcard({"demo", card});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        songs = RunJson({"songs", card, "--json"});
    }

    zqtest::TempDir dir;
    // Built from dir, so dir must stay declared above it: members are initialized in declaration
    // order.
    std::string card = (dir.path() / "demo").string();
    // The array printed by songs --json, one object per song; the tests read name, dataType, rate,
    // model, tracks and number from it.
    nlohmann::json songs;
};

TEST_F(DemoCardTest, SongsCoverBothTrackCountsBothRatesAndAllDataTypes) {
    ASSERT_GE(songs.size(), 3u);
    std::set<std::string> types;
    std::set<int> rates;
    bool fourTrack = false;
    bool eightTrack = false;
    for (const nlohmann::json& song : songs) {
        EXPECT_FALSE(song["name"].get<std::string>().empty());
        types.insert(song["dataType"].get<std::string>());
        rates.insert(song["rate"].get<int>());
        // The four-track song must also be the ZQ-D40 model, while any model counts for eight
        // tracks.
        fourTrack |= song["model"] == "ZQ-D40" && song["tracks"] == 4;
        eightTrack |= song["tracks"] == 8;
    }
    // Set equality: a song of a fifth data type fails this as surely as a missing one.
    EXPECT_EQ(types, (std::set<std::string>{"MT1", "MT2", "LV1", "LV2"}));
    EXPECT_TRUE(rates.count(44100) && rates.count(48000));
    EXPECT_TRUE(fourTrack);
    EXPECT_TRUE(eightTrack);
}

TEST_F(DemoCardTest, CellsHaveEventsWithGapsAndAStereoPair) {
    bool severalEvents = false;
    bool lateStart = false;
    bool pair = false;
    for (const nlohmann::json& song : songs) {
        const nlohmann::json shown = RunJson({"show", card, std::to_string(song["number"].get<int>()), "--json"});
        int recorded = 0;
        for (const nlohmann::json& cell : shown["cells"]) {
            if (!cell["recorded"])
                continue;
            ++recorded;
            severalEvents |= cell["events"] > 1;
            lateStart |= cell["start"] > 0;
            const int track = cell["track"];
            if (track % 2 == 1) {
                // An odd track's partner is the next track at the same V-track; with cells listed
                // track by track, eight V-tracks each, that cell sits at index track * 8 + vtrack
                // - 1. Example: track 3, V-track 2 gives index 25, the second cell of track 4.
                const nlohmann::json& partner = shown["cells"][size_t(track * 8 + cell["vtrack"].get<int>() - 1)];
                // A pair counts only when the partner is recorded too and spans the same start and
                // end.
                pair |= partner["recorded"] && partner["start"] == cell["start"] && partner["end"] == cell["end"];
            }
        }
        EXPECT_GE(recorded, 3);
    }
    EXPECT_TRUE(severalEvents);
    EXPECT_TRUE(lateStart);
    EXPECT_TRUE(pair);
}

TEST_F(DemoCardTest, EveryRecordedCellExportsToSeveralSecondsOfSound) {
    int files = 0;
    for (const nlohmann::json& song : songs) {
        const std::string number = std::to_string(song["number"].get<int>());
        SCOPED_TRACE(number);
        const clitest::CRunResult result =
            RunZqcard({"export", card, number, "all", "-o", (dir.path() / ("song" + number + ".wav")).string()});
        ASSERT_EQ(result.status, 0) << result.err;
        for (const std::string& name : clitest::Lines(result.out)) {
            SCOPED_TRACE(name);
            ++files;
            const clitest::CWaveReport wave = clitest::InspectWave(name);
            ASSERT_TRUE(wave.sound) << wave.report;
            EXPECT_EQ(wave.rate, song["rate"].get<uint32_t>());
            // At least three seconds at the song's own rate, e.g. 144000 frames at 48000 Hz.
            EXPECT_GE(wave.frames, 3 * wave.rate);
            const zqtest::WavContent content = zqtest::ReadOurWav(name);
            EXPECT_GT(Rms(content.samples), 1000.0);  // audible, not near silence
            int16_t peak = 0;
            for (int16_t s : content.samples)
                peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s)));
            EXPECT_LT(peak, 32000);  // and not clipped
        }
    }
    EXPECT_GE(files, 10);
}

TEST_F(DemoCardTest, APairExportsAsOneStereoFile) {
    const std::string base = (dir.path() / "pair.aif").string();
    // "3-4/1" names tracks 3 and 4 at V-track 1 as one stereo cell; the file takes the base name
    // with _0304_01 before the extension.
    const clitest::CRunResult result = RunZqcard({"export", card, "1", "3-4/1", "-o", base});
    ASSERT_EQ(result.status, 0) << result.err;
    const clitest::CWaveReport wave = clitest::InspectWave(dir.path() / "pair_0304_01.aif");
    ASSERT_TRUE(wave.sound) << wave.report;
    EXPECT_EQ(wave.channels, 2);
}

TEST_F(DemoCardTest, AFullFolderIsReplacedOnlyWithForce) {
    const fs::path notes = dir.path() / "demo" / "notes.txt";
    // A file zqcard did not write, which must survive both the refusal and the forced rewrite.
    zqtest::WriteBytes(notes, {'k', 'e', 'e', 'p'});
    const fs::path stale = dir.path() / "demo" / "Kyntel" / "Zq0" / "SONG0099.ZQ0";
    fs::create_directories(stale);
    // A copy of song 1 under the name SONG0099.ZQ0, so the folder holds a song the demo never
    // makes.
    fs::copy(dir.path() / "demo" / "Kyntel" / "Zq0" / "SONG0001.ZQ0", stale, fs::copy_options::recursive);
    const zqtest::TreeSnapshot before = zqtest::SnapshotTree(card);

    const clitest::CRunResult refused = RunZqcard({"demo", card});
    EXPECT_EQ(refused.status, 64);
    EXPECT_THAT(refused.err, HasSubstr("--force"));
    // The refused run must leave the whole tree exactly as it was.
    EXPECT_EQ(zqtest::SnapshotTree(card), before);

    // With --force the card's songs are rewritten while other files in the folder stay, as the
    // next two checks require.
    ASSERT_EQ(RunZqcard({"demo", card, "--force"}).status, 0);
    EXPECT_EQ(RunJson({"songs", card, "--json"}), songs);  // the stale song is gone
    EXPECT_EQ(zqtest::ReadBytes(notes), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
}

// The README's first command ends in this script.
TEST(DemoRunTest, WritesListsAndExportsTheDemoCard) {
    zqtest::TempDir dir;
    // The script is found under ZQ_SOURCE_DIRECTORY and is given the build directory as its only
    // argument.
    const std::string script = std::string(ZQ_SOURCE_DIRECTORY) + "/scripts/demo-run";
    for (int run = 0; run < 2; ++run) {  // again over its own earlier output
        SCOPED_TRACE(run);
        const clitest::CRunResult result =
            clitest::CChildProcess({script, clitest::BuildDirectory()}, dir.path()).Wait();
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        // The output must list song 0001 and name both the export folder and the card folder.
        EXPECT_THAT(result.out, HasSubstr("0001  "));
        EXPECT_THAT(result.out, HasSubstr((dir.path() / "demo-export").string()));
        EXPECT_THAT(result.out, HasSubstr("zqwc"));
        EXPECT_THAT(result.out, HasSubstr((dir.path() / "demo-card").string()));
    }
    int files = 0;
    // Counted after the second run: every entry must be a .wav file holding sound, at least ten in
    // all.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path() / "demo-export")) {
        EXPECT_EQ(entry.path().extension(), ".wav");
        EXPECT_TRUE(clitest::InspectWave(entry.path()).sound) << entry.path();
        ++files;
    }
    EXPECT_GE(files, 10);
}

}  // namespace
