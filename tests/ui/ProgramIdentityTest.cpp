#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempDir.h"
#include "ui/logic/ProgramIdentity.h"

using namespace ZQWC;

namespace {

TEST(ProgramIdentity, TheProgramNameIsTheFilesBaseName) {
    EXPECT_EQ(ProgramNameFromPath("/usr/bin/zqwc"), "zqwc");
    EXPECT_EQ(ProgramNameFromPath("/opt/zq/zqwc.bin"), "zqwc");
    EXPECT_EQ(ProgramNameFromPath("/home/me/my copy of zqwc"), "my copy of zqwc");
    EXPECT_EQ(ProgramNameFromPath("zqwc2"), "zqwc2");
}

TEST(ProgramIdentity, TheInstanceKeyNamesProgramAndUserAsOnePathComponent) {
    EXPECT_EQ(InstanceKey("zqwc", "alice"), "zqwc-alice");
    EXPECT_EQ(InstanceKey("my copy", "bob"), "my_copy-bob");
    EXPECT_NE(InstanceKey("zqwc", "alice"), InstanceKey("zqwc2", "alice"));
    EXPECT_NE(InstanceKey("zqwc", "alice"), InstanceKey("zqwc", "bob"));
    EXPECT_FALSE(CurrentUserName().empty());
}

TEST(ProgramIdentity, SettingsBesideTheProgramUnlessItsFolderIsReadOnly) {
    auto writable = [](const std::string&) { return true; };
    auto readOnly = [](const std::string&) { return false; };
    EXPECT_EQ(SettingsFilePath("/home/me/bin", "zqwc", "/home/me/.config", writable), "/home/me/bin/zqwc.ini");
    EXPECT_EQ(SettingsFilePath("/usr/bin", "zqwc", "/home/me/.config", readOnly), "/home/me/.config/zqwc.ini");
    EXPECT_EQ(SettingsFilePath("/usr/bin", "other", "/home/me/.config", readOnly), "/home/me/.config/other.ini");
}

TEST(ProgramIdentity, WritableFolderIsAnExistingFolder) {
    zqtest::TempDir dir;
    EXPECT_TRUE(IsWritableFolder(dir.path().string()));
    EXPECT_FALSE(IsWritableFolder((dir.path() / "missing").string()));
    std::ofstream((dir.path() / "file").string()) << "x";
    EXPECT_FALSE(IsWritableFolder((dir.path() / "file").string()));
    EXPECT_FALSE(IsWritableFolder(""));
}

}  // namespace
