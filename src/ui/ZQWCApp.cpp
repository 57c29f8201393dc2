#include "ui/ZQWCApp.h"

#include <QApplication>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>
#include <utility>

#include "ui/BuildInfo.h"
#include "ui/FileDialogRunner.h"
#include "ui/FolderChooser.h"
#include "ui/ImageLibrary.h"
#include "ui/MessageBoxSink.h"
#include "ui/ProgramSettings.h"
#include "ui/SingleInstance.h"
#include "ui/ZQWCDlg.h"
#include "ui/logic/ProgramIdentity.h"

namespace ZQWC {

namespace {

constexpr int kRetryWhileBusyMs = 200;

// Opens the card folders that reach the program, from its command line or from a later
// start, once the main dialog is free for it: never in the middle of a conversion, nor
// while another window of the program waits for the user. The latest request wins.
class CFolderRequests : public QObject {
public:
    explicit CFolderRequests(CZQWCDlg& dialog) : dialog_(dialog) {
        retry_.setSingleShot(true);
        retry_.setInterval(kRetryWhileBusyMs);
        connect(&retry_, &QTimer::timeout, this, &CFolderRequests::OpenWhenFree);
    }

    void Request(const QString& folder) {
        pending_ = folder;
        // Queued, so that a request never runs inside the handler that received it.
        QTimer::singleShot(0, this, &CFolderRequests::OpenWhenFree);
    }

private:
    bool DialogBusy() const {
        const QWidget* modal = QApplication::activeModalWidget();
        return !dialog_.isVisible() || !dialog_.isEnabled() || (modal != nullptr && modal != &dialog_);
    }

    void OpenWhenFree() {
        if (pending_.isEmpty()) {
            return;
        }
        if (DialogBusy()) {
            retry_.start();
            return;
        }
        const QString folder = std::exchange(pending_, QString());
        dialog_.OpenCardFolder(folder);
    }

    CZQWCDlg& dialog_;
    QString pending_;
    QTimer retry_;
};

}  // namespace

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
    CSingleInstance instance(CSingleInstance::UserRuntimeFolder(),
                             QString::fromStdString(InstanceKey(programName.toStdString(), CurrentUserName())));
    if (instance.Start() == CSingleInstance::AnotherCopy) {
        const bool handed =
            cardFolder.isEmpty() ? instance.AskRunningCopyToRaise() : instance.AskRunningCopyToOpen(cardFolder);
        if (!handed) {
            std::fprintf(stderr, "%s: another copy runs, but did not answer\n", qPrintable(programName));
        }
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
    CFolderRequests folderRequests(dialog);
    QObject::connect(&instance, &CSingleInstance::RaiseRequested, &dialog, &CZQWCDlg::BringToFront);
    QObject::connect(&instance, &CSingleInstance::OpenRequested, &dialog, [&](const QString& folder) {
        dialog.BringToFront();
        folderRequests.Request(folder);
    });
    if (!cardFolder.isEmpty()) {
        folderRequests.Request(cardFolder);
    }
    dialog.exec();
    return 0;
}

}  // namespace ZQWC
