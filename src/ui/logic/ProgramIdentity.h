#pragma once

#include <functional>
#include <string>

namespace ZQWC {

// The program's name: the program file's base name, without folder and extension. It
// names the settings file, the single-instance lock and the message boxes, so a copy
// of the program under another name runs on its own.
std::string ProgramNameFromPath(const std::string& programFile);

// The name of the lock and of the channel of one user's running copy.
std::string InstanceKey(const std::string& programName, const std::string& userName);

// The user running the program: the login name, else the numeric user id.
std::string CurrentUserName();

// Questions about the file system, asked by SettingsFilePath.
struct CFileSystemProbe {
    // Whether the current user may create files in a folder.
    std::function<bool(const std::string&)> isWritableFolder;
    // Whether a path names a regular file (or a link to one).
    std::function<bool(const std::string&)> isFile;
};

// Where the settings file is: "<program folder>/<program name>.ini" when that file
// exists and the folder can be written (a portable copy that keeps its settings beside
// itself), else "<config folder>/<program name>/<program name>.ini", where
// `configFolder` is the user's configuration folder ($XDG_CONFIG_HOME).
std::string SettingsFilePath(const std::string& programFolder, const std::string& programName,
                             const std::string& configFolder, const CFileSystemProbe& probe);

// The real file system's answers.
CFileSystemProbe RealFileSystem();

// Whether the current user may create files in `folder`.
bool IsWritableFolder(const std::string& folder);

}  // namespace ZQWC
