// Every way zqcard refuses: the message on stderr, the exit status, and nothing written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestCards.h"
#include "cardfs/CardBuilder.h"
#include "convert/ConvertFixture.h"
#include "support/Files.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;
namespace CB = ZQLib::ZQ::CardBuilder;

namespace {

// Runs zqcard through a table of refusals and checks, for each one, its exit status, a piece of
// its stderr, an empty stdout and an unchanged temporary folder. SetUp fills one folder with a
// valid test card, a plain folder, a non-empty folder, wave files of several shapes, and cards
// built with CardBuilder that are each broken in one place. Table arguments and messages name
// these through {card} and {dir}, which Expand swaps for real paths before each run. Usage errors,
// which exit with status 64, must also point to --help. A second test checks the help for the tool
// and for each command, and the version line.
struct RefusalCase {
    // Label for the case, shown through SCOPED_TRACE when a check fails.
    const char* what;
    // "{card}" is the test card, "{other}" a card named in the case's kind, "{dir}" the
    // test's folder.
    std::vector<std::string> arguments;
    // Expected exit status; 64 marks a usage error, and the test then also looks for the --help
    // hint.
    int status;
    // Placeholders in it are expanded like the arguments, and a trailing \n requires the text to
    // end a line of stderr.
    const char* message;  // part of stderr
};

// Every case runs in the one test below, against the folders of a single SetUp, in table order.
// The cases expect song 1 of the test card at 44100 Hz and song 2 with four tracks at 48000 Hz.
// The card holds songs 0001-0002, so 3, 99 and 65537 are all out of range.
const RefusalCase kRefusals[] = {
    {"no command", {}, 64, "zqcard: A subcommand is required"},
    {"unknown command", {"frobnicate"}, 64, "zqcard: "},
    {"missing card", {"songs"}, 64, "CARD is required"},
    {"too many arguments", {"songs", "{card}", "more"}, 64, "zqcard: "},
    {"unknown option", {"songs", "{card}", "--jsno"}, 64, "zqcard: "},
    {"export without output", {"export", "{card}", "1", "1/1"}, 64, "--output is required"},
    {"export without cells", {"export", "{card}", "1", "-o", "{dir}/t.wav"}, 64, "CELL is required"},
    {"track out of range", {"export", "{card}", "1", "9/1", "-o", "{dir}/t.wav"}, 64, "invalid cell '9/1'"},
    {"V-track out of range", {"export", "{card}", "1", "1/0", "-o", "{dir}/t.wav"}, 64, "invalid cell '1/0'"},
    {"pair on an even track", {"export", "{card}", "1", "2-3/1", "-o", "{dir}/t.wav"}, 64, "invalid stereo pair"},
    {"pair not adjacent", {"export", "{card}", "1", "1-3/1", "-o", "{dir}/t.wav"}, 64, "invalid stereo pair"},
    {"a later cell is bad", {"export", "{card}", "1", "1/1", "x", "-o", "{dir}/t.wav"}, 64, "invalid cell 'x'"},
    {"all with cells", {"export", "{card}", "1", "all", "1/1", "-o", "{dir}/t.wav"}, 64, "'all'"},
    {"unknown extension", {"export", "{card}", "1", "1/1", "-o", "{dir}/t.mp3"}, 64, "must end in .wav"},
    {"no extension", {"export", "{card}", "1", "1/1", "-o", "{dir}/t"}, 64, "must end in .wav"},
    {"song not a number", {"show", "{card}", "one"}, 64, "invalid song number 'one'"},
    {"export beyond four tracks",
     {"export", "{card}", "2", "5/1", "-o", "{dir}/t.wav"},
     64,
     "beyond the song's 4 tracks"},
    {"pair beyond four tracks", {"export", "{card}", "2", "5-6/1", "-o", "{dir}/t.wav"}, 64, "beyond the song's 4"},
    {"import beyond four tracks", {"import", "{card}", "2", "{dir}/48k.wav", "5/1"}, 64, "beyond the song's 4"},
    {"import bad cell", {"import", "{card}", "1", "{dir}/ok.wav", "1/9"}, 64, "invalid cell '1/9'"},
    {"demo into a full folder", {"demo", "{dir}/full"}, 64, "is not empty"},
    {"empty card path", {"songs", ""}, 64, "zqcard: CARD: empty path"},
    {"empty output path", {"export", "{card}", "1", "1/1", "-o", ""}, 64, "zqcard: --output: empty path"},
    {"empty file to import", {"import", "{card}", "1", "", "1/1"}, 64, "zqcard: FILE: empty path"},
    {"empty demo folder", {"demo", ""}, 64, "zqcard: DIR: empty path"},
    {"empty demo folder with force", {"demo", "", "--force"}, 64, "zqcard: DIR: empty path"},
    {"songs of no card",
     {"songs", "{dir}/plain"},
     1,
     "zqcard: Not ZQ series memory card.: {dir}/plain: no Kyntel/Zq0 folder\n"},
    {"songs of a missing folder",
     {"songs", "{dir}/missing"},
     1,
     "zqcard: Not ZQ series memory card.: {dir}/missing: No such file or directory\n"},
    {"export from no card",
     {"export", "{dir}/plain", "1", "1/1", "-o", "{dir}/t.wav"},
     1,
     "Not ZQ series memory card."},
    {"import into no card", {"import", "{dir}/plain", "1", "{dir}/ok.wav", "1/1"}, 1, "Not ZQ series memory card."},
    {"disk information that cannot be read",
     {"songs", "{dir}/diskfolder"},
     2,
     "zqcard: Can't read card.: {dir}/diskfolder/Kyntel/Zq0/DISKINF2.ZQ0: Is a directory\n"},
    {"song information cut short",
     {"show", "{dir}/shortinfo", "1"},
     6,
     "zqcard: Failed to read song.: {dir}/shortinfo/Kyntel/Zq0/SONG0001.ZQ0/SONGINF2.ZQ0: too short: 40 bytes\n"},
    {"unreadable event table",
     {"show", "{dir}/badevents", "1"},
     6,
     "zqcard: Failed to read song.: {dir}/badevents/Kyntel/Zq0/SONG0001.ZQ0/TAKE_EVT.ZQ0: a table of 1600 cells "
     "(at most 64)\n"},
    {"song information that cannot be read",
     {"show", "{dir}/infofolder", "1"},
     6,
     "zqcard: Failed to read song.: {dir}/infofolder/Kyntel/Zq0/SONG0001.ZQ0/SONGINF2.ZQ0: Is a directory\n"},
    {"song not on the card",
     {"show", "{card}", "99"},
     12,
     "zqcard: Invalid song number.: song 0099: the card has songs 0001-0002\n"},
    {"song number beyond 16 bits",
     {"show", "{card}", "65537"},
     12,
     "zqcard: Invalid song number.: song 65537: the card has songs 0001-0002\n"},
    {"export of a missing song", {"export", "{card}", "3", "1/1", "-o", "{dir}/t.wav"}, 12, "Invalid song number."},
    {"no take data",
     {"export", "{dir}/nodata", "1", "1/1", "-o", "{dir}/t.wav"},
     2,
     "zqcard: Can't read card.: {dir}/nodata/Kyntel/Zq0/SONG0001.ZQ0/TAKE_DAT.ZQ0: No such file or directory\n"},
    {"output folder missing",
     {"export", "{card}", "1", "1/1", "-o", "{dir}/none/t.wav"},
     11,
     "zqcard: Failed to write wave file.: {dir}/none/t_01_01.wav: No such file or directory\n"},
    {"output is a folder",
     {"export", "{card}", "1", "1/1", "-o", "{dir}/folder.wav", "--force"},
     11,
     "zqcard: Failed to write wave file.: {dir}/folder_01_01.wav: Is a directory\n"},
    {"import of a missing file",
     {"import", "{card}", "1", "{dir}/missing.wav", "2/1"},
     10,
     "zqcard: Failed to read wave file.: {dir}/missing.wav: No such file or directory\n"},
    {"import of a folder",
     {"import", "{card}", "1", "{dir}/full", "2/1"},
     10,
     "zqcard: Failed to read wave file.: {dir}/full: Is a directory\n"},
    {"import of a text file",
     {"import", "{card}", "1", "{dir}/full/notes.txt", "2/1"},
     10,
     "zqcard: Failed to read wave file.: {dir}/full/notes.txt: Format not recognised\n"},
    {"import of 24-bit samples as the recorder takes them",
     {"import", "{card}", "1", "{dir}/24bit.wav", "2/1", "--no-convert"},
     10,
     "zqcard: Failed to read wave file.: {dir}/24bit.wav: 44100 Hz, 24-bit, mono, WAV; without conversion the song "
     "takes 16-bit WAV or AIFF at 44100 Hz\n"},
    {"import of 24-bit samples, converted: too short",
     {"import", "{card}", "1", "{dir}/24bit.wav", "2/1"},
     16,
     "zqcard: Specified wave is too short (< 1sec). Can't convert wave file to ZQ track.: {dir}/24bit.wav: 0.725 "
     "seconds (32000 frames at 44100 Hz); a take must last at least a second: 44097 frames\n"},
    {"import at the wrong rate as the recorder takes it",
     {"import", "{card}", "1", "{dir}/48k.wav", "2/1", "--no-convert"},
     15,
     "zqcard: Sampling frequency is not 44.1kHz. Can't convert wave file to ZQ track.: {dir}/48k.wav: 48000 Hz, "
     "16-bit, mono, WAV; without conversion the song takes 16-bit WAV or AIFF at 44100 Hz\n"},
    {"44.1 kHz into a 48 kHz song as the recorder takes it",
     {"import", "{card}", "2", "{dir}/ok.wav", "1/1", "--no-convert"},
     15,
     "zqcard: Sampling frequency is not 48kHz. Can't convert wave file to ZQ track.: {dir}/ok.wav: 44100 Hz, 16-bit, "
     "mono, WAV; without conversion the song takes 16-bit WAV or AIFF at 48000 Hz\n"},
    {"a stereo file into one cell, no channel chosen",
     {"import", "{card}", "1", "{dir}/stereo.wav", "2/1"},
     64,
     "zqcard: this file is stereo and the track takes one channel: choose with --channels left, right or mix\n"},
    {"a stereo file into one cell as the recorder takes it, no channel chosen",
     {"import", "{card}", "1", "{dir}/stereo.wav", "2/1", "--no-convert"},
     64,
     "zqcard: this file is stereo and the track takes one channel: choose with --channels left, right or mix\n"},
    {"six channels into a pair, none chosen",
     {"import", "{card}", "1", "{dir}/six.wav", "3-4/1"},
     64,
     "zqcard: this file has 6 channels and the stereo pair takes two: choose with --channels 1-2, 3-4 or 5-6\n"},
    {"a channel the file does not have",
     {"import", "{card}", "1", "{dir}/stereo.wav", "2/1", "--channels", "3"},
     64,
     "zqcard: {dir}/stereo.wav: the file has no channel 3; it has 2 channels\n"},
    {"a pair of channels into one cell",
     {"import", "{card}", "1", "{dir}/stereo.wav", "2/1", "--channels", "1-2"},
     64,
     "two channels need a stereo pair of tracks"},
    {"channels malformed",
     {"import", "{card}", "1", "{dir}/stereo.wav", "2/1", "--channels", "0"},
     64,
     "zqcard: invalid channels '0': expected left, right, mix, a channel N or a pair N-M, channels from 1 to 64\n"},
    {"quality unknown",
     {"import", "{card}", "1", "{dir}/ok.wav", "2/1", "--quality", "great"},
     64,
     "zqcard: invalid quality 'great': expected standard or best\n"},
    {"import too short",
     {"import", "{card}", "1", "{dir}/short.wav", "2/1"},
     16,
     "zqcard: Specified wave is too short (< 1sec). Can't convert wave file to ZQ track.: {dir}/short.wav: 0.999 "
     "seconds (44096 frames at 44100 Hz); a take must last at least a second: 44097 frames\n"},
    {"event past block 2^32",
     {"show", "{dir}/farevent", "1"},
     6,
     "zqcard: Failed to read song.: {dir}/farevent/Kyntel/Zq0/SONG0001.ZQ0/TAKE_EVT.ZQ0: event slot 0 (track 1, "
     "V-track "
     "1) ends past block 2^32\n"},
    {"export past block 2^32", {"export", "{dir}/farevent", "1", "1/1", "-o", "{dir}/t.wav"}, 6, "past block 2^32"},
    {"import into take data cut short",
     {"import", "{dir}/shortdata", "1", "{dir}/ok.wav", "2/1"},
     7,
     "zqcard: Failed to write song.: {dir}/shortdata/Kyntel/Zq0/SONG0001.ZQ0/TAKE_DAT.ZQ0: the song's take data is "
     "shorter than its takes: its events name 2 clusters, the file holds 1\n"},
    {"import with no free event",
     {"import", "{dir}/noslots", "1", "{dir}/ok.wav", "2/1"},
     18,
     "zqcard: Event maximum reached. Can't create new event.: "
     "{dir}/noslots/Kyntel/Zq0/SONG0001.ZQ0/TAKE_EVT.ZQ0: no free event slot\n"},
};

class ExitStatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The valid card that {card} expands to; the folders and files after it are the other
        // names the table uses.
        clitest::BuildTestCard(dir.path() / "card");
        fs::create_directories(dir.path() / "plain");
        fs::create_directories(dir.path() / "full");
        zqtest::WriteBytes(dir.path() / "full" / "notes.txt", {'h', 'i', '\n'});
        // ok.wav serves as a valid mono 44100 Hz source, and 48k.wav differs only in rate, for the
        // rate refusals.
        zqtest::WriteWav(dir.path() / "ok.wav", 1, 44100, zqtest::Tones(3000));
        zqtest::WriteWav(dir.path() / "48k.wav", 1, 48000, zqtest::Tones(3200));
        // 44096 silent frames, one below the 44097-frame minimum the message names, so the message
        // reports 0.999 seconds.
        zqtest::WriteWav(dir.path() / "short.wav", 1, 44100, std::vector<int16_t>(44096));
        // Samples are interleaved: 2 * 44100 + 64 samples make 44132 frames, past the minimum, so
        // the refusal can only be about channels; six.wav likewise holds more than a second.
        zqtest::WriteWav(dir.path() / "stereo.wav", 2, 44100, std::vector<int16_t>(2 * 44100 + 64));
        zqtest::WriteWav(dir.path() / "six.wav", 6, 44100, std::vector<int16_t>(6 * 44100 + 64));
        std::vector<uint8_t> wide = zqtest::ReadBytes(dir.path() / "ok.wav");
        wide[34] = 24;  // bits per sample
        // The data length is unchanged, so the same bytes read as two thirds as many frames: the
        // 32000 frames in the expected message match 48000 16-bit samples, which is why the
        // converted import is too short.
        zqtest::WriteBytes(dir.path() / "24bit.wav", wide);
        // A folder under the very name that export derives from {dir}/folder.wav for cell 1/1, so
        // that case, run with --force, fails at the write with Is a directory.
        fs::create_directories(dir.path() / "folder_01_01.wav");
        BuildBrokenCards();
    }

    void BuildBrokenCards() {
        CB::Song song;
        song.infoSize = 40;  // ends before the song's name
        Build("shortinfo", song);
        // Each broken card starts from a default Song, so it differs from the others only in the
        // fields set for it.
        song = CB::Song{};
        song.tableVtracks = 200;  // more cells than a song has
        Build("badevents", song);
        song = CB::Song{};
        song.events = {CB::Event{}};
        song.events[0].length = 10;
        // The event names take data, but no TAKE_DAT.ZQ0 is written, which gives the nodata case.
        song.writeTakeData = false;
        Build("nodata", song);
        // Reused for noslots: the same event, now with take data written.
        song.writeTakeData = true;
        song.takeData.assign(16384, 0);  // the one cluster the event names
        song.slotCount = 2;              // the event and its history copy: nothing free
        Build("noslots", song);
        // Files there, but folders in the place of the card's files.
        Build("diskfolder", CB::Song{});
        const fs::path disk = dir.path() / "diskfolder" / "Kyntel" / "Zq0" / "DISKINF2.ZQ0";
        fs::remove(disk);
        // A directory where the disk information file belongs, so reading it fails with Is a
        // directory and status 2.
        fs::create_directory(disk);
        Build("infofolder", CB::Song{});
        const fs::path info = dir.path() / "infofolder" / "Kyntel" / "Zq0" / "SONG0001.ZQ0" / "SONGINF2.ZQ0";
        fs::remove(info);
        // The same for the song information file, which yields status 6 instead.
        fs::create_directory(info);
        song = CB::Song{};
        // 0xFFFFFF00 and 0x200 add up to 0x100000100, 256 beyond 2^32; both farevent cases expect
        // this reported as ending past block 2^32.
        song.events = {CB::MakeEvent(0, 0, 0xFFFFFF00u, 0x200)};
        song.takeData.assign(16384, 0);
        Build("farevent", song);
        song = CB::Song{};
        song.events = {CB::MakeEvent(0, 0, 0, 2000)};  // two clusters of 8-bit blocks
        song.takeData.assign(16384, 0);                // the file holds one
        Build("shortdata", song);
    }

    void Build(const std::string& name, const CB::Song& song) {
        CB::Card card;
        card.songs = {song};
        // ASSERT in a void helper returns only from Build, so SetUp goes on to build the remaining
        // cards while the test is still marked failed.
        ASSERT_TRUE(CB::Build((dir.path() / name).string(), card));
    }

    // Replaces every {card} and then every {dir} in the text. Example: "{dir}/t.wav" becomes the
    // temporary folder's path followed by /t.wav.
    std::string Expand(std::string text) const {
        for (const auto& [token, value] :
             {std::pair<std::string, std::string>{"{card}", (dir.path() / "card").string()},
              {"{dir}", dir.path().string()}}) {
            // Each search resumes after the inserted value, so text inside a replacement is never
            // searched again.
            for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size())) {
                text.replace(at, token.size(), value);
            }
        }
        return text;
    }
    // Expands each argument on its own and keeps empty arguments as empty strings, so the
    // empty-path cases reach zqcard unchanged.
    std::vector<std::string> Expand(const std::vector<std::string>& arguments) const {
        std::vector<std::string> expanded;
        for (const std::string& argument : arguments) {
            expanded.push_back(Expand(argument));
        }
        return expanded;
    }

    // Owned by the fixture, so each test gets its own folder and its own set of cards.
    zqtest::TempDir dir;
};

