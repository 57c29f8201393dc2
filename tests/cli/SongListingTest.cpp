// zqcard songs and show: the listing, the cell map and their JSON documents.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>

#include "ChildProcess.h"
#include "TestCards.h"
#include "WaveCheck.h"
#include "cardfs/CardBuilder.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using clitest::RunZqcard;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
namespace CB = ZQLib::ZQ::CardBuilder;

namespace {

// Runs `zqcard songs` and `zqcard show` as child processes and checks their text and JSON output.
// The fixture builds the standard test card, and RunJson expects success with an empty stderr
// before parsing stdout. The edge tests build their own cards with the card builder: an empty
// card, a song whose name holds control and non-UTF-8 bytes, a song whose information file is
// replaced by a directory, and a card with more than 100 songs.
class SongListingTest : public ::testing::Test {
protected:
    void SetUp() override { clitest::BuildTestCard(card); }

    // nlohmann::json::parse throws when stdout is not JSON, which fails the test.
    nlohmann::json RunJson(const std::vector<std::string>& arguments) {
        const clitest::CRunResult result = RunZqcard(arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        return nlohmann::json::parse(result.out);
    }

    zqtest::TempDir dir;
    std::string card = (dir.path() / "card").string();
};

TEST_F(SongListingTest, SongsListsOneLinePerSong) {
    const clitest::CRunResult result = RunZqcard({"songs", card});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> lines = clitest::Lines(result.out);
    ASSERT_EQ(lines.size(), 2u) << result.out;
    // The regex must match the whole line; " +" lets column widths vary.
    EXPECT_THAT(lines[0], MatchesRegex("0001 +Test Song +ZQ-A10 +44100 Hz +MT1"));
    EXPECT_THAT(lines[1], MatchesRegex("0002 +Four Track +ZQ-D40 +48000 Hz +MT2"));
}

TEST_F(SongListingTest, SongsJsonHasEverySongWithItsKeys) {
    const nlohmann::json songs = RunJson({"songs", card, "--json"});
    ASSERT_TRUE(songs.is_array());
    ASSERT_EQ(songs.size(), 2u);
    EXPECT_EQ(songs[0]["number"], 1);
    EXPECT_EQ(songs[0]["name"], "Test Song");
    EXPECT_EQ(songs[0]["product"], "ZQ-A10");
    EXPECT_EQ(songs[0]["model"], "ZQ-A10");
    EXPECT_EQ(songs[0]["rate"], 44100);
    EXPECT_EQ(songs[0]["dataType"], "MT1");
    EXPECT_EQ(songs[0]["tracks"], 8);
    EXPECT_EQ(songs[1]["number"], 2);
    EXPECT_EQ(songs[1]["model"], "ZQ-D40");
    EXPECT_EQ(songs[1]["rate"], 48000);
    EXPECT_EQ(songs[1]["dataType"], "MT2");
    EXPECT_EQ(songs[1]["tracks"], 4);
}

TEST_F(SongListingTest, ShowJsonDescribesAll64Cells) {
    const nlohmann::json song = RunJson({"show", card, "1", "--json"});
    EXPECT_EQ(song["number"], 1);
    EXPECT_EQ(song["name"], "Test Song");
    EXPECT_EQ(song["tracks"], 8);
    // Eight tracks by eight v-tracks: every cell is listed, recorded or not.
    ASSERT_EQ(song["cells"].size(), 64u);
    struct Expected {
        int events;
        uint32_t start;
        uint32_t end;
    };
    // 1600 blocks, the length of each of cell 5/1's two events.
    const uint32_t half = clitest::kTakeBlocks / 2;
    // Keys are 1-based track/v-track; the builder's events use 0-based indexes, so its (4,0) is
    // cell 5/1. The end of 5/1 is 100 + 1600 + 400 + 1600 = 3700 blocks.
    const std::map<std::pair<int, int>, Expected> recorded = {
        {{1, 1}, {1, 0, clitest::kTakeBlocks}},
        {{3, 2}, {1, 0, clitest::kTakeBlocks}},
        {{4, 2}, {1, 0, clitest::kTakeBlocks}},
        {{5, 1}, {2, 100, 100 + half + 400 + half}},
    };
    std::set<std::pair<int, int>> seen;
    for (const nlohmann::json& cell : song["cells"]) {
        const std::pair<int, int> at{cell["track"].get<int>(), cell["vtrack"].get<int>()};
        SCOPED_TRACE(std::to_string(at.first) + "/" + std::to_string(at.second));
        seen.insert(at);
        // In an eight-track song every cell is available.
        EXPECT_EQ(cell["available"], true);
        const auto expected = recorded.find(at);
        if (expected == recorded.end()) {
            EXPECT_EQ(cell["recorded"], false);
            EXPECT_EQ(cell["events"], 0);
            continue;
        }
        EXPECT_EQ(cell["recorded"], true);
        EXPECT_EQ(cell["events"], expected->second.events);
        EXPECT_EQ(cell["start"], expected->second.start);
        EXPECT_EQ(cell["end"], expected->second.end);
    }
    // Every pair appears once, so no cell is missing or repeated.
    EXPECT_EQ(seen.size(), 64u);
}

TEST_F(SongListingTest, ShowOfAFourTrackSongTellsTheMissingTracksApart) {
    // The song number is accepted with leading zeros.
    const nlohmann::json song = RunJson({"show", card, "0002", "--json"});
    EXPECT_EQ(song["tracks"], 4);
    for (const nlohmann::json& cell : song["cells"]) {
        const int track = cell["track"];
        // Tracks 5 to 8 are outside a four-track song: listed, but not available.
        EXPECT_EQ(cell["available"], track <= 4);
        EXPECT_EQ(cell["recorded"], track == 2 && cell["vtrack"] == 1);
    }

    const clitest::CRunResult text = RunZqcard({"show", card, "2"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_THAT(text.out, HasSubstr("Name      Four Track\n"));
    EXPECT_THAT(text.out, HasSubstr("Rate      48000 Hz\n"));
    // In the map '#' marks a recorded cell, '.' an empty available one and '-' one outside the
    // song's tracks.
    EXPECT_THAT(text.out, HasSubstr("V-track 1   .  #  .  .  -  -  -  -\n"));
    EXPECT_THAT(text.out, HasSubstr("V-track 2   .  .  .  .  -  -  -  -\n"));
    // 50 and 3250 blocks of 16 samples at 48 kHz.
    EXPECT_THAT(text.out, MatchesRegex("(.|\n)*\n2/1 +1 +0.017 +1.083\n(.|\n)*"));
}

TEST_F(SongListingTest, ShowTextMapsRecordedCellsAndListsThem) {
    const clitest::CRunResult result = RunZqcard({"show", card, "1"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("V-track 1   #  .  .  .  #  .  .  .\n"));
    EXPECT_THAT(result.out, HasSubstr("V-track 2   .  .  #  #  .  .  .  .\n"));
    // 3200 blocks × 16 / 44100 Hz = 1.161 s.
    EXPECT_THAT(result.out, HasSubstr("\n1/1       1      0.000      1.161\n"));
    EXPECT_THAT(result.out, HasSubstr("\n3/2       1      0.000      1.161\n"));
    EXPECT_THAT(result.out, HasSubstr("\n4/2       1      0.000      1.161\n"));
    // Two events, from block 100 to block 3700.
    EXPECT_THAT(result.out, HasSubstr("\n5/1       2      0.036      1.342\n"));
}

TEST(SongListingEdgeTest, EmptyCardListsNoSong) {
    zqtest::TempDir dir;
    ASSERT_TRUE(CB::Build(dir.path().string(), CB::Card{}));
    const clitest::CRunResult text = RunZqcard({"songs", dir.path().string()});
    // An empty card is not an error: status 0, nothing on stdout, only a note on stderr.
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, "");
    EXPECT_EQ(text.err, "zqcard: No song\n");
    const clitest::CRunResult json = RunZqcard({"songs", dir.path().string(), "--json"});
    EXPECT_EQ(json.status, 0);
    // The JSON form is an empty array, not empty output.
    EXPECT_EQ(nlohmann::json::parse(json.out), nlohmann::json::array());
}

// Names are bytes from the card: neither a terminal nor a JSON reader may be fooled.
TEST(SongListingEdgeTest, HostileSongNamesAreDefused) {
    zqtest::TempDir dir;
    CB::Song song;
    // The name holds an escape byte, a bell byte and two bytes that are not valid UTF-8.
    song.name =
        "\x1b]0;owned\x07"
        "Bad\xff\xfe"
        "Name";
    CB::Card card;
    card.songs = {song};
    ASSERT_TRUE(CB::Build(dir.path().string(), card));

    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"songs", dir.path().string()}, {"show", dir.path().string(), "1"}}) {
        const clitest::CRunResult text = RunZqcard(arguments);
        EXPECT_EQ(text.status, 0) << text.err;
        EXPECT_EQ(text.out.find('\x1b'), std::string::npos);
        EXPECT_EQ(text.out.find('\x07'), std::string::npos);
        // In text output the escape and bell bytes are each replaced by '?', and the rest of the
        // name stays.
        EXPECT_THAT(text.out, HasSubstr("?]0;owned?Bad"));
    }
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"songs", dir.path().string(), "--json"}, {"show", dir.path().string(), "1", "--json"}}) {
        const clitest::CRunResult json = RunZqcard(arguments);
        ASSERT_EQ(json.status, 0) << json.err;
        const nlohmann::json document = nlohmann::json::parse(json.out);  // valid UTF-8 throughout
        // `songs` gives an array and `show` a single object, so the name is found in either shape.
        const nlohmann::json& entry = document.is_array() ? document[0] : document;
        // In JSON the bell byte survives, escaped by the encoder, while the first invalid byte
        // becomes U+FFFD.
        EXPECT_THAT(entry["name"].get<std::string>(), HasSubstr("owned\x07"
                                                                "Bad\xEF\xBF\xBD"));
    }
}

