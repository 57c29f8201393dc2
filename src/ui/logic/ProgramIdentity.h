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

// "<program folder>/<program name>.ini" when that folder can be written, else the
// same file name in `configFolder` (the user's configuration folder).
std::string SettingsFilePath(const std::string& programFolder, const std::string& programName,
                             const std::string& configFolder,
                             const std::function<bool(const std::string&)>& isWritableFolder);

// Whether the current user may create files in `folder`.
bool IsWritableFolder(const std::string& folder);

}  // namespace ZQWC
