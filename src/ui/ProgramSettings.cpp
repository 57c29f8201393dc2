#include "ui/ProgramSettings.h"

#include "ui/logic/SettingsKeys.h"

namespace ZQWC {

namespace {

QString Key(const char* name) { return QString::fromLatin1(kPreferenceSection) + QLatin1Char('/') + QLatin1String(name); }

}  // namespace

CProgramSettings::CProgramSettings(const QString& filePath) : settings_(filePath, QSettings::IniFormat) {}

QString CProgramSettings::LastDrive() const { return settings_.value(Key(kLastDriveKey), QString()).toString(); }

void CProgramSettings::SetLastDrive(const QString& root) { settings_.setValue(Key(kLastDriveKey), root); }

QStringList CProgramSettings::CardFolders() const {
    QStringList folders;
    settings_.beginGroup(QString::fromLatin1(kPreferenceSection));
    const int count = settings_.beginReadArray(QString::fromLatin1(kCardFoldersKey));
    for (int i = 0; i < count; ++i) {
        settings_.setArrayIndex(i);
        const QString folder = settings_.value(QString::fromLatin1(kCardFolderPathKey)).toString();
        if (!folder.isEmpty() && !folders.contains(folder)) {
            folders.append(folder);
        }
    }
    settings_.endArray();
    settings_.endGroup();
    return folders;
}

void CProgramSettings::SetCardFolders(const QStringList& folders) {
    settings_.beginGroup(QString::fromLatin1(kPreferenceSection));
    settings_.remove(QString::fromLatin1(kCardFoldersKey));
    settings_.beginWriteArray(QString::fromLatin1(kCardFoldersKey), static_cast<int>(folders.size()));
    for (int i = 0; i < folders.size(); ++i) {
        settings_.setArrayIndex(i);
        settings_.setValue(QString::fromLatin1(kCardFolderPathKey), folders[i]);
    }
    settings_.endArray();
    settings_.endGroup();
}

}  // namespace ZQWC
