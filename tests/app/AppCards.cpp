/*
 * Builds the two-song test card described in AppCards.h through CardBuilder. Song 1 gets two
 * encoded takes appended to its take data, with one event per cell pointing at each take's
 * cluster, and song 2 stays empty. The decoded samples of both takes are kept so that export tests
 * can compare against them. The helpers give a song's folder and open the card and a song in a
 * session.
 */
#include "AppCards.h"

#include <gtest/gtest.h>

#include "convert/ConvertFixture.h"

namespace apptest {

namespace CB = ZQLib::ZQ::CardBuilder;

CardFixture::CardFixture() {
    CB::Song first;
    first.number = 1;
    first.name = "TAKES";
    first.modelName = "ZQ-A10";
    first.rateCode = 1;
    first.dataType = 1;
    // Cleared first so the takes appended below start the take data.
    first.takeData.clear();
    // The same 8 is passed to EncodeTake and AppendTake, matching song 1's 8 bits per sample.
    const zqtest::EncodedTake one = zqtest::EncodeTake(zqtest::Tones(3000, 1), 8);
    const zqtest::EncodedTake two = zqtest::EncodeTake(zqtest::Tones(3000, 2), 8);
    // What the encoder decodes back, not the tones themselves, is what a correct export must
    // reproduce.
    cell1Samples = one.decoded;
    cell2Samples = two.decoded;
    const uint32_t oneCluster = CB::AppendTake(first.takeData, one.blocks, 8);
    const uint32_t twoCluster = CB::AppendTake(first.takeData, two.blocks, 8);
    // Cell 1/1 plays the first take from block 0, and cell 2/1 plays the second from block 500,
    // each for 3000 blocks.
    first.events = {CB::MakeEvent(0, 0, 0, 3000, oneCluster), CB::MakeEvent(1, 0, 500, 3000, twoCluster)};

    CB::Song second;
    second.number = 2;
    second.name = "EMPTY";
    second.modelName = "ZQ-D40";
    second.rateCode = 0;
    second.dataType = 4;

    CB::Card description;
    description.songs = {first, second};
    std::string error;
    // A failed build is recorded with ADD_FAILURE and construction carries on, as a fatal
    // assertion cannot be used in a constructor.
    if (!CB::Build(card.string(), description, &error)) {
        ADD_FAILURE() << error;
    }
    // Exports in the tests write into this folder, so it must exist.
    std::filesystem::create_directories(out);
}

std::filesystem::path CardFixture::SongFolder(uint16_t number) const {
    char name[16];
    // Zero-padded to four digits: 1 gives SONG0001.ZQ0, and even 65535 fits the 16-byte buffer.
    std::snprintf(name, sizeof(name), "SONG%04u.ZQ0", static_cast<unsigned>(number));
    return card / "Kyntel" / "Zq0" / name;
}

void CardFixture::Open(ZQApp::CCardSession& session, uint16_t song) const {
    const ZQApp::CResult opened = session.OpenCard(card.string());
    // A fatal assertion here returns only from Open, not from the calling test.
    ASSERT_TRUE(opened.Succeeded()) << opened.message << " " << opened.detail.Text();
    const ZQApp::CResult loaded = session.OpenSong(song);
    ASSERT_TRUE(loaded.Succeeded()) << loaded.message << " " << loaded.detail.Text();
}

}  // namespace apptest