TEST_F(ExitStatusTest, EveryRefusalHasItsStatusAndMessageAndWritesNothing) {
    for (const RefusalCase& c : kRefusals) {
        SCOPED_TRACE(c.what);
        // The snapshot covers the whole temporary folder, test card and broken cards included, so
        // a write anywhere in it, even a partial one, fails the case.
        const zqtest::TreeSnapshot before = zqtest::SnapshotTree(dir.path());
        const clitest::CRunResult result = clitest::RunZqcard(Expand(c.arguments));
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_THAT(result.err, StartsWith("zqcard: "));
        // The message is expanded too, so the paths in it match this run's folder.
        EXPECT_THAT(result.err, HasSubstr(Expand(c.message)));
        // Refusals print nothing on stdout, only on stderr.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(zqtest::SnapshotTree(dir.path()), before);
        if (c.status == 64) {
            EXPECT_THAT(result.err, HasSubstr("--help' for more information."));
        }
    }
}

TEST_F(ExitStatusTest, HelpForTheToolAndEveryCommand) {
    // Both spellings of help for the tool, and help for each command.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{{"--help"},
                                                                                           {"-h"},
                                                                                           {"songs", "--help"},
                                                                                           {"show", "--help"},
                                                                                           {"export", "--help"},
                                                                                           {"import", "--help"},
                                                                                           {"demo", "-h"}}) {
        // For the one-argument forms front and back are the same, e.g. "--help --help".
        SCOPED_TRACE(arguments.front() + " " + arguments.back());
        const clitest::CRunResult result = clitest::RunZqcard(arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_THAT(result.out, HasSubstr("Usage: zqcard"));
        // Command help names the command right after the tool, as in "Usage: zqcard songs".
        if (arguments.size() == 2) {
            EXPECT_THAT(result.out, HasSubstr("Usage: zqcard " + arguments.front()));
        }
    }
    const clitest::CRunResult version = clitest::RunZqcard({"--version"});
    EXPECT_EQ(version.status, 0);
    // MatchesRegex must match the whole output, so the version line is exactly three dot-separated
    // numbers after the name and one newline.
    EXPECT_THAT(version.out, MatchesRegex("zqcard [0-9]+\\.[0-9]+\\.[0-9]+\n"));
}

}  // namespace
