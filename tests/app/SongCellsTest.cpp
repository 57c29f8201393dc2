// Which cells a song offers: as many tracks as both its model and its take event table
// have, recorded cells among them, the default and usable stereo links, and the result
// the programs present.
#include "app/SongCells.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Result.h"
#include "cardfs/CardBuilder.h"
#include "cardfs/CardPath.h"
#include "cardfs/CardVolume.h"
#include "cardfs/ModelTable.h"
#include "support/TempDir.h"

namespace {

using namespace ZQApp;
using ::testing::HasSubstr;
namespace CB = ZQLib::ZQ::CardBuilder;

// usable is the number of tracks the song is expected to offer for the case's model and table
// sizes.
struct TrackCase {
    const char* name;
    const char* model;
    uint8_t tableTracks;
    uint8_t tableVtracks;
    int usable;
};

// Usable tracks are the smaller of the model's and the table's track counts. An unknown model does
// not limit them, and a table of 4 V-tracks to a track allows none.
const TrackCase kTrackCases[] = {
    {"eight-track model and table", "ZQ-A10", 8, 8, 8},
    {"four-track model and table", "ZQ-D40", 4, 8, 4},
    {"a table with more tracks than the model", "ZQ-D40", 8, 8, 4},
    {"a table with fewer tracks than the model", "ZQ-B20", 6, 8, 6},
    {"a model that is not known", "XQ-99", 8, 8, 8},
    {"a table of four V-tracks to a track", "ZQ-A10", 8, 4, 0},
};

class SongCells : public ::testing::TestWithParam<TrackCase> {
protected:
    // A one-song card is built in the temporary folder, then loaded as song 1. The returned song
    // belongs to volume and lives as long as the fixture.
    const ZQLib::ZQ::CSong& Load(const TrackCase& c, std::vector<CB::Event> events) {
        CB::Song song;
        song.modelName = c.model;
        song.tableTracks = c.tableTracks;
        song.tableVtracks = c.tableVtracks;
        song.events = std::move(events);
        // The take data is two 16384-byte clusters of zeros.
        song.takeData.assign(16384 * 2, 0);
        CB::Card card;
        card.songs = {song};
        std::string error;
        EXPECT_TRUE(CB::Build(dir.path().string(), card, &error)) << error;
        volume.drive = dir.path().string();
        volume.dataDirectory = std::string(ZQLib::ZQ::kDataDirectory);
        EXPECT_TRUE(volume.LoadCard());
        EXPECT_TRUE(volume.LoadSong(1)) << volume.lastDetail.Text();
        return *volume.song;
    }
    zqtest::TempDir dir;
    ZQLib::ZQ::CCardVolume volume;
};

TEST_P(SongCells, TracksAreWhatBothTheModelAndTheTableHave) {
    const TrackCase& c = GetParam();
    // One event in the first V-track of every track the table has room for.
    std::vector<CB::Event> events;
    // Events are written only when the table has 8 V-tracks. Each is in V-track 0 of its track, so
    // the recorded cells are {track, 0}.
    if (c.tableVtracks == 8) {
        for (uint8_t track = 0; track < c.tableTracks; ++track) {
            events.push_back(CB::MakeEvent(track, 0, 0, 10));
        }
    }
    const ZQLib::ZQ::CSong& song = Load(c, events);
    EXPECT_EQ(UsableTrackCount(song), c.usable);
    std::vector<CCell> recorded;
    // Recorded cells are expected only below the usable count. With the four-track model and an
    // eight-track table, 8 events are written but only 4 cells are offered.
    for (int track = 0; track < c.usable; ++track) {
        recorded.push_back({track, 0});
    }
    EXPECT_EQ(RecordedCells(song), recorded) << "a recorded cell beyond the usable tracks is not offered";
    // Availability depends only on the track: every V-track of a usable track is available.
    for (int track = 0; track < kTrackCount; ++track) {
        for (int vtrack = 0; vtrack < kVtrackCount; ++vtrack) {
            EXPECT_EQ(IsAvailable(song, {track, vtrack}), track < c.usable) << track << "/" << vtrack;
        }
    }
    // Indexes of 8 are past the 8 tracks and 8 V-tracks and are never available.
    EXPECT_FALSE(IsAvailable(song, {8, 0}));
    EXPECT_FALSE(IsAvailable(song, {0, 8}));
}

TEST_P(SongCells, AnUnavailableCellOrPairSaysWhy) {
    const TrackCase& c = GetParam();
    const ZQLib::ZQ::CSong& song = Load(c, {});
    const CCellOrPair first = CCellOrPair::Single({0, 0});
    if (c.usable == 0) {
        EXPECT_THAT(UnavailableReason(song, first),
                    HasSubstr("cell 1/1 cannot be used: the song's take event table has 4 V-tracks to a track"));
        return;
    }
    EXPECT_EQ(UnavailableReason(song, first), "");
    // A pair on V-track 7 of tracks 1 and 2 is within range for every usable case.
    EXPECT_EQ(UnavailableReason(song, CCellOrPair::PairOf({0, 7})), "");
    if (c.usable < kTrackCount) {
        const std::string tracks = "beyond the song's " + std::to_string(c.usable) + " tracks";
        // With 4 usable tracks, cell {4, 2} reads "cell 5/3 is beyond the song's 4 tracks",
        // numbered from 1.
        EXPECT_EQ(UnavailableReason(song, CCellOrPair::Single({c.usable, 2})),
                  "cell " + std::to_string(c.usable + 1) + "/3 is " + tracks);
        // A pair whose right track is beyond them is refused as a whole.
        if (c.usable % 2 == 1) {
            EXPECT_THAT(UnavailableReason(song, CCellOrPair::PairOf({c.usable - 1, 0})), HasSubstr(tracks));
        }
    }
}

// Test names may hold only letters, digits and underscores, so "eight-track model and table"
// becomes "eight_track_model_and_table".
INSTANTIATE_TEST_SUITE_P(Songs, SongCells, ::testing::ValuesIn(kTrackCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '_';
        }
    }
    return name;
});

