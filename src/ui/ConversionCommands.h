#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "ui/MainDialogServices.h"

class QWidget;

namespace ZQApp {
struct CResult;
}

namespace ZQWC {

class CMainDialogLogic;
class CProgressDialog;
struct CFileDialogServices;

// What GO runs: the export of the selected cells to wave files and the import of a wave
// file into the selected cell or pair. Each reloads the card, asks for a file, runs the
// conversions of the card session under a progress dialog and reports a failure with
// its message and what it concerned.
class CConversionCommands {
public:
    // `owner` is the main dialog; `chooseSongAgain` runs its song-chosen handler for the
    // song selected in its list.
    CConversionCommands(QWidget& owner, CMainDialogLogic& logic, CMainDialogServices& services,
                        std::function<void()> chooseSongAgain);

    // Every selected cell, or stereo pair, to its own file named after the one chosen.
    void RunExport();
    // The chosen file into the selected cell or pair; the song is shown afresh after.
    void RunImport();

private:
    class CExportDialogs;

    // Loads the card and the current song again; a failure has been shown.
    bool ReloadCard();
    CFileDialogServices FileDialogServices() const;
    // A progress dialog over the main dialog.
    std::unique_ptr<CProgressDialog> OpenProgress(const QString& title);
    void ShowFailure(const ZQApp::CResult& failure);

    QWidget& owner_;
    CMainDialogLogic& logic_;
    CMainDialogServices& services_;
    std::function<void()> chooseSongAgain_;
};

}  // namespace ZQWC
