#pragma once

namespace ZQWC {

// Where the main dialog keeps its preferences in the settings file.
inline constexpr const char* kPreferenceSection = "Preference";
// The root folder of the last drive or card folder chosen.
inline constexpr const char* kLastDriveKey = "ZQWCDriveLetter";
// The card folders the user added to the drive selector, as an array of paths.
inline constexpr const char* kCardFoldersKey = "CardFolders";
inline constexpr const char* kCardFolderPathKey = "Path";
// The cards opened last, most recent first, as an array of root folders.
inline constexpr const char* kRecentCardsKey = "RecentCards";
inline constexpr int kRecentCardLimit = 8;
// The encoder an import uses: "standard" or "best".
inline constexpr const char* kImportQualityKey = "ImportQuality";
inline constexpr const char* kBackupFolderKey = "BackupFolder";
inline constexpr const char* kImportQualityStandard = "standard";
inline constexpr const char* kImportQualityBest = "best";

// Where the file dialogs keep theirs; the section's spelling is the file's own. Both
// dialogs share the keys, so folder, name and type carry over between them.
inline constexpr const char* kFileDialogSection = "Preferece";
// The folder last shown.
inline constexpr const char* kFileDialogDirectoryKey = "Directory";
// The chosen file's name with extension, without folder; empty after a cancel.
inline constexpr const char* kFileDialogFileKey = "File";
// The 1-based index of the filter in use.
inline constexpr const char* kFileDialogFilterKey = "Filter";
inline constexpr int kFileDialogFilterDefault = 1;

}  // namespace ZQWC