// A song whose information cannot be read is listed by its number and named on stderr
// with the reason, not left out unseen; showing it says why it cannot be.
TEST(SongListingEdgeTest, ASongThatCannotBeReadIsListedWithTheReason) {
    zqtest::TempDir dir;
    CB::Song first;
    first.name = "FIRST";
    // A copy of the first song, so only its number differs.
    CB::Song hidden = first;
    hidden.number = 2;
    CB::Card card;
    card.songs = {first, hidden};
    ASSERT_TRUE(CB::Build(dir.path().string(), card));
    const fs::path info = dir.path() / "Kyntel" / "Zq0" / "SONG0002.ZQ0" / "SONGINF2.ZQ0";
    fs::remove(info);
    // A directory at the information file's name makes reading it fail.
    fs::create_directory(info);
    // The same note is expected on stderr from both the text and the JSON listing.
    const std::string note = "zqcard: song 0002 cannot be read: " + info.string() + ": Is a directory\n";

    const clitest::CRunResult text = RunZqcard({"songs", dir.path().string()});
    // The listing still succeeds; the unreadable song is reported, not fatal.
    EXPECT_EQ(text.status, 0);
    const std::vector<std::string> lines = clitest::Lines(text.out);
    ASSERT_EQ(lines.size(), 2u) << text.out;
    EXPECT_THAT(lines[0], MatchesRegex("0001 +FIRST .*"));
    EXPECT_EQ(lines[1], "0002  (song information unreadable)");
    EXPECT_EQ(text.err, note);

    const clitest::CRunResult json = RunZqcard({"songs", dir.path().string(), "--json"});
    EXPECT_EQ(json.status, 0);
    const nlohmann::json songs = nlohmann::json::parse(json.out);
    ASSERT_EQ(songs.size(), 2u);
    // Only the unreadable song carries the unreadable key.
    EXPECT_FALSE(songs[0].contains("unreadable"));
    EXPECT_EQ(songs[1]["number"], 2);
    EXPECT_EQ(songs[1]["unreadable"], info.string() + ": Is a directory");
    EXPECT_EQ(json.err, note);

    const clitest::CRunResult show = RunZqcard({"show", dir.path().string(), "2"});
    // Showing that song fails, with status 6 and the same reason.
    EXPECT_EQ(show.status, 6);
    EXPECT_EQ(show.err, "zqcard: Failed to read song.: " + info.string() + ": Is a directory\n");
}

// A card lists at most 100 songs; the user hears that there are more.
TEST(SongListingEdgeTest, SongsPastTheHundredthAreNamedAsLeftOut) {
    zqtest::TempDir dir;
    CB::Card card;
    for (uint16_t n = 1; n <= 102; ++n) {
        CB::Song song;
        song.number = n;
        // The songs carry no take data; only the listing is tested.
        song.writeTakeData = false;
        card.songs.push_back(song);
    }
    ASSERT_TRUE(CB::Build(dir.path().string(), card));
    const clitest::CRunResult text = RunZqcard({"songs", dir.path().string()});
    EXPECT_EQ(text.status, 0);
    // Two of the 102 songs are left out of stdout and counted on stderr.
    EXPECT_EQ(clitest::Lines(text.out).size(), 100u);
    EXPECT_EQ(text.err, "zqcard: only the first 100 songs are listed; 2 more song folders were left out\n");
}

}  // namespace
