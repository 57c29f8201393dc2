#include "ui/ConversionCommands.h"

#include <filesystem>
#include <optional>
#include <string>

#include "app/CardSession.h"
#include "app/ExportPlan.h"
#include "app/OutputNames.h"
#include "ui/ProgramSettings.h"
#include "ui/ProgressDlg.h"
#include "ui/WaveFileOpenDialog.h"
#include "ui/WaveFileSaveDialog.h"
#include "ui/logic/ExportPlan.h"
#include "ui/logic/IMessageSink.h"
#include "ui/logic/MainDialogLogic.h"
#include "ui/logic/WaveFileFilters.h"

namespace ZQWC {

using ZQLib::ZQ::EWaveFileType;

// Asks before a file is replaced, shows each output's progress dialog, and stops the
// export at its first failure, which it shows. A cancelled output is kept as it is and
// the export goes on with the next. Keeps what became of each output.
class CConversionCommands::CExportDialogs : public ZQApp::IExportListener {
public:
    explicit CExportDialogs(CConversionCommands& commands) : commands_(commands) {}

    EStep Begin(const ZQApp::CExportOutput& output) override {
        // Anything at the path counts, even a file this user may not read: it would be
        // replaced all the same.
        if (ZQApp::PathExists(output.path) &&
            !commands_.services_.messages.AskOkCancel(OverwriteQuestion(output.path), kOverwriteQuestionTitle)) {
            ++summary.skipped;
            return EStep::Skip;
        }
        return EStep::Write;
    }

    ZQLib::ZQ::IProgressUI* Progress(const ZQApp::CExportOutput& output) override {
        progress_ = commands_.OpenProgress(QString::fromStdString(ZQApp::ExportTitle(output.path)));
        return progress_.get();
    }

    bool End(const ZQApp::CExportOutput& output, const ZQApp::CConversionOutcome& outcome) override {
        commands_.logic_.ShowNote(outcome.result.note);
        const std::string name = ZQApp::FileNameOf(output.path);
        if (!outcome.result.Succeeded()) {
            summary.failed = name;
            commands_.ShowFailure(outcome.result);
        } else if (outcome.cancelled) {
            summary.cancelled.push_back(name);
        } else {
            ++summary.written;
            written.push_back(output.path);
        }
        progress_.reset();
        return outcome.result.Succeeded();
    }

    CExportSummary summary;
    std::vector<std::string> written;  // outputs written to their end

private:
    CConversionCommands& commands_;
    std::unique_ptr<CProgressDialog> progress_;
};

CConversionCommands::CConversionCommands(QWidget& owner, CMainDialogLogic& logic, CMainDialogServices& services,
                                         std::function<void()> chooseSongAgain)
    : owner_(owner), logic_(logic), services_(services), chooseSongAgain_(std::move(chooseSongAgain)) {}

void CConversionCommands::RunExport() {
    if (!ReloadCard()) {
        return;
    }
    const std::vector<ZQApp::CCellOrPair> targets = ExportTargets(logic_.Matrix());
    if (targets.empty()) {
        return;
    }
    CWaveFileSaveDialog0 dialog(logic_.Session(), FileDialogServices(), &owner_);
    if (!dialog.RunModal()) {
        return;
    }
    const CExportChoice choice = ChooseExportFile(dialog.PathName().toStdString(), dialog.FilterIndex());
    CExportDialogs dialogs(*this);
    dialogs.summary.folder = std::filesystem::path(choice.basePath).parent_path().string();
    ZQApp::RunExport(logic_.Session(), ZQApp::PlanExport(targets, choice.basePath, choice.type), dialogs);
    Report(ExportSummaryMessage(dialogs.summary));
}

std::vector<std::string> CConversionCommands::ExportForDrag(const std::string& folder, const std::string& baseName,
                                                            EWaveFileType type) {
    if (!ReloadCard()) {
        return {};
    }
    const std::vector<ZQApp::CCellOrPair> targets = ExportTargets(logic_.Matrix());
    CExportDialogs dialogs(*this);
    ZQApp::RunExport(logic_.Session(), ZQApp::PlanExport(targets, folder + "/" + baseName, type), dialogs);
    // A drag carries everything asked for, or nothing.
    if (!dialogs.summary.failed.empty() || !dialogs.summary.cancelled.empty()) {
        return {};
    }
    return dialogs.written;
}

void CConversionCommands::RunImport(const QString& file) {
    if (!ReloadCard()) {
        return;
    }
    QString path = file;
    if (path.isEmpty()) {
        CWaveFileOpenDialog0 dialog(logic_.Session(), FileDialogServices(), &owner_);
        dialog.SetChannelCount(logic_.Matrix().Selection().Count());
        if (!dialog.RunModal()) {
            return;
        }
        path = dialog.PathName();
    }
    const std::optional<ZQApp::CCellOrPair> cells =
        ZQApp::CCellOrPair::FromIndices(logic_.Session().Volume().selectedCells);
    if (!cells) {
        return;  // the matrix selects one cell or one pair for an import
    }
    const ZQApp::CImportRequest request{path.toStdString(), *cells, services_.settings.ImportQuality()};
    CImportSummary summary;
    summary.fileName = ZQApp::FileNameOf(request.path);
    summary.cells = cells->Text();
    // A file that is no wave file, or one the song cannot take, is refused before the
    // progress dialog opens.
    if (const ZQApp::CResult refusal = logic_.Session().CheckImport(request); !refusal.Succeeded()) {
        ShowFailure(refusal);
        summary.end = CImportSummary::EEnd::Failed;
        Report(ImportSummaryMessage(summary));
        return;
    }
    std::unique_ptr<CProgressDialog> progress = OpenProgress(QString::fromLatin1(ZQApp::kImportTitle));
    const ZQApp::CConversionOutcome outcome = logic_.Session().Import(request, progress.get());
    logic_.ShowNote(outcome.result.note);
    if (outcome.result.Succeeded()) {
        chooseSongAgain_();
        if (outcome.cancelled) {
            summary.end = CImportSummary::EEnd::Cancelled;
        } else if (const ZQLib::ZQ::CSong* song = logic_.Session().Song()) {
            summary.take = NewestTake(*song, cells->Left().Index());
        }
    } else {
        ShowFailure(outcome.result);
        summary.end = CImportSummary::EEnd::Failed;
    }
    progress.reset();
    Report(ImportSummaryMessage(summary));
}

void CConversionCommands::Report(const CStatusMessage& message) {
    if (report_) {
        report_(message);
    }
}

bool CConversionCommands::ReloadCard() {
    if (!logic_.SongLoaded()) {
        return false;
    }
    const ZQApp::CCardSession& session = logic_.Session();
    return logic_.LoadCard(session.Root(), session.Song()->info.number, true);
}

CFileDialogServices CConversionCommands::FileDialogServices() const {
    return CFileDialogServices{services_.settings, services_.fileDialogs};
}

std::unique_ptr<CProgressDialog> CConversionCommands::OpenProgress(const QString& title) {
    auto progress = std::make_unique<CProgressDialog>();
    progress->CreateModeless(title, &owner_);
    return progress;
}

void CConversionCommands::ShowFailure(const ZQApp::CResult& failure) {
    services_.messages.ShowWarning(failure.message, failure.detail.Text());
}

}  // namespace ZQWC
