/*
 * Tests reading a recorder card from a folder: the result-code messages, model identification by
 * name, and a CCardVolume that checks the card's disk-information file, lists its song folders and
 * loads one song by number. Each fixture test builds a card under a temporary folder with the card
 * builder and points the fixture's volume at it through Open. It may then spoil files before
 * calling Validate, LoadCard and LoadSong in that order, checking each returned value against
 * lastResult and lastDetail. Tests that need another user, a read-only mount or a small volume run
 * their checks in a child process or a private mount namespace, which returns a nonzero code for
 * the first step that fails.
 */
#include "cardfs/CardVolume.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cardfs/CardBuilder.h"
#include "cardfs/CardPath.h"
#include "cardfs/ModelTable.h"
#include "cardfs/ResultCode.h"
#include "support/ChildRun.h"
#include "support/Files.h"
#include "support/MountNamespace.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace ZQLib::ZQ;
using ZQLib::CResultDetail;
namespace CB = ZQLib::ZQ::CardBuilder;

namespace {

// Gives every test a fresh temporary folder as the card's root and one volume for Open to aim.
// Looping cases reuse the same volume, so each case sets drive and dataDirectory again instead of
// relying on what an earlier case left.
class CardVolumeTest : public ::testing::Test {
protected:
    // Builds `card` and points a fresh volume at it.
    CCardVolume& Open(const CB::Card& card) {
        // EXPECT rather than ASSERT reports a failed build, with the builder's error text
        // appended, and still hands the volume back to the test.
        std::string error;
        EXPECT_TRUE(CB::Build(root(), card, &error)) << error;
        // Open only sets where the card is and reads nothing from it, so Validate or LoadCard must
        // follow before any result is known.
        volume.drive = root();
        volume.dataDirectory = std::string(kDataDirectory);
        return volume;
    }
    std::string root() const { return dir.path().string(); }
    // The data folder the builder writes by default under the root. Tests spoil, rename or remove
    // the card's files here.
    fs::path data() const { return dir.path() / "Kyntel" / "Zq0"; }

