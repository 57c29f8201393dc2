// The manifest's text and its reading back, the names of the song folders.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "backup/BackupPlan.h"
#include "backup/Manifest.h"
#include "support/Files.h"
#include "support/TempDir.h"

namespace {

using namespace ZQBackup;

// Builds a manifest with each shape the writer must handle: one song with a passing and a failing
// cell, and one song that failed as a whole and has no cells. The first song's name holds a byte
// that is not valid UTF-8, so writing it as JSON has to replace it.
CManifest Sample() {
    CManifest manifest;
    manifest.card = "/media/card";
    manifest.created = "2026-01-02T03:04:05Z";
    manifest.updated = "2026-01-02T03:05:00Z";
    CManifestSong song;
    song.number = 7;
    song.name = "Caf\xE9";  // as the recorder stored it: not UTF-8
    song.product = "ZQ-A10";
    song.rate = 44100;
    song.dataType = "MT1";
    song.folder = "0007 Caf_";
    CManifestCell ok;
    ok.track = 5;
    ok.vtrack = 2;
    ok.pair = true;
    ok.file = "0007 Caf_/0007_0506_02.wav";
    ok.frames = 51200;
    // The digest pairs a byte count with a 64-character string, and the failing cell below has no
    // digest at all.
    ok.digest = {204846, std::string(64, 'a')};
    ok.source = "0123456789abcdef";
    CManifestCell failed;
    failed.track = 1;
    failed.vtrack = 1;
    failed.file = "0007 Caf_/0007_01_01.wav";
    failed.ok = false;
    // A failing cell keeps its error as a message plus a detail; the text test reads the message
    // back under error.message.
    failed.error = {"Failed to read track.", "cell 1/1: TAKE_DAT.ZQ0 ends before the cell's take data"};
    song.cells = {ok, failed};
    CManifestSong broken;
    broken.number = 8;
    broken.folder = "0008";
    broken.ok = false;
    broken.error = {"Failed to read song.", "SONG0008.ZQ0: truncated"};
    manifest.songs = {song, broken};
    return manifest;
}

// Checks the JSON keys directly first, then parses the same text back and compares the whole
// structure.
TEST(Manifest, ItsTextHasTheKeysAndReadsBackAsWritten) {
    const CManifest manifest = Sample();
    const std::string text = ManifestText(manifest);
    const nlohmann::json document = nlohmann::json::parse(text);
    EXPECT_EQ(document["card"], "/media/card");
    EXPECT_EQ(document["songs"][0]["name"], "Caf\xEF\xBF\xBD") << "a stray byte becomes U+FFFD";
    const nlohmann::json& cell = document["songs"][0]["cells"][0];
    EXPECT_EQ(cell["track"], 5);
    EXPECT_EQ(cell["vtrack"], 2);
    EXPECT_EQ(cell["pair"], true);
    EXPECT_EQ(cell["frames"], 51200);
    EXPECT_EQ(cell["status"], "ok");
    // A cell whose status is ok gets no error key at all.
    EXPECT_FALSE(cell.contains("error"));
    EXPECT_EQ(document["songs"][0]["cells"][1]["status"], "failed");
    EXPECT_EQ(document["songs"][0]["cells"][1]["error"]["message"], "Failed to read track.");
    EXPECT_EQ(document["songs"][1]["status"], "failed");

    CManifest read;
    std::string problem;
    ASSERT_TRUE(ParseManifest(text, read, problem)) << problem;
    // The expected value differs from the sample only in the song name, because the parser reads
    // back the replaced text and not the original byte.
    CManifest expected = manifest;
    expected.songs[0].name = "Caf\xEF\xBF\xBD";
    EXPECT_EQ(read, expected);
}

// Empty text, a songs value that is no array, a top-level array and cut-off JSON are each refused
// with a non-empty problem. In the last case the song is accepted but only one of its three cells
// is kept, and the kept cell's digest size stays zero rather than taking the negative number.
TEST(Manifest, ATextThatIsNoManifestIsRefusedAndStrayEntriesAreLeftOut) {
    struct Case {
        const char* text;
        bool parses;
        size_t cells;
    };
    const std::vector<Case> cases = {
        {"", false, 0},
        {"{\"songs\": 3}", false, 0},
        {"[1, 2]", false, 0},
        {"{\"songs\": [{\"number\": 1, \"folder\": \"0001\", \"cells\": [", false, 0},
        {"{\"songs\": [{\"number\": 1, \"folder\": \"0001\", \"cells\": [{\"track\": 9, \"vtrack\": 1, \"file\": "
         "\"x\", \"status\": \"ok\"}, {\"track\": 1, \"vtrack\": 1, \"file\": \"y\", \"status\": \"ok\", \"size\": "
         "-4, \"sha256\": 5}, {\"track\": \"1\"}]}]}",
         true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CManifest manifest;
        std::string problem;
        EXPECT_EQ(ParseManifest(c.text, manifest, problem), c.parses);
        if (c.parses) {
            ASSERT_EQ(manifest.songs.size(), 1u);
            EXPECT_EQ(manifest.songs[0].cells.size(), c.cells);
            EXPECT_EQ(manifest.songs[0].cells[0].digest.size, 0u) << "a size of another type is not taken";
        } else {
            EXPECT_FALSE(problem.empty());
        }
    }
}

// A manifest file that does not exist reads as success with no songs, so a first backup can start
// from nothing.
TEST(Manifest, WrittenAsAWholeAndAMissingOneIsEmpty) {
    zqtest::TempDir dir;
    const std::string path = (dir.path() / "manifest.json").string();
    CManifest read;
    ZQLib::CResultDetail problem;
    EXPECT_TRUE(ReadManifest(path, read, problem));
    EXPECT_TRUE(read.songs.empty());

    ZQLib::CResultDetail failure;
    ASSERT_TRUE(WriteManifest(path, Sample(), failure)) << failure.Text();
    ASSERT_TRUE(ReadManifest(path, read, problem)) << problem.Text();
    EXPECT_EQ(read.songs.size(), 2u);
    // After the write the folder holds only the manifest, so any temporary file used while writing
    // must be gone.
    EXPECT_EQ(zqtest::ListFolder(dir.path()), std::vector<std::string>{"manifest.json"}) << "nothing beside it";

    // Bytes that open a JSON object and never finish it; the failure names the file's path as its
    // subject.
    zqtest::WriteBytes(path, {'{', 'x'});
    EXPECT_FALSE(ReadManifest(path, read, problem));
    EXPECT_EQ(problem.subject, path);
}

TEST(SongBackupFolder, TheNumberAndTheNameMadeSafe) {
    struct Case {
        uint16_t number;
        const char* name;
        const char* folder;
    };
    const std::vector<Case> cases = {
        {1, "Night Drive", "0001 Night Drive"},
        {12, "a/b\\c:d*e?f\"g<h>i|j", "0012 a_b_c_d_e_f_g_h_i_j"},
        {3, "  ..Take. ", "0003 Take"},
        {4, "", "0004"},
        {5, "...", "0005"},
        {6, "Caf\xE9\x01", "0006 Caf__"},
        {9999, "..", "9999"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SongBackupFolder(c.number, c.name), c.folder) << c.name;
    }
}

}  // namespace
