/*
 * Derives the names and paths that identify the running program: its name from the program file, a
 * per-user instance key, the login name, and the settings file's place. SettingsFilePath asks the
 * file system only through a CFileSystemProbe, so its choice depends solely on the probe's
 * answers. RealFileSystem supplies answers taken from the actual disk.
 */
#include "ui/logic/ProgramIdentity.h"

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "ui/logic/FileKinds.h"

namespace ZQWC {

namespace {

constexpr const char* kSettingsExtension = ".ini";

}  // namespace

std::string ProgramNameFromPath(const std::string& programFile) {
    const std::filesystem::path path(programFile);
    // stem drops the folder and only the last extension: "/opt/zq/tool.bin" gives "tool", and
    // "a.b.c" gives "a.b".
    return path.stem().string();
}

std::string InstanceKey(const std::string& programName, const std::string& userName) {
    std::string key = programName + "-" + userName;
    // The key names files and sockets: keep it to one plain path component.
    for (char& c : key) {
        // Each separator and space becomes '_': program "zq" and user "a b" give "zq-a_b".
        if (c == '/' || c == '\\' || c == ' ' || c == ':') {
            c = '_';
        }
    }
    return key;
}

std::string CurrentUserName() {
    const uid_t uid = ::getuid();
    struct passwd entry {};
    struct passwd* found = nullptr;
    // If the buffer is too small or there is no entry, getpwuid_r fails or leaves found null;
    // then, as with an empty name, the numeric uid is used.
    char buffer[1024];
    if (::getpwuid_r(uid, &entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && found->pw_name[0] != '\0') {
        return found->pw_name;
    }
    return std::to_string(uid);
}

std::string SettingsFilePath(const std::string& programFolder, const std::string& programName,
                             const std::string& configFolder, const CFileSystemProbe& probe) {
    const std::string fileName = programName + kSettingsExtension;
    const std::string beside = (std::filesystem::path(programFolder) / fileName).string();
    // All three tests must pass: an existing file in a read-only folder falls back to the config
    // folder, and an empty folder would otherwise give a relative path.
    if (!programFolder.empty() && probe.isFile(beside) && probe.isWritableFolder(programFolder)) {
        return beside;
    }
    // For example, "/home/u/.config" and "zq" give "/home/u/.config/zq/zq.ini".
    return (std::filesystem::path(configFolder) / programName / fileName).string();
}

// The braces fill the fields in declaration order: isWritableFolder first, then isFile.
CFileSystemProbe RealFileSystem() { return {IsWritableFolder, IsRegularFile}; }

bool IsWritableFolder(const std::string& folder) {
    std::error_code error;
    // Creating files needs both write and search permission on the folder; a failed is_directory
    // counts as false and does not throw.
    return !folder.empty() && std::filesystem::is_directory(folder, error) &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace ZQWC
