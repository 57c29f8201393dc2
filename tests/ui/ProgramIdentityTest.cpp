/*
 * Checks how the program names itself and where it keeps its settings. The name is the
 * executable's base name without its extension, and the instance key joins name and user with
 * spaces turned into underscores. The settings file sits beside the program only when that folder
 * is writable and already holds NAME.ini. Otherwise it goes under the config folder, in a
 * subfolder named after the program. The parameterized cases drive SettingsFilePath through a fake
 * CFileSystemProbe, while the other tests use real folders, one of them bound read-only inside a
 * private mount namespace.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/MountNamespace.h"
#include "support/TempDir.h"
#include "ui/logic/ProgramIdentity.h"

using namespace ZQWC;

namespace {

TEST(ProgramIdentity, TheProgramNameIsTheFilesBaseName) {
    EXPECT_EQ(ProgramNameFromPath("/usr/bin/zqwc"), "zqwc");
    // The extension is dropped: "zqwc.bin" gives "zqwc".
    EXPECT_EQ(ProgramNameFromPath("/opt/zq/zqwc.bin"), "zqwc");
    // Spaces stay in the name; only the instance key replaces them.
    EXPECT_EQ(ProgramNameFromPath("/home/me/my copy of zqwc"), "my copy of zqwc");
    EXPECT_EQ(ProgramNameFromPath("zqwc2"), "zqwc2");
}

TEST(ProgramIdentity, TheInstanceKeyNamesProgramAndUserAsOnePathComponent) {
    EXPECT_EQ(InstanceKey("zqwc", "alice"), "zqwc-alice");
    // The space in the name becomes an underscore, so the key stays one path component.
    EXPECT_EQ(InstanceKey("my copy", "bob"), "my_copy-bob");
    EXPECT_NE(InstanceKey("zqwc", "alice"), InstanceKey("zqwc2", "alice"));
    EXPECT_NE(InstanceKey("zqwc", "alice"), InstanceKey("zqwc", "bob"));
    EXPECT_FALSE(CurrentUserName().empty());
}

// One scenario: what the probe answers for the folder and the file, the program name, and the path
// expected; what names the case.
struct SettingsPlace {
    const char* what;
    bool folderWritable;
    bool fileThere;
    const char* programName;
    const char* expected;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const SettingsPlace& place, std::ostream* os) { *os << place.what; }

class SettingsLocation : public testing::TestWithParam<SettingsPlace> {};

TEST_P(SettingsLocation, BesideTheProgramOnlyForAPortableCopy) {
    const SettingsPlace& place = GetParam();
    std::vector<std::string> filesAsked;
    CFileSystemProbe probe;
    // Fails if SettingsFilePath asks about any folder other than the program's.
    probe.isWritableFolder = [&](const std::string& folder) {
        EXPECT_EQ(folder, "/opt/zq");
        return place.folderWritable;
    };
    probe.isFile = [&](const std::string& path) {
        filesAsked.push_back(path);
        return place.fileThere;
    };
    EXPECT_EQ(SettingsFilePath("/opt/zq", place.programName, "/home/me/.config", probe), place.expected);
    // The file beside the program is asked for exactly once in every case, even when the folder is
    // not writable.
    EXPECT_EQ(filesAsked, std::vector<std::string>{std::string("/opt/zq/") + place.programName + ".ini"});
}

INSTANTIATE_TEST_SUITE_P(
    ProgramIdentity, SettingsLocation,
    testing::Values(SettingsPlace{"portable", true, true, "zqwc", "/opt/zq/zqwc.ini"},
                    SettingsPlace{"installed", false, false, "zqwc", "/home/me/.config/zqwc/zqwc.ini"},
                    SettingsPlace{"writableWithoutFile", true, false, "zqwc", "/home/me/.config/zqwc/zqwc.ini"},
                    SettingsPlace{"fileInReadOnlyFolder", false, true, "zqwc", "/home/me/.config/zqwc/zqwc.ini"},
                    SettingsPlace{"renamedCopy", false, false, "zqwc-test",
                                  "/home/me/.config/zqwc-test/zqwc-test.ini"}),
    [](const testing::TestParamInfo<SettingsPlace>& info) { return std::string(info.param.what); });

TEST(ProgramIdentity, SettingsOnTheRealFileSystem) {
    zqtest::TempDir dir;
    const std::string program = (dir.path() / "bin").string();
    const std::string config = (dir.path() / "config").string();
    std::filesystem::create_directory(program);
    const std::string inConfig = config + "/zqwc/zqwc.ini";
    // Real file system: a folder with no zqwc.ini leaves the settings in the config folder.
    EXPECT_EQ(SettingsFilePath(program, "zqwc", config, RealFileSystem()), inConfig) << "no settings file yet";
    // A folder named zqwc.ini is not taken for the settings file.
    std::filesystem::create_directory(program + "/zqwc.ini");
    EXPECT_EQ(SettingsFilePath(program, "zqwc", config, RealFileSystem()), inConfig) << "a folder is no settings file";
    std::filesystem::remove(program + "/zqwc.ini");
    // The temporary stream writes and closes at the end of the statement, before the next check.
    std::ofstream(program + "/zqwc.ini") << "[Preference]\n";
    EXPECT_EQ(SettingsFilePath(program, "zqwc", config, RealFileSystem()), program + "/zqwc.ini");
}

TEST(ProgramIdentity, APortableCopyOnAReadOnlyVolumeKeepsItsSettingsInTheUsersFolder) {
    ZQ_REQUIRE_PRIVATE_MOUNTS();
    zqtest::TempDir dir;
    const std::string program = (dir.path() / "bin").string();
    const std::string config = (dir.path() / "config").string();
    std::filesystem::create_directory(program);
    std::ofstream(program + "/zqwc.ini") << "[Preference]\n";
    // The lambda runs in its own mount namespace and reports by exit value: 2 if the read-only
    // bind failed, 1 for a wrong path, 0 for the config path.
    const int result = zqtest::RunInMountNamespace([&] {
        if (!zqtest::BindReadOnly(program)) {
            return 2;
        }
        return SettingsFilePath(program, "zqwc", config, RealFileSystem()) == config + "/zqwc/zqwc.ini" ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
}

TEST(ProgramIdentity, WritableFolderIsAnExistingFolder) {
    zqtest::TempDir dir;
    EXPECT_TRUE(IsWritableFolder(dir.path().string()));
    EXPECT_FALSE(IsWritableFolder((dir.path() / "missing").string()));
    std::ofstream((dir.path() / "file").string()) << "x";
    EXPECT_FALSE(IsWritableFolder((dir.path() / "file").string()));
    // An empty path is no writable folder.
    EXPECT_FALSE(IsWritableFolder(""));
}

}  // namespace
