// The names of the conversions' files: export outputs named after the one chosen, the
// extension that picks the format, and what a path names.
#include "app/OutputNames.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/TempDir.h"

namespace {

// The expected name inserts "_TT_VV", 1-based and two digits: the track first, then the V-track. A
// pair writes both of its tracks as "TTUU", so track 2 paired gives "0304".
struct NameCase {
    const char* path;
    int vtrack;  // indexes from 0
    int track;
    bool paired;
    const char* expected;
};

// Cases cover every track position, pairs at both ends, both wave extensions, several dots, and a
// name with no extension.
const NameCase kNameCases[] = {
    {"take.wav", 1, 2, false, "take_03_02.wav"},
    {"take.wav", 1, 2, true, "take_0304_02.wav"},
    {"/mix/song.wav", 1, 2, false, "/mix/song_03_02.wav"},
    {"take.wav", 0, 0, false, "take_01_01.wav"},
    {"take.wav", 1, 0, false, "take_01_02.wav"},
    {"take.wav", 0, 4, false, "take_05_01.wav"},
    {"take.wav", 3, 6, true, "take_0708_04.wav"},
    {"take.wav", 7, 7, false, "take_08_08.wav"},
    {"take.aif", 0, 0, false, "take_01_01.aif"},
    {"take.aiff", 7, 6, true, "take_0708_08.aiff"},
    {"a.b.wav", 0, 0, false, "a.b_01_01.wav"},          // the last "." of the name
    {"take", 0, 0, false, "take_01_01"},                // no extension: the suffix goes at the end
    {"my.mix/take", 0, 0, false, "my.mix/take_01_01"},  // a folder's "." is no extension
    {"my.mix/take.wav", 0, 1, false, "my.mix/take_02_01.wav"},
};

TEST(ExportFileNameTest, InsertsTheCellOrPairBeforeTheExtension) {
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ZQApp::BuildExportFileName(c.path, c.vtrack, c.track, c.paired), c.expected);
    }
}

// Only the final path component's extension is replaced. A name without one gets the new extension
// appended, and an empty name becomes the extension alone.
TEST(ReplaceExtension, ReplacesTheExtensionOfTheFileName) {
    struct Case {
        const char* name;
        const char* extension;
        const char* result;
    };
    const Case cases[] = {
        {"take.aif", ".wav", "take.wav"},
        {"take.wav", ".aif", "take.aif"},
        {"", ".wav", ".wav"},
        {"take", ".aif", "take.aif"},
        {"my.take.wav", ".aif", "my.take.aif"},
        {"/home/me/mix.d/take", ".wav", "/home/me/mix.d/take.wav"},
        {"/home/me/mix.d/take.aif", ".wav", "/home/me/mix.d/take.wav"},
        {"take.", ".wav", "take.wav"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZQApp::ReplaceExtension(c.name, c.extension), c.result) << c.name;
    }
}

// The match ignores case and looks only at the last extension of the file's own name. So
// "take.wav.txt" and a folder named "my.wav" give no format.
TEST(WaveTypeOfName, TheExtensionChoosesTheFormat) {
    using ZQLib::ZQ::EWaveFileType;
    EXPECT_EQ(ZQApp::WaveTypeOfName("take.wav"), EWaveFileType::Riff);
    EXPECT_EQ(ZQApp::WaveTypeOfName("/x/take.WAV"), EWaveFileType::Riff);
    EXPECT_EQ(ZQApp::WaveTypeOfName("take.aif"), EWaveFileType::Aiff);
    EXPECT_EQ(ZQApp::WaveTypeOfName("take.AIFF"), EWaveFileType::Aiff);
    EXPECT_EQ(ZQApp::WaveTypeOfName("a.b/take.aiff"), EWaveFileType::Aiff);
    EXPECT_FALSE(ZQApp::WaveTypeOfName("take.mp3"));
    EXPECT_FALSE(ZQApp::WaveTypeOfName("take"));
    EXPECT_FALSE(ZQApp::WaveTypeOfName("my.wav/take"));
    EXPECT_FALSE(ZQApp::WaveTypeOfName("take.wav.txt"));
}

TEST(ConversionTitles, TheOutputsFileNameOrImporting) {
    // Only the file's own name goes into the title; its folders are dropped.
    EXPECT_EQ(ZQApp::ExportTitle("/home/me/mix/song_01_02.wav"), "song_01_02.wav exporting...");
    EXPECT_EQ(ZQApp::ExportTitle("take.aif"), "take.aif exporting...");
    EXPECT_STREQ(ZQApp::kImportTitle, "Importing...");
}

// What a path names, on a real file system: anything at all is replaced by an output.
TEST(PathExists, FilesFoldersLinksAndPipes) {
    const zqtest::TempDir dir;
    const std::filesystem::path folder = dir.path() / "folder";
    const std::filesystem::path file = dir.path() / "take.wav";
    const std::filesystem::path dangling = dir.path() / "dangling";
    const std::filesystem::path pipe = dir.path() / "pipe.wav";
    std::filesystem::create_directory(folder);
    std::ofstream(file) << "RIFF";
    // The link points at a name that is never created, so only the link itself exists.
    std::filesystem::create_symlink(dir.path() / "gone", dangling);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A dangling link counts as existing, so the check looks at the link itself, not its target.
    // Folders and pipes count too.
    for (const std::filesystem::path& path : {file, folder, dangling, pipe}) {
        EXPECT_TRUE(ZQApp::PathExists(path.string())) << path;
    }
    EXPECT_FALSE(ZQApp::PathExists((dir.path() / "none").string()));
    // An empty path names nothing.
    EXPECT_FALSE(ZQApp::PathExists(""));
}

}  // namespace
