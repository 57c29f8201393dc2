#include "ui/ZQWCApp.h"

#include <QApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStyleFactory>

#include "ui/FileDialogRunner.h"
#include "ui/FolderChooser.h"
#include "ui/ImageLibrary.h"
#include "ui/MessageBoxSink.h"
#include "ui/ProgramSettings.h"
#include "ui/SingleInstance.h"
#include "ui/ZQWCDlg.h"
#include "ui/logic/ProgramIdentity.h"

namespace ZQWC {

QString CZQWCApp::ProgramName() {
    return QString::fromStdString(ProgramNameFromPath(QCoreApplication::applicationFilePath().toStdString()));
}

QString CZQWCApp::SettingsFilePath() {
    const QString configFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QString::fromStdString(ZQWC::SettingsFilePath(QCoreApplication::applicationDirPath().toStdString(),
                                                         ProgramName().toStdString(), configFolder.toStdString(),
                                                         IsWritableFolder));
}

int CZQWCApp::Run() {
    const QString programName = ProgramName();
    CSingleInstance instance(QString::fromStdString(InstanceKey(programName.toStdString(), CurrentUserName())));
    if (instance.Start() == CSingleInstance::AnotherCopy) {
        instance.AskRunningCopyToRaise();
        return 0;
    }

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(ApplicationIcon());

    CProgramSettings settings(SettingsFilePath());
    CMessageBoxSink messages(programName);
    CFolderDialogChooser folderChooser;
    CModalFileDialogRunner fileDialogs;
    CZQWCDlg dialog(CMainDialogServices{settings, messages, folderChooser, fileDialogs});
    messages.SetParent(&dialog);
    QObject::connect(&instance, &CSingleInstance::RaiseRequested, &dialog, &CZQWCDlg::BringToFront);
    dialog.exec();
    return 0;
}

}  // namespace ZQWC
