/*
 * Reads and writes the program's preferences through one QSettings object in INI format, naming
 * each key as a section and a name joined by a slash. Plain values fall back to an empty string or
 * a default, so a missing file or key reads as defaults. Folder lists are QSettings arrays inside
 * the preference section: reading drops empty and repeated entries, and writing first removes the
 * whole old array. The recent-card list is kept by reading that array, reordering it in memory and
 * writing it back.
 */
#include "ui/ProgramSettings.h"

#include "ui/logic/SettingsKeys.h"

namespace ZQWC {

namespace {

// QSettings reads a slash as a group path, so section "S" and name "N" give "S/N", which is key N
// under [S] in the file.
QString Key(const char* section, const char* name) {
    return QString::fromLatin1(section) + QLatin1Char('/') + QLatin1String(name);
}

QString Key(const char* name) { return Key(kPreferenceSection, name); }

QString FileDialogKey(const char* name) { return Key(kFileDialogSection, name); }

}  // namespace

CProgramSettings::CProgramSettings(const QString& filePath) : settings_(filePath, QSettings::IniFormat) {}

QString CProgramSettings::LastDrive() const { return settings_.value(Key(kLastDriveKey), QString()).toString(); }

void CProgramSettings::SetLastDrive(const QString& root) { settings_.setValue(Key(kLastDriveKey), root); }

CFileDialogPreferences CProgramSettings::FileDialogPreferences() const {
    CFileDialogPreferences preferences;
    preferences.directory = settings_.value(FileDialogKey(kFileDialogDirectoryKey), QString()).toString();
    preferences.file = settings_.value(FileDialogKey(kFileDialogFileKey), QString()).toString();
    bool number = false;
    // The flag catches a stored value that is not a number, say "abc": toInt would give 0 there,
    // so the default is used instead.
    const int filter = settings_.value(FileDialogKey(kFileDialogFilterKey), kFileDialogFilterDefault).toInt(&number);
    preferences.filter = number ? filter : kFileDialogFilterDefault;
    return preferences;
}

void CProgramSettings::SetFileDialogPreferences(const CFileDialogPreferences& preferences) {
    settings_.setValue(FileDialogKey(kFileDialogDirectoryKey), preferences.directory);
    settings_.setValue(FileDialogKey(kFileDialogFileKey), preferences.file);
    settings_.setValue(FileDialogKey(kFileDialogFilterKey), preferences.filter);
}

QStringList CProgramSettings::ReadFolderArray(const char* arrayKey) const {
    QStringList folders;
    // The array sits inside the preference group, so the group is entered first and left last,
    // after endArray.
    settings_.beginGroup(QString::fromLatin1(kPreferenceSection));
    const int count = settings_.beginReadArray(QString::fromLatin1(arrayKey));
    for (int i = 0; i < count; ++i) {
        settings_.setArrayIndex(i);
        const QString folder = settings_.value(QString::fromLatin1(kCardFolderPathKey)).toString();
        // Drops blanks and repeats, so a hand-edited list of "A", "", "A" reads back as just "A".
        if (!folder.isEmpty() && !folders.contains(folder)) {
            folders.append(folder);
        }
    }
    settings_.endArray();
    settings_.endGroup();
    return folders;
}

void CProgramSettings::WriteFolderArray(const char* arrayKey, const QStringList& folders) {
    settings_.beginGroup(QString::fromLatin1(kPreferenceSection));
    // beginWriteArray alone would leave stale entries: writing 2 folders over 5 would keep entries
    // 3 to 5 in the file.
    settings_.remove(QString::fromLatin1(arrayKey));
    settings_.beginWriteArray(QString::fromLatin1(arrayKey), static_cast<int>(folders.size()));
    for (int i = 0; i < folders.size(); ++i) {
        settings_.setArrayIndex(i);
        settings_.setValue(QString::fromLatin1(kCardFolderPathKey), folders[i]);
    }
    settings_.endArray();
    settings_.endGroup();
}

QStringList CProgramSettings::CardFolders() const { return ReadFolderArray(kCardFoldersKey); }

void CProgramSettings::SetCardFolders(const QStringList& folders) { WriteFolderArray(kCardFoldersKey, folders); }

QStringList CProgramSettings::RecentCards() const { return ReadFolderArray(kRecentCardsKey); }

void CProgramSettings::NoteRecentCard(const QString& root) {
    if (root.isEmpty()) {
        return;
    }
    // Removes every copy of root before putting it first; with a limit of 3, noting A in [B, A, C]
    // gives [A, B, C], and noting D gives [D, B, A].
    QStringList recent = RecentCards();
    recent.removeAll(root);
    recent.prepend(root);
    // mid returns the whole list when it is shorter than the limit.
    WriteFolderArray(kRecentCardsKey, recent.mid(0, kRecentCardLimit));
}

void CProgramSettings::ClearRecentCards() { WriteFolderArray(kRecentCardsKey, {}); }

ZQLib::ZQ::EEncoderQuality CProgramSettings::ImportQuality() const {
    // Any stored text other than the "best" value, a missing key included, gives Standard.
    const QString stored = settings_.value(Key(kImportQualityKey), QString()).toString();
    return stored == QLatin1String(kImportQualityBest) ? ZQLib::ZQ::EEncoderQuality::Best
                                                       : ZQLib::ZQ::EEncoderQuality::Standard;
}

void CProgramSettings::SetImportQuality(ZQLib::ZQ::EEncoderQuality quality) {
    settings_.setValue(
        Key(kImportQualityKey),
        QString::fromLatin1(quality == ZQLib::ZQ::EEncoderQuality::Best ? kImportQualityBest : kImportQualityStandard));
}

QString CProgramSettings::BackupFolder() const { return settings_.value(Key(kBackupFolderKey), QString()).toString(); }

void CProgramSettings::SetBackupFolder(const QString& folder) { settings_.setValue(Key(kBackupFolderKey), folder); }

}  // namespace ZQWC
