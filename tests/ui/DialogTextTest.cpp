// What the main dialog derives from the card's data: song entries, card roots of
// chosen folders and the version shown in the about box.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "cardfs/ModelTable.h"
#include "support/TempDir.h"
#include "ui/logic/CardFolder.h"
#include "ui/logic/SongEntry.h"
#include "ui/logic/VersionInfo.h"

using namespace ZQWC;
using ZQLib::ZQ::CSongInfo;
using ZQLib::ZQ::CSongList;
namespace fs = std::filesystem;

namespace {

// Builds a CSongInfo with the given number and copies exactly nameBytes bytes of name into the
// fixed name array, so a test can plant a zero byte inside the name or fill the whole array with
// no terminator.
CSongInfo Song(uint16_t number, const char* name, size_t nameBytes) {
    CSongInfo info;
    info.number = number;
    std::memcpy(info.name.data(), name, nameBytes);
    return info;
}

// Copies the name up to its terminating zero, which is not copied.
CSongInfo Song(uint16_t number, const char* name) { return Song(number, name, std::strlen(name)); }

// The number is padded with zeros to four digits, and the name stops at its first zero byte or at
// the end of the array. For example, "AB\0CD" copied as 5 bytes shows only "AB".
TEST(SongEntryText, NumberInFourDigitsThenTheWholeName) {
    EXPECT_EQ(SongEntryText(Song(1, "MY SONG")), "0001: MY SONG");
    EXPECT_EQ(SongEntryText(Song(42, "ABCDEFGHIJKLMNOP")), "0042: ABCDEFGHIJKLMNOP");
    EXPECT_EQ(SongEntryText(Song(9999, "")), "9999: ");
    EXPECT_EQ(SongEntryText(Song(7, "AB\0CD", 5)), "0007: AB");
    // A name that fills all 32 bytes has no terminator.
    EXPECT_EQ(SongEntryText(Song(3, "0123456789ABCDEF0123456789ABCDEF", 32)), "0003: 0123456789ABCDEF0123456789ABCDEF");
}

// The songs go into the list in the order 10, 2, 100. The expected vector is ordered by number,
// and each entry pairs its text with the song number as its data.
TEST(SongEntries, ListedByNumberWithTheNumberAsData) {
    CSongList songs;
    songs[10] = Song(10, "TEN");
    songs[2] = Song(2, "TWO");
    songs[100] = Song(100, "HUNDRED");
    const std::vector<CSongEntry> entries = SongEntries(songs);
    EXPECT_EQ(entries, (std::vector<CSongEntry>{{"0002: TWO", 2}, {"0010: TEN", 10}, {"0100: HUNDRED", 100}}));
}

// A trailing pair of data folders is stripped in any letter case, with or without a trailing
// slash, and so is the first of the pair on its own. The second name without its parent stays as
// it is. "." and ".." are resolved without touching the disk.
TEST(CardFolder, AChosenDataDirectoryLeadsBackToTheCardsRoot) {
    EXPECT_EQ(CardRootOfFolder("/media/me/CARD"), "/media/me/CARD");
    EXPECT_EQ(CardRootOfFolder("/media/me/CARD/"), "/media/me/CARD");
    EXPECT_EQ(CardRootOfFolder("/media/me/CARD/Kyntel/Zq0"), "/media/me/CARD");
    EXPECT_EQ(CardRootOfFolder("/media/me/CARD/KYNTEL/ZQ0/"), "/media/me/CARD");
    EXPECT_EQ(CardRootOfFolder("/media/me/CARD/Kyntel"), "/media/me/CARD");
    EXPECT_EQ(CardRootOfFolder("/home/me/backup/Zq0"), "/home/me/backup/Zq0") << "Zq0 outside Kyntel is no card";
    EXPECT_EQ(CardRootOfFolder("/home/me/./cards/../cards/one"), "/home/me/cards/one");
    EXPECT_EQ(CardRootOfFolder("/"), "/");
}

// CardRootOfPath is checked against real folders made in a temporary directory. Files, files that
// do not exist inside existing card folders, and folder names in another letter case all lead up
// to the card.
TEST(CardFolder, AnyPathInsideACardLeadsUpToTheCardsRoot) {
    zqtest::TempDir dir;
    const fs::path card = dir.path() / "cards" / "band";
    const fs::path song = card / "kYNTEL" / "zq0" / "SONG0001.ZQ0";  // letter case as a copy may carry it
    fs::create_directories(song);
    std::ofstream(song / "TAKE_DAT.ZQ0") << "x";
    const fs::path plain = dir.path() / "plain" / "deeper";
    fs::create_directories(plain);

    struct Case {
        fs::path given;
        fs::path root;
    };
    // Each case pairs a given path with the root it should give. The last case does not exist on
    // disk, so only its names decide the result.
    const Case cases[] = {
        {card, card},
        {card / "kYNTEL" / "zq0", card},
        {song, card},
        {song / "TAKE_DAT.ZQ0", card},
        {song / "missing.wav", card},
        {fs::path(song.string() + "/"), card},
        {card / "kYNTEL" / "zq0" / ".." / "zq0", card},
        {plain, plain},
        {plain / "file.wav", plain},
        {dir.path() / "plain" / "Kyntel" / "Zq0", dir.path() / "plain"},  // not there: taken by its name
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CardRootOfPath(c.given.string()), c.root.string()) << c.given;
    }
    // An empty path gives an empty root rather than the current folder.
    EXPECT_EQ(CardRootOfPath(""), "");

    // Relative paths are taken from the current folder.
    const fs::path before = fs::current_path();
    // Moving into the card makes the relative paths below resolve inside it. The earlier folder is
    // put back afterwards, so later tests see the usual current folder.
    fs::current_path(card / "kYNTEL");
    EXPECT_EQ(CardRootOfPath("zq0/SONG0001.ZQ0"), card.string());
    EXPECT_EQ(CardRootOfPath("."), card.string());
    fs::current_path(before);
}

// The expected values come from build macros. A key not handled, or an empty key, gives an empty
// string.
TEST(VersionInfo, TheBuildsVersionAndLegalNotice) {
    EXPECT_EQ(GetVersionString("FileVersion"), ZQ_EXPECTED_VERSION);
    EXPECT_EQ(GetVersionString("LegalCopyright"), ZQ_EXPECTED_LEGAL_NOTICE);
    EXPECT_EQ(GetVersionString("ProductName"), "");
    EXPECT_EQ(GetVersionString(""), "");
}

}  // namespace
