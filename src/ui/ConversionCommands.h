#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/MainDialogServices.h"
#include "ui/logic/StatusText.h"
#include "wavefile/WaveFileInfo.h"

class QWidget;

namespace ZQApp {
struct CCellOrPair;
struct CResult;
}  // namespace ZQApp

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
    // A `file` given (dropped on the window) is taken in place of asking for one.
    void RunImport(const QString& file = QString());
    // Every selected cell, or stereo pair, into `folder`, named after `baseName` (a file
    // name with its extension), for a drag to a file manager. The paths written, or
    // none when the user cancelled or an output failed (which has been shown).
    std::vector<std::string> ExportForDrag(const std::string& folder, const std::string& baseName,
                                           ZQLib::ZQ::EWaveFileType type);

    // Told what each command did, for the status line.
    void SetReporter(std::function<void(const CStatusMessage&)> report) { report_ = std::move(report); }

    // Imports the sound file at `path` into `cells` of the song loaded (reloaded by the
    // caller just before): asks which channels to take and whether to convert where the
    // file needs it, runs the import under a progress dialog that opens once the
    // questions are answered, shows the song afresh after a success and says how many
    // samples were clipped, if any; a failure is shown with its message. True when the
    // file was imported.
    bool ImportFile(const std::string& path, const ZQApp::CCellOrPair& cells);

    // The titles of the questions before an import.
    static constexpr const char* kConvertQuestionTitle = "Convert File";
    static constexpr const char* kChannelsQuestionTitle = "Choose Channels";

private:
    class CExportDialogs;
    class CImportDialogs;

    // Loads the card and the current song again; a failure has been shown.
    bool ReloadCard();
    CFileDialogServices FileDialogServices() const;
    // A progress dialog over the main dialog.
    std::unique_ptr<CProgressDialog> OpenProgress(const QString& title);
    void ShowFailure(const ZQApp::CResult& failure);
    void Report(const CStatusMessage& message);

    QWidget& owner_;
    CMainDialogLogic& logic_;
    CMainDialogServices& services_;
    std::function<void()> chooseSongAgain_;
    std::function<void(const CStatusMessage&)> report_;
};

}  // namespace ZQWC
