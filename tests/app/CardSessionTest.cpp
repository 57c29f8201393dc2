// Opening a card and a song through a session: what opens, what does not and why, the
// song a card opens with, and the note on an import a crash interrupted.
#include "app/CardSession.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "AppCards.h"
#include "cardfs/SongJournal.h"

namespace {

namespace fs = std::filesystem;
using namespace ZQApp;
using ::testing::HasSubstr;

class CardSession : public ::testing::Test {
protected:
    apptest::CardFixture cards;
    CCardSession session;
};

TEST_F(CardSession, OpensTheCardThenASong) {
    const CResult opened = session.OpenCard(cards.card.string());
    ASSERT_TRUE(opened.Succeeded()) << opened.detail.Text();
    ASSERT_NE(session.Songs(), nullptr);
    EXPECT_EQ(session.Songs()->size(), 2u);
    EXPECT_EQ(session.Root(), cards.card.string());
    EXPECT_EQ(session.FirstSong(), 1);
    EXPECT_EQ(session.Song(), nullptr);
    EXPECT_EQ(session.SampleRate(), 0u);

    ASSERT_TRUE(session.OpenSong(2).Succeeded());
    ASSERT_NE(session.Song(), nullptr);
    EXPECT_EQ(session.Song()->info.number, 2);
    EXPECT_EQ(session.SampleRate(), 48000u);

    // Opening the card again drops the song, which belongs to the card as it was.
    ASSERT_TRUE(session.OpenCard(cards.card.string()).Succeeded());
    EXPECT_EQ(session.Song(), nullptr);
}

TEST_F(CardSession, WhatDoesNotOpenSaysWhy) {
    const CResult noCard = session.OpenCard(cards.dir.path().string());
    EXPECT_EQ(noCard.code, ZQLib::ZQ::NotSeriesCard);
    EXPECT_EQ(noCard.message, "Not ZQ series memory card.");
    EXPECT_THAT(noCard.detail.Text(), HasSubstr("no Kyntel/Zq0 folder"));
    EXPECT_EQ(session.Songs(), nullptr);
    EXPECT_FALSE(session.FirstSong().has_value());

    ASSERT_TRUE(session.OpenCard(cards.card.string()).Succeeded());
    const CResult noSong = session.OpenSong(3);
    EXPECT_EQ(noSong.code, ZQLib::ZQ::InvalidSongNumber);
    EXPECT_EQ(noSong.message, "Invalid song number.");
    EXPECT_EQ(session.Song(), nullptr);
}

TEST_F(CardSession, OpeningASongPutsRightAnImportACrashInterruptedAndSaysHow) {
    const fs::path folder = cards.SongFolder(1);
    const fs::path takeData = folder / "TAKE_DAT.ZQ0";
    const uint64_t length = fs::file_size(takeData);
    // The journal of an import that was growing the take data when it crashed.
    ZQLib::ZQ::CSongJournal journal;
    journal.songFolder = ZQLib::ZQ::RealFolderPath(folder.string());
    journal.entries.resize(1);
    ZQLib::CResultDetail problem;
    ASSERT_TRUE(ZQLib::ZQ::JournalGrowth(takeData.string(), length + 16384, journal.entries[0], problem));
    ASSERT_TRUE(journal.Write(problem)) << problem.Text();
    fs::resize_file(takeData, length + 8192);

    ASSERT_TRUE(session.OpenCard(cards.card.string()).Succeeded());
    const CResult opened = session.OpenSong(1);
    ASSERT_TRUE(opened.Succeeded());
    EXPECT_EQ(opened.note.subject, folder.string());
    EXPECT_THAT(opened.note.reason, HasSubstr("an interrupted import into this song was undone"));
    EXPECT_EQ(fs::file_size(takeData), length);
    // Said once: the next opening finds nothing to put right.
    EXPECT_TRUE(session.OpenSong(1).note.Empty());
    EXPECT_TRUE(session.OpenCard(cards.card.string()).note.Empty());
}

}  // namespace
