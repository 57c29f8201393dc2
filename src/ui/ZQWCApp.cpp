/*
 * Starts the program. It names the program to the toolkit and finds its settings file. In Run it
 * lets only one copy work per key made from the program name and the user. A second copy hands its
 * folder, or only a request to come forward, to the running copy and exits with 0. The first copy
 * builds the services the main dialog needs, wires the instance's signals to the dialog and runs
 * the dialog modally until it closes.
 */
#include "ui/ZQWCApp.h"

#include <QApplication>
#include <QStandardPaths>
#include <QStyleFactory>

#include <cstdio>

#include "ui/BuildInfo.h"
#include "ui/FileDialogRunner.h"
#include "ui/FolderChooser.h"
#include "ui/FolderRequests.h"
#include "ui/ImageLibrary.h"
#include "ui/MessageBoxSink.h"
#include "ui/ProgramSettings.h"
#include "ui/SingleInstance.h"
#include "ui/ZQWCDlg.h"
#include "ui/logic/ProgramIdentity.h"

namespace ZQWC {

void CZQWCApp::SetIdentity() {
    QCoreApplication::setApplicationVersion(QLatin1String(kBuildVersion));
    // Lets the desktop match the window with the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QLatin1String(kDesktopId));
}

QString CZQWCApp::ProgramName() {
    return QString::fromStdString(ProgramNameFromPath(QCoreApplication::applicationFilePath().toStdString()));
}

QString CZQWCApp::SettingsFilePath() {
    const QString configFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QString::fromStdString(ZQWC::SettingsFilePath(QCoreApplication::applicationDirPath().toStdString(),
                                                         ProgramName().toStdString(), configFolder.toStdString(),
                                                         RealFileSystem()));
}

int CZQWCApp::Run(const QString& cardFolder) {
    const QString programName = ProgramName();
    // The key joins the program name with the current user's name, so copies run by another user
    // or under another program name do not meet here.
    CSingleInstance instance(CSingleInstance::UserRuntimeFolder(),
                             QString::fromStdString(InstanceKey(programName.toStdString(), CurrentUserName())));
    if (instance.Start() == CSingleInstance::AnotherCopy) {
        const bool handed =
            cardFolder.isEmpty() ? instance.AskRunningCopyToRaise() : instance.AskRunningCopyToOpen(cardFolder);
        if (!handed) {
            std::fprintf(stderr, "%s: another copy runs, but did not answer\n", qPrintable(programName));
        }
        // Whether or not the running copy answered, this copy ends without showing a window.
        return 0;
    }

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(ApplicationIcon());

    CProgramSettings settings(SettingsFilePath());
    // Captioned with the main window's title, which names the program to its users.
    CMessageBoxSink messages(CZQWCDlg::kTitle);
    CFolderDialogChooser folderChooser;
    CModalFileDialogRunner fileDialogs;
    CZQWCDlg dialog(CMainDialogServices{settings, messages, folderChooser, fileDialogs});
    // The sink exists before the dialog, which takes it as a service; only once the dialog exists
    // can it become the parent of the message boxes.
    messages.SetParent(&dialog);
    CFolderRequests folderRequests(dialog);
    QObject::connect(&instance, &CSingleInstance::RaiseRequested, &dialog, &CZQWCDlg::BringToFront);
    QObject::connect(&instance, &CSingleInstance::OpenRequested, &dialog, [&](const QString& folder) {
        dialog.BringToFront();
        folderRequests.Request(folder);
    });
    // A folder given at start goes through the same request path as one handed over by a second
    // copy.
    if (!cardFolder.isEmpty()) {
        folderRequests.Request(cardFolder);
    }
    dialog.exec();
    return 0;
}

}  // namespace ZQWC
