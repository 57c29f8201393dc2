#include "ui/ConversionCommands.h"

#include <string>

#include "cardfs/CardVolume.h"
#include "cardfs/ResultCode.h"
#include "ui/ProgressDlg.h"
#include "ui/WaveFileOpenDialog.h"
#include "ui/WaveFileSaveDialog.h"
#include "ui/logic/ExportPlan.h"
#include "ui/logic/FileKinds.h"
#include "ui/logic/IMessageSink.h"
#include "ui/logic/MainDialogLogic.h"
#include "ui/logic/WaveFileFilters.h"
#include "wavefile/WaveFileInfo.h"

namespace ZQWC {

using ZQLib::ZQ::CCardVolume;
using ZQLib::ZQ::CWaveFileInfo;
using ZQLib::ZQ::EWaveFileType;

namespace {

// The wave type of a save dialog's filter: the first gives RIFF WAVE, the second AIFF.
EWaveFileType SavedType(int filterIndex) {
    return FilterEntry(filterIndex).waveType == static_cast<int>(EWaveFileType::Aiff) ? EWaveFileType::Aiff
                                                                                      : EWaveFileType::Riff;
}

}  // namespace

CConversionCommands::CConversionCommands(QWidget& owner, CMainDialogLogic& logic, CMainDialogServices& services,
                                         std::function<void()> chooseSongAgain)
    : owner_(owner), logic_(logic), services_(services), chooseSongAgain_(std::move(chooseSongAgain)) {}

void CConversionCommands::RunExport() {
    if (!ReloadCard()) {
        return;
    }
    CCardVolume& volume = logic_.Volume();
    CWaveFileSaveDialog0 dialog(volume, FileDialogServices(), &owner_);
    bool asked = false;
    for (const CExportJob& job : PlanExport(logic_.Matrix())) {
        volume.PrepareExport(job.cell, job.partner, job.paired);
        if (!asked) {
            asked = true;
            if (!dialog.RunModal()) {
                return;
            }
        }
        const std::string path =
            ExportOutputPath(dialog.PathName().toStdString(), job, dialog.DefaultExtension().toStdString());
        // Anything at the path counts, even a file this user may not read: it would be
        // replaced all the same.
        if (PathExists(path) && !services_.messages.AskOkCancel(OverwriteQuestion(path), kOverwriteQuestionTitle)) {
            continue;
        }
        volume.waveFile = std::make_unique<CWaveFileInfo>(path, SavedType(dialog.FilterIndex()));
        std::unique_ptr<CProgressDialog> progress = OpenProgress(QString::fromStdString(ExportProgressTitle(path)));
        const bool exported = volume.Export(job.cell, job.partner, job.paired);
        if (!exported) {
            ShowFailure();
            CloseProgress(progress);
            return;
        }
        CloseProgress(progress);
    }
}

void CConversionCommands::RunImport() {
    if (!ReloadCard()) {
        return;
    }
    CCardVolume& volume = logic_.Volume();
    CWaveFileOpenDialog0 dialog(volume, FileDialogServices(), &owner_);
    dialog.SetChannelCount(logic_.Matrix().Selection().Count());
    if (!dialog.RunModal()) {
        return;
    }
    const std::string path = dialog.PathName().toStdString();
    // Only a regular file is opened (the card volume refuses anything else at once).
    if (!volume.LoadImportFile(path)) {
        ShowFailure();
        return;
    }
    volume.PrepareImport();
    std::unique_ptr<CProgressDialog> progress = OpenProgress(QString::fromLatin1(kImportProgressTitle));
    if (volume.Import()) {
        chooseSongAgain_();
    } else {
        ShowFailure();
    }
    CloseProgress(progress);
}

bool CConversionCommands::ReloadCard() {
    if (!logic_.SongLoaded()) {
        return false;
    }
    CCardVolume& volume = logic_.Volume();
    return logic_.LoadCard(volume.drive, volume.song->info.number, true);
}

CFileDialogServices CConversionCommands::FileDialogServices() const {
    return CFileDialogServices{services_.settings, services_.fileDialogs};
}

std::unique_ptr<CProgressDialog> CConversionCommands::OpenProgress(const QString& title) {
    auto progress = std::make_unique<CProgressDialog>();
    progress->CreateModeless(title, &owner_);
    logic_.Volume().progress = progress.get();
    return progress;
}

void CConversionCommands::CloseProgress(std::unique_ptr<CProgressDialog>& progress) {
    logic_.Volume().progress = nullptr;
    progress.reset();
}

void CConversionCommands::ShowFailure() {
    const CCardVolume& volume = logic_.Volume();
    services_.messages.ShowWarning(volume.LastMessage(), volume.lastDetail.Text());
}

}  // namespace ZQWC
