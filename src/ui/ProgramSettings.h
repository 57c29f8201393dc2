#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include "codec/BlockEncoder.h"

namespace ZQWC {

// What the file dialogs remember between runs.
struct CFileDialogPreferences {
    QString directory;  // the folder last shown
    QString file;       // the chosen file's name, without folder; empty after a cancel
    int filter = 1;     // 1-based index of the filter in use
};

// The program's settings file: an initialisation file of sections with key = value
// lines. A missing file or key gives the defaults; the file is made on first write.
class CProgramSettings {
public:
    explicit CProgramSettings(const QString& filePath);

    QString FilePath() const { return settings_.fileName(); }

    // The root folder of the drive or card folder chosen last; empty when none.
    QString LastDrive() const;
    void SetLastDrive(const QString& root);

    // The card folders the user added to the drive selector.
    QStringList CardFolders() const;
    void SetCardFolders(const QStringList& folders);

    // The cards opened last, most recent first. Noting one moves it to the front and
    // keeps the list short.
    QStringList RecentCards() const;
    void NoteRecentCard(const QString& root);
    void ClearRecentCards();

    // The encoder imports use; standard unless "best" is stored.
    ZQLib::ZQ::EEncoderQuality ImportQuality() const;
    void SetImportQuality(ZQLib::ZQ::EEncoderQuality quality);

    // The folder the last card backup went into; empty before the first.
    QString BackupFolder() const;
    void SetBackupFolder(const QString& folder);

    // The file dialogs' folder, file name and filter; defaults for missing keys.
    CFileDialogPreferences FileDialogPreferences() const;
    void SetFileDialogPreferences(const CFileDialogPreferences& preferences);

    // Writes pending changes to the file.
    void Sync() { settings_.sync(); }

    QSettings& Settings() { return settings_; }

private:
    QStringList ReadFolderArray(const char* arrayKey) const;
    void WriteFolderArray(const char* arrayKey, const QStringList& folders);

    mutable QSettings settings_;
};

}  // namespace ZQWC