TEST(StereoLinks, EachModelLinksItsOwnPairs) {
    using namespace ZQLib::ZQ;
    // Each model's default is four link flags, one per track pair, in pair order.
    EXPECT_EQ(ModelDefaultLinks(ModelD40), (CPairStates{false, false, false, false}));
    EXPECT_EQ(ModelDefaultLinks(ModelC30), (CPairStates{false, false, false, false}));
    EXPECT_EQ(ModelDefaultLinks(ModelB20), (CPairStates{false, false, false, true}));
    EXPECT_EQ(ModelDefaultLinks(ModelA10), (CPairStates{false, false, true, true}));
    // A model that is not known, or an out-of-range model number, gives no default at all.
    EXPECT_FALSE(ModelDefaultLinks(ModelUnknown).has_value());
    EXPECT_FALSE(ModelDefaultLinks(200).has_value());
}

TEST(StereoLinks, UsableLinksFollowTheSongsTrackCount) {
    // A pair is usable only when both of its tracks are within the count: 6 tracks allow the first
    // three pairs, and 2 allow only the first.
    EXPECT_EQ(UsableLinks(4), (CPairStates{true, true, false, false}));
    EXPECT_EQ(UsableLinks(8), (CPairStates{true, true, true, true}));
    EXPECT_EQ(UsableLinks(6), (CPairStates{true, true, true, false}));
    EXPECT_EQ(UsableLinks(2), (CPairStates{true, false, false, false}));
}

TEST(Result, CarriesTheMessageInTheSongsWordsAndWhatItConcerned) {
    using namespace ZQLib::ZQ;
    // The rate passed last is written into the message in kHz: 48000 becomes "48kHz". The detail
    // joins the file name and the text with ": ".
    const CResult rate = CResult::Failure(UnsupportedRate, ZQLib::CResultDetail::Of("t.wav", "44100 Hz"), 48000);
    EXPECT_FALSE(rate.Succeeded());
    EXPECT_EQ(rate.message, "Sampling frequency is not 48kHz. Can't convert wave file to ZQ track.");
    EXPECT_EQ(rate.detail.Text(), "t.wav: 44100 Hz");
    EXPECT_FALSE(rate.ConcernsWholeCard());
    EXPECT_TRUE(CResult::Failure(NotSeriesCard).ConcernsWholeCard());
    // "Can't read card." is said of one song's take data as well: the code alone is not
    // the card's failure.
    EXPECT_FALSE(CResult::Failure(CardReadError).ConcernsWholeCard());
    EXPECT_TRUE(CResult::Success().Succeeded());
    EXPECT_EQ(CResult::Success().message, "");

    // An empty folder lacks the card's data folder, so LoadCard fails. CResult::Of then turns the
    // volume's failure into the card-wide NotSeriesCard result.
    const zqtest::TempDir dir;
    CCardVolume volume;
    volume.drive = dir.path().string();
    volume.dataDirectory = std::string(kDataDirectory);
    ASSERT_FALSE(volume.LoadCard());
    const CResult failed = CResult::Of(volume);
    EXPECT_EQ(failed.code, NotSeriesCard);
    EXPECT_EQ(failed.message, "Not ZQ series memory card.");
    EXPECT_THAT(failed.detail.Text(), HasSubstr("no Kyntel/Zq0 folder"));
}

}  // namespace