    zqtest::TempDir dir;
    CCardVolume volume;
};

// Rate and type default to 1, which ListsSongs shows listing as 44100 Hz and "MT1". Rate code 0
// lists as 48000 and 2 as 32000.
CB::Song MakeSong(uint16_t number, const std::string& model, const std::string& name, uint8_t rate = 1,
                  uint8_t type = 1) {
    CB::Song song;
    song.number = number;
    song.modelName = model;
    song.name = name;
    song.rateCode = rate;
    song.dataType = type;
    return song;
}

// Messages cover codes 1 to 20 exactly. Each of those has text, while 0, negative codes and
// anything above 20 give an empty string.
TEST(ResultMessages, EveryFailureHasItsTextAndNothingElseHasOne) {
    EXPECT_STREQ(GetResultMessage(NotSeriesCard), "Not ZQ series memory card.");
    EXPECT_STREQ(GetResultMessage(UnsupportedRate),
                 "Sampling frequency is not 44.1kHz. Can't convert wave file to ZQ track.");
    EXPECT_STREQ(GetResultMessage(TrackDataTooLarge), "Excessive amount of data in track.");
    for (int code = 1; code <= 20; ++code) {
        EXPECT_STRNE(GetResultMessage(code), "") << code;
    }
    for (int code : {0, -1, 21, 1000}) {
        EXPECT_STREQ(GetResultMessage(code), "") << code;
    }
}

// A 44.1 kHz file into a 48 kHz song must not hear that the rate is not 44.1 kHz.
TEST(ResultMessages, ARefusedRateNamesTheSongsOwnRate) {
    // The second argument is the song's own sampling rate and only changes UnsupportedRate, whose
    // text names that rate. A rate of 0 falls back to 44.1kHz, and other codes ignore the rate, Ok
    // keeping its empty text.
    const struct {
        int32_t code;
        uint32_t songRate;
        const char* message;
    } cases[] = {
        {UnsupportedRate, 44100, "Sampling frequency is not 44.1kHz. Can't convert wave file to ZQ track."},
        {UnsupportedRate, 48000, "Sampling frequency is not 48kHz. Can't convert wave file to ZQ track."},
        {UnsupportedRate, 32000, "Sampling frequency is not 32kHz. Can't convert wave file to ZQ track."},
        {UnsupportedRate, 22050, "Sampling frequency is not 22.05kHz. Can't convert wave file to ZQ track."},
        {UnsupportedRate, 0, "Sampling frequency is not 44.1kHz. Can't convert wave file to ZQ track."},
        {WaveTooShort, 48000, "Specified wave is too short (< 1sec). Can't convert wave file to ZQ track."},
        {NotSeriesCard, 32000, "Not ZQ series memory card."},
        {Ok, 48000, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetResultMessage(c.code, c.songRate), c.message) << c.code << " " << c.songRate;
    }
}

TEST(ModelTable, IdentifiesByPrefix) {
    // Models are matched by a case-sensitive prefix of the name. Extra text after a known model
    // name is accepted, while a name shorter than the prefix, the same name in lower case and the
    // empty name are all unknown.
    const struct {
        const char* name;
        uint8_t model;
    } cases[] = {
        {"ZQ-D40", ModelD40}, {"ZQ-D40 MKII", ModelD40}, {"ZQ-D4", ModelUnknown}, {"ZQ-C30", ModelC30},
        {"ZQ-B20", ModelB20}, {"ZQ-A10", ModelA10},      {"", ModelUnknown},      {"zq-a10", ModelUnknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IdentifyModel(c.name), c.model) << c.name;
    }
    // The four-track and eight-track layouts that later tests rely on for listed track counts and
    // cell numbers.
    EXPECT_EQ(GetModelTrackCount(ModelD40), 4);
    EXPECT_EQ(GetModelTrackCount(ModelA10), 8);
}

TEST_F(CardVolumeTest, ValidatesTheDiskInformationFile) {
    struct Case {
        const char* what;
        CB::Card::DiskInfo files;
        std::string signature;
        EResultCode expected;
    };
    // When the new disk-information name is present it alone decides, so a wrong signature there
    // fails even though the old file is right. The signature comparison is case-sensitive.
    // LoadCard returns true exactly when Validate gives Ok and records that same code in
    // lastResult.
    const Case cases[] = {
        {"new name", CB::Card::DiskInfo::New, "VEXT ZQ0", Ok},
        {"old name only", CB::Card::DiskInfo::Old, "VEXT ZQ0", Ok},
        {"new name wrong even though the old one is right", CB::Card::DiskInfo::Both, "VEXT ZQ1", NotSeriesCard},
        {"no disk information", CB::Card::DiskInfo::None, "VEXT ZQ0", NotSeriesCard},
        {"wrong signature", CB::Card::DiskInfo::New, "VEXT zq0", NotSeriesCard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the previous case's card folder makes each case build from nothing, so no file
        // from an earlier case can make this one pass.
        fs::remove_all(dir.path() / "Kyntel");
        CB::Card card;
        card.diskInfo = c.files;
        card.signature = c.signature;
        Open(card);
        EXPECT_EQ(volume.Validate(), c.expected);
        EXPECT_EQ(volume.LoadCard(), c.expected == Ok);
        EXPECT_EQ(volume.lastResult, c.expected);
    }
}

// Why a folder is no card, or a card that cannot be read: the folder or file and the
// reason. A disk-information file that is there but cannot be read is no proof that
// the folder holds no card: it is a card this program cannot read.
TEST_F(CardVolumeTest, SaysWhyAFolderIsNoCardOrCannotBeRead) {
    const std::string kyntel = (dir.path() / "Kyntel").string();
    const std::string zq0 = data().string();
    const std::string disk = (data() / "DISKINF2.ZQ0").string();
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::string drive;
        EResultCode code;
        std::string detail;
    };
    // Each detail is the failing path, a colon and the reason, and where the system refused the
    // reason is its own error text. Absence, a wrong signature or too few bytes mean
    // NotSeriesCard, while a path that exists but is a folder or a named pipe is CardReadError.
    const Case cases[] = {
        {"no such folder", nullptr, root() + "/none", NotSeriesCard, root() + "/none: No such file or directory"},
        {"a file, not a folder", [&] { zqtest::WriteBytes(dir.path() / "file", {1}); }, root() + "/file", NotSeriesCard,
         root() + "/file: Not a directory"},
        {"no recorder folder", [&] { fs::remove_all(kyntel); }, root(), NotSeriesCard,
         root() + ": no Kyntel/Zq0 folder"},
        {"no disk information", [&] { fs::remove(disk); }, root(), NotSeriesCard,
         zq0 + ": no DISKINF2.ZQ0 or DISKINFO.ZQ0"},
        {"wrong signature", [&] { zqtest::PatchBytes(disk, 0, {'X'}); }, root(), NotSeriesCard,
         disk + ": wrong signature"},
        {"short",
         [&] {
             // Three bytes replace the file, fewer than the signature holds, which is reported as
             // too short rather than as a wrong signature.
             zqtest::WriteBytes(disk, {'V', 'E', 'X'});
         },
         root(), NotSeriesCard, disk + ": shorter than its signature"},
        {"a folder in its place",
         [&] {
             fs::remove(disk);
             fs::create_directory(disk);
         },
         root(), CardReadError, disk + ": Is a directory"},
        {"a named pipe in its place",
         [&] {
             fs::remove(disk);
             // The expected detail for the pipe reports its type, not an open or read failure.
             ASSERT_EQ(::mkfifo(disk.c_str(), 0600), 0);
         },
         root(), CardReadError, disk + ": not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole temporary folder is recreated, not only the card folder, because one case
        // writes a plain file at the root.
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        Open(CB::Card{});
        // The first case has no spoil: aiming drive at a missing folder is all of its setup.
        if (c.spoil)
            c.spoil();
        // Drive is set after Open so that a case can aim the volume at something other than the
        // card's root.
        volume.drive = c.drive;
        CResultDetail detail;
        EXPECT_EQ(volume.Validate(&detail), c.code);
        EXPECT_EQ(detail.Text(), c.detail);
        // LoadCard repeats the check and keeps the same code and detail, so a caller that only
        // calls LoadCard still learns why. LastMessage then has text for every case.
        EXPECT_FALSE(volume.LoadCard());
        EXPECT_EQ(volume.lastResult, c.code);
        EXPECT_EQ(volume.lastDetail.Text(), c.detail);
        EXPECT_STRNE(volume.LastMessage().c_str(), "");
    }
}

// What another user may not do with a card, as the system says it: a disk-information
// file it may not read is a card that cannot be read; a card whose folders it may not
// write is write-protected for it; a disk-information file that alone is read-only is
// named.
TEST_F(CardVolumeTest, ACardAnotherUserMayNotReadOrWriteSaysWhy) {
    // Changing to another user id needs root. Without it the test is skipped, not failed.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    Open(CB::Card{});
    const auto readable = fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec;
    // The root stays traversable and readable by others so that the child, once it is another
    // user, can still reach the card. Others get no write permission on the root.
    fs::permissions(dir.path(), readable);
    const std::string disk = (data() / "DISKINF2.ZQ0").string();
    struct Case {
        const char* what;
        fs::perms folder;
        fs::perms file;
        EResultCode code;
        std::string detail;
    };
    // Permission refusals keep the system's text. An unreadable disk-information file is
    // CardReadError naming the file. Card folders without write permission make the whole card
    // write-protected, naming the root. A read-only file alone in a writable folder is
    // CardWriteError naming that file.
    const Case cases[] = {
        {"the disk-information file unreadable", readable, fs::perms::none, CardReadError,
         disk + ": Permission denied"},
        {"the card's folders read-only", readable, fs::perms::owner_read | fs::perms::others_read, CardWriteError,
         root() + ": the card is write-protected (Permission denied)"},
        {"the disk-information file alone read-only", fs::perms::all, fs::perms::owner_read | fs::perms::others_read,
         CardWriteError, disk + ": Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::permissions(data(), c.folder);
        fs::permissions(disk, c.file);
        // The checks run in a child so that dropping privileges leaves the rest of the run
        // untouched. The group is changed before the user, since after setuid the process could no
        // longer change its group. Codes 10, 11 and 12 tell which step failed, and any result but
        // 0, an empty one included, fails the test.
        const std::optional<int> result = zqtest::RunInChildWithin(std::chrono::seconds(10), [&] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                return 10;
            CResultDetail detail;
            if (volume.Validate(&detail) != c.code)
                return 11;
            return detail.Text() == c.detail ? 0 : 12;
        });
        EXPECT_EQ(result, 0);
    }
}

TEST_F(CardVolumeTest, ShortDiskInformationFileIsNotTheRecordersAndNoDriveIsNoCard) {
    Open(CB::Card{});
    // Five bytes are still fewer than the signature, so the file is not the recorder's. A volume
    // never given a drive is no card either, and LoadCard fails with that same code.
    zqtest::WriteBytes(data() / "DISKINF2.ZQ0", {'V', 'E', 'X', 'T', ' '});
    EXPECT_EQ(volume.Validate(), NotSeriesCard);

    CCardVolume nowhere;
    nowhere.dataDirectory = std::string(kDataDirectory);
    EXPECT_EQ(nowhere.Validate(), NotSeriesCard);
    EXPECT_FALSE(nowhere.LoadCard());
    EXPECT_EQ(nowhere.lastResult, NotSeriesCard);
}

TEST_F(CardVolumeTest, FindsCardNamesInAnyLetterCase) {
    CB::Card card;
    // Names on the card are found in any letter case. The builder writes the data folder in other
    // letters and two files are renamed, yet the volume asks for kDataDirectory and the usual
    // names, and the song still loads.
    card.dataDirectory = "KYNTEL/zq0";
    card.songs = {MakeSong(3, "ZQ-A10", "CASES")};
    Open(card);
    fs::rename(dir.path() / "KYNTEL" / "zq0" / "DISKINF2.ZQ0", dir.path() / "KYNTEL" / "zq0" / "diskinf2.zq0");
    fs::rename(dir.path() / "KYNTEL" / "zq0" / "SONG0003.ZQ0" / "TAKE_EVT.ZQ0",
               dir.path() / "KYNTEL" / "zq0" / "SONG0003.ZQ0" / "Take_Evt.Zq0");
    EXPECT_EQ(volume.Validate(), Ok);
    ASSERT_TRUE(volume.LoadCard());
    ASSERT_TRUE(volume.LoadSong(3)) << volume.lastResult;
    EXPECT_EQ(volume.song->info.NameText(), "CASES");
}

// One listed song flattened to plain values, so a whole list compares with the defaulted equality
// and prints on mismatch.
struct Listed {
    uint16_t number;
    std::string name;
    uint8_t model;
    uint32_t rate;
    std::string type;
    uint8_t tracks;
    bool operator==(const Listed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Listed& l) {
    // int{} prints the 8-bit model and track count as numbers instead of as characters.
    return out << l.number << ":" << l.name << " model " << int{l.model} << " " << l.rate << " " << l.type << " "
               << int{l.tracks};
}

// Walks the list in its own order, ascending by song number as ListsAtMostOneHundredSongs shows.
// Rate and type name are derived from the info through SampleRate and DataTypeName.
std::vector<Listed> Describe(const CSongList& list) {
    std::vector<Listed> result;
    for (const auto& [number, info] : list) {
        result.push_back(
            {number, info.NameText(), info.model, SampleRate(info), DataTypeName(info.dataType), info.trackCount});
    }
    return result;
}

TEST_F(CardVolumeTest, ListsSongs) {
    struct Case {
        const char* what;
        std::vector<CB::Song> songs;
        std::vector<Listed> expected;
    };
    // Folder names match in any case. A non-digit right after "SONG", or a name with too few
    // characters, is no song folder and is skipped. Non-digits further on are skipped, so
    // "SONG1x2y.ZQ0" reads as song 12.
    CB::Song lower = MakeSong(12, "ZQ-A10", "LOWER");
    lower.folderName = "song0012.zq0";
    CB::Song noDigit = MakeSong(12, "ZQ-A10", "NODIGIT");
    noDigit.folderName = "SONGA012.ZQ0";
    CB::Song tooShortName = MakeSong(12, "ZQ-A10", "SHORT");
    tooShortName.folderName = "SONG12.ZQ0";
    CB::Song both = MakeSong(5, "ZQ-B20", "BOTH", 2, 3);
    // With both information file names present the newer one is read, so song 5 lists the
    // builder's values for it.
    both.infoName = CB::Song::InfoName::Both;
    CB::Song old = MakeSong(6, "ZQ-C30", "OLDNAME", 0, 4);
    old.infoName = CB::Song::InfoName::Old;
    CB::Song none = MakeSong(7, "ZQ-A10", "NOINFO");
    // With no information file and no take files the folder is no song and is left out of the
    // list.
    none.infoName = CB::Song::InfoName::None;
    none.writeEventTable = false;
    none.writeTakeData = false;
    CB::Song skipped = MakeSong(0, "ZQ-A10", "SKIPPED");
    skipped.folderName = "SONG1x2y.ZQ0";  // non-digits after the first are skipped: song 12
    // An unknown model still lists 8 tracks, but with rate 0 and an empty type name, although its
    // rate and type codes are 1.
    CB::Song unknown = MakeSong(9, "XY-1", "ALIEN", 1, 1);

    const Case cases[] = {
        {"no songs", {}, {}},
        {"four- and eight-track layouts",
         {MakeSong(2, "ZQ-D40", "FOUR", 0, 2), MakeSong(10, "ZQ-A10", "EIGHT", 2, 4)},
         {{2, "FOUR", ModelD40, 48000, "MT2", 4}, {10, "EIGHT", ModelA10, 32000, "LV2", 8}}},
        {"lower-case folder", {lower}, {{12, "LOWER", ModelA10, 44100, "MT1", 8}}},
        {"not song folders", {noDigit, tooShortName}, {}},
        {"newer information file first; older name alone",
         {both, old},
         {{5, "BOTH", ModelB20, 32000, "LV1", 8}, {6, "OLDNAME", ModelC30, 48000, "LV2", 8}}},
        {"folder without information", {none}, {}},
        {"digits after the first", {skipped}, {{12, "SKIPPED", ModelA10, 44100, "MT1", 8}}},
        {"model not known", {unknown}, {{9, "ALIEN", ModelUnknown, 0, "", 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.path() / "Kyntel");
        CB::Card card;
        card.songs = c.songs;
        Open(card);
        ASSERT_TRUE(volume.LoadCard()) << volume.lastResult;
        ASSERT_NE(volume.songList, nullptr);
        EXPECT_EQ(Describe(*volume.songList), c.expected);
    }
}

TEST_F(CardVolumeTest, ModelNameIsCutAtFifteenCharacters) {
    CB::Card card;
    // The model name is kept to its first 15 characters, and the model is still identified from
    // that cut name's prefix.
    card.songs = {MakeSong(1, "ZQ-D40ABCDEFGHIJKLMN", "LONG")};
    Open(card);
    ASSERT_TRUE(volume.LoadCard());
    EXPECT_EQ(volume.songList->at(1).ModelNameText(), "ZQ-D40ABCDEFGHI");
    EXPECT_EQ(volume.songList->at(1).model, ModelD40);
}

TEST_F(CardVolumeTest, ListsAtMostOneHundredSongs) {
    CB::Card card;
    // Songs 1 to 103 are written, but only the first 100 by number are listed.
    for (uint16_t n = 1; n <= 103; ++n) {
        std::string name(1, 'S');
        name += std::to_string(n);
        card.songs.push_back(MakeSong(n, "ZQ-A10", name));
        card.songs.back().writeTakeData = false;
    }
    Open(card);
    ASSERT_TRUE(volume.LoadCard());
    EXPECT_EQ(volume.songList->size(), 100u);
    EXPECT_EQ(volume.songList->begin()->first, 1);
    EXPECT_EQ(volume.songList->rbegin()->first, 100);
    EXPECT_EQ(volume.songsNotListed, 3u) << "the rest are counted, for the user to hear of";

    // After one unlisted folder is removed, a second LoadCard counts 2, so the count is recomputed
    // on every load rather than added to.
    fs::remove_all(data() / "SONG0103.ZQ0");
    ASSERT_TRUE(volume.LoadCard());
    EXPECT_EQ(volume.songsNotListed, 2u);
}

// A song whose information file is there but cannot be opened stays in the list, so
// that it does not vanish unseen; loading it tells why it cannot be used.
TEST_F(CardVolumeTest, ASongWhoseInformationCannotBeOpenedIsListedAndSaysWhy) {
    CB::Song hidden = MakeSong(3, "ZQ-A10", "HIDDEN");
    CB::Song oldReadable = MakeSong(4, "ZQ-A10", "OLD");
    oldReadable.infoName = CB::Song::InfoName::Old;
    CB::Card card;
    card.songs = {MakeSong(1, "ZQ-A10", "ONE"), hidden, oldReadable};
    Open(card);
    const fs::path info = data() / "SONG0003.ZQ0" / "SONGINF2.ZQ0";
    // A folder of the same name replaces the information file: the path exists but cannot be read
    // as a file.
    fs::remove(info);
    fs::create_directory(info);
    // The newer name unreadable, the older one fine: the older one is read.
    fs::create_directory(data() / "SONG0004.ZQ0" / "SONGINF2.ZQ0");

    ASSERT_TRUE(volume.LoadCard()) << volume.lastDetail.Text();
    ASSERT_EQ(volume.songList->size(), 3u);
    const CSongInfo& listed = volume.songList->at(3);
    // The unreadable song keeps its number and the read error, so the user still sees it in the
    // list.
    EXPECT_FALSE(listed.IsReadable());
    EXPECT_EQ(listed.number, 3);
    EXPECT_EQ(listed.readError.Text(), info.string() + ": Is a directory");
    EXPECT_TRUE(volume.songList->at(4).IsReadable());
    EXPECT_EQ(volume.songList->at(4).NameText(), "OLD");

    // Loading the unreadable song reports SongReadError with the detail the list recorded. A later
    // successful load leaves lastDetail empty again.
    EXPECT_FALSE(volume.LoadSong(3));
    EXPECT_EQ(volume.lastResult, SongReadError);
    EXPECT_EQ(volume.lastDetail.Text(), info.string() + ": Is a directory");
    EXPECT_TRUE(volume.LoadSong(1));
    EXPECT_TRUE(volume.lastDetail.Empty());
}

// A song whose information file is too short, or missing beside the song's other files,
// is the damage of that song alone: it is listed as unreadable and says why, and the
// card's other songs are listed and load as ever. A folder with none of a song's files
// is no song.
TEST_F(CardVolumeTest, ADamagedSongIsListedAsUnreadableAndTheOthersAsEver) {
    using SongPath = std::function<void(const fs::path& folder)>;
    // Leaves the folder as built, for cases whose damage is only the information file's size or
    // its absence.
    const SongPath keep = [](const fs::path&) {};
    const fs::path folder = data() / "SONG0004.ZQ0";
    const std::string info = (folder / "SONGINF2.ZQ0").string();
    struct Case {
        const char* what;
        uint32_t infoSize;  // bytes of the information file, when there is one
        CB::Song::InfoName infoName;
        SongPath damage;
        std::string reason;  // empty: not listed
    };
    // A folder holding any of the song's files counts as a song, the event table in any letter
    // case included, and damage is then reported for that song alone. With none of the files the
    // folder is skipped. Sizes 97 and 64 are refused with their size; 0 bytes is reported as
    // empty.
    const Case cases[] = {
        {"data type cut off", 97, CB::Song::InfoName::ForModel, keep, info + ": too short: 97 bytes"},
        {"cut after the model name", 64, CB::Song::InfoName::ForModel, keep, info + ": too short: 64 bytes"},
        {"empty", 0, CB::Song::InfoName::ForModel, keep, info + ": empty"},
        {"no information file", 128, CB::Song::InfoName::None, keep, folder.string() + ": no song information file"},
        {"no information file, take data alone", 128, CB::Song::InfoName::None,
         [](const fs::path& f) { fs::remove(f / "TAKE_EVT.ZQ0"); }, folder.string() + ": no song information file"},
        {"no information file, an event table in lower case", 128, CB::Song::InfoName::None,
         [](const fs::path& f) {
             fs::remove(f / "TAKE_DAT.ZQ0");
             fs::rename(f / "TAKE_EVT.ZQ0", f / "take_evt.zq0");
         },
         folder.string() + ": no song information file"},
        {"none of a song's files", 128, CB::Song::InfoName::None,
         [](const fs::path& f) {
             fs::remove(f / "TAKE_EVT.ZQ0");
             fs::remove(f / "TAKE_DAT.ZQ0");
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.path() / "Kyntel");
        CB::Song damaged = MakeSong(4, "ZQ-A10", "DAMAGED");
        damaged.infoSize = c.infoSize;
        damaged.infoName = c.infoName;
        CB::Card card;
        card.songs = {MakeSong(1, "ZQ-A10", "FINE"), damaged, MakeSong(7, "ZQ-D40", "AFTER", 0, 2)};
        Open(card);
        c.damage(folder);

        ASSERT_TRUE(volume.LoadCard()) << volume.lastDetail.Text();
        // Three songs when the damaged one is listed, two when its folder is no song at all.
        EXPECT_EQ(volume.songList->size(), c.reason.empty() ? 2u : 3u);
        EXPECT_TRUE(volume.songList->at(1).IsReadable());
        EXPECT_EQ(volume.songList->at(7).NameText(), "AFTER");
        if (!c.reason.empty()) {
            const CSongInfo& listed = volume.songList->at(4);
            EXPECT_FALSE(listed.IsReadable());
            EXPECT_EQ(listed.readError.Text(), c.reason);
            EXPECT_EQ(listed.NameText(), "") << "nothing but the number is known of it";
            EXPECT_FALSE(volume.LoadSong(4));
            EXPECT_EQ(volume.lastResult, SongReadError);
            EXPECT_EQ(volume.lastDetail.Text(), c.reason);
        }
        // Song 7 comes after the damaged one by number and still loads, so one song's damage does
        // not stop the songs after it.
        EXPECT_TRUE(volume.LoadSong(7)) << volume.lastDetail.Text();
    }
}

TEST_F(CardVolumeTest, LoadsSongsByNumber) {
    CB::Song broken = MakeSong(2, "ZQ-A10", "NOEVENTS");
    broken.writeEventTable = false;
    CB::Card card;
    card.songs = {MakeSong(1, "ZQ-A10", "ONE"), broken};
    Open(card);
    ASSERT_TRUE(volume.LoadCard());

    // LoadSong checks the number against the list before reading any file. An unknown number gives
    // InvalidSongNumber with the numbers the card has. A song missing its event table gives
    // SongReadError naming that file. Each failure leaves song null.
    ASSERT_TRUE(volume.LoadSong(1));
    EXPECT_EQ(volume.lastResult, Ok);
    ASSERT_NE(volume.song, nullptr);
    EXPECT_EQ(volume.song->info.number, 1);

    EXPECT_FALSE(volume.LoadSong(3));
    EXPECT_EQ(volume.lastResult, InvalidSongNumber);
    EXPECT_EQ(volume.lastDetail.Text(), "song 0003: the card has songs 0001-0002");
    EXPECT_EQ(volume.song, nullptr);

    EXPECT_FALSE(volume.LoadSong(2));
    EXPECT_EQ(volume.lastResult, SongReadError);
    EXPECT_EQ(volume.lastDetail.Text(),
              (data() / "SONG0002.ZQ0" / "TAKE_EVT.ZQ0").string() + ": No such file or directory");
    EXPECT_EQ(volume.song, nullptr);
}

// A number the card does not have is told with the numbers it has, runs of them cut
// short.
TEST(UnknownSong, NamesTheNumbersTheCardHas) {
    // Numbers are padded to four digits, and runs of consecutive numbers are written first-last,
    // joined by ", ". The asked number keeps all its digits, so 70000 prints whole. Worked
    // example: {0,2,3,5,6,7,9999} gives "0000, 0002-0003, 0005-0007, 9999". One song reads "song",
    // and none reads "no songs".
    struct Case {
        std::vector<uint16_t> songs;
        uint32_t asked;
        std::string detail;
    };
    const Case cases[] = {
        {{}, 1, "song 0001: the card has no songs"},
        {{7}, 9, "song 0009: the card has song 0007"},
        {{1, 2, 3, 4}, 0, "song 0000: the card has songs 0001-0004"},
        {{0, 2, 3, 5, 6, 7, 9999}, 70000, "song 70000: the card has songs 0000, 0002-0003, 0005-0007, 9999"},
    };
    for (const Case& c : cases) {
        CSongList list;
        for (uint16_t number : c.songs) {
            // Entries carry only their number, which is all the detail is built from here.
            list[number].number = number;
        }
        EXPECT_EQ(UnknownSongDetail(list, c.asked).Text(), c.detail);
    }
}

TEST_F(CardVolumeTest, WriteProtectedCardListsAndLoadsWithoutComplaint) {
    ZQ_REQUIRE_PRIVATE_MOUNTS();
    CB::Card card;
    card.songs = {MakeSong(1, "ZQ-A10", "LOCKED")};
    Open(card);
    const zqtest::TreeSnapshot before = zqtest::SnapshotTree(dir.path());
    // Only inside the namespace is the root bound read-only. Validate then reports CardWriteError
    // with no system text after it, yet LoadCard and LoadSong succeed with Ok. The snapshot taken
    // afterwards shows that reading the card changed nothing on it.
    const int result = zqtest::RunInMountNamespace([&] {
        if (!zqtest::BindReadOnly(root()))
            return 10;
        CResultDetail detail;
        if (volume.Validate(&detail) != CardWriteError || detail.Text() != root() + ": the card is write-protected")
            return 11;
        if (!volume.LoadCard() || volume.lastResult != Ok)
            return 12;
        if (!volume.LoadSong(1) || volume.lastResult != Ok)
            return 13;
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(zqtest::SnapshotTree(dir.path()), before);
}

TEST_F(CardVolumeTest, FreeSpaceIsWhatTheUserMayWrite) {
    uint64_t free = 0;
    // GetFreeSpace is static and takes any path, filling free. A path that does not exist returns
    // false.
    EXPECT_TRUE(CCardVolume::GetFreeSpace(root(), free));
    EXPECT_GT(free, 0u);
    EXPECT_FALSE(CCardVolume::GetFreeSpace((dir.path() / "missing" / "deeper").string(), free));
}

TEST_F(CardVolumeTest, FreeSpaceOfASmallVolume) {
    ZQ_REQUIRE_PRIVATE_MOUNTS();
    const int result = zqtest::RunInMountNamespace([&] {
        // On a 1 MiB tmpfs mounted at the root, free space must be at most 1048576 bytes and more
        // than half of that, 524288.
        if (!zqtest::MountTmpfs(root(), 1 << 20))
            return 10;
        uint64_t free = 0;
        if (!CCardVolume::GetFreeSpace(root(), free))
            return 11;
        return free <= (1u << 20) && free > (1u << 19) ? 0 : 12;
    });
    EXPECT_EQ(result, 0);
}

}  // namespace
