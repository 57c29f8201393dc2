#include "ui/FolderChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace ZQWC {

namespace {

// A folder dialog that also accepts a folder still to be made: a new name typed in the
// folder shown (the backup makes it). Anything else goes through the usual checks.
class CNewFolderDialog : public QFileDialog {
public:
    CNewFolderDialog(QWidget* parent, const QString& title, const QString& startFolder)
        : QFileDialog(parent, title, startFolder) {
        setFileMode(QFileDialog::Directory);
        setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        setAcceptMode(QFileDialog::AcceptOpen);
    }

    QString Chosen() const {
        if (!newFolder_.isEmpty()) {
            return newFolder_;
        }
        const QStringList files = selectedFiles();
        return files.isEmpty() ? QString() : files.first();
    }

    void accept() override {
        const QStringList files = selectedFiles();
        if (files.size() == 1) {
            const QFileInfo typed(files.first());
            if (!typed.exists() && !typed.fileName().isEmpty() && typed.dir().exists()) {
                newFolder_ = QDir::cleanPath(typed.absoluteFilePath());
                done(QDialog::Accepted);
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    QString newFolder_;
};

}  // namespace

QString CFolderDialogChooser::ChooseFolder(QWidget* parent, const QString& startFolder, EFolderUse use) {
    if (use == EFolderUse::Card) {
        return QFileDialog::getExistingDirectory(parent, QString::fromLatin1(kCardTitle), startFolder,
                                                 QFileDialog::ShowDirsOnly);
    }
    CNewFolderDialog dialog(parent, QString::fromLatin1(kBackupTitle), startFolder);
    return dialog.exec() == QDialog::Accepted ? dialog.Chosen() : QString();
}

}  // namespace ZQWC
