#pragma once

namespace ZQWC {

// Where the main dialog keeps its preferences in the settings file.
inline constexpr const char* kPreferenceSection = "Preference";
// The root folder of the last drive or card folder chosen.
inline constexpr const char* kLastDriveKey = "ZQWCDriveLetter";
// The card folders the user added to the drive selector, as an array of paths.
inline constexpr const char* kCardFoldersKey = "CardFolders";
inline constexpr const char* kCardFolderPathKey = "Path";

}  // namespace ZQWC
