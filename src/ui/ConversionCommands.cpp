#include "ui/ConversionCommands.h"

#include <optional>
#include <string>

#include "app/CardSession.h"
#include "app/ExportPlan.h"
#include "app/OutputNames.h"
#include "soundfile/SoundImport.h"
#include "ui/ProgressDlg.h"
#include "ui/WaveFileOpenDialog.h"
#include "ui/WaveFileSaveDialog.h"
#include "ui/logic/ExportPlan.h"
#include "ui/logic/IMessageSink.h"
#include "ui/logic/MainDialogLogic.h"
#include "ui/logic/WaveFileFilters.h"

namespace ZQWC {

using ZQLib::ZQ::EWaveFileType;

namespace {

// The wave type of a save dialog's filter: the first gives RIFF WAVE, the second AIFF.
EWaveFileType SavedType(int filterIndex) {
    return FilterEntry(filterIndex).waveType == static_cast<int>(EWaveFileType::Aiff) ? EWaveFileType::Aiff
                                                                                      : EWaveFileType::Riff;
}

}  // namespace

// Asks before a file is replaced, shows each output's progress dialog, and stops the
// export at its first failure, which it shows. A cancelled output is kept as it is and
// the export goes on with the next.
class CConversionCommands::CExportDialogs : public ZQApp::IExportListener {
public:
    explicit CExportDialogs(CConversionCommands& commands) : commands_(commands) {}

    EStep Begin(const ZQApp::CExportOutput& output) override {
        // Anything at the path counts, even a file this user may not read: it would be
        // replaced all the same.
        if (ZQApp::PathExists(output.path) &&
            !commands_.services_.messages.AskOkCancel(OverwriteQuestion(output.path), kOverwriteQuestionTitle)) {
            return EStep::Skip;
        }
        return EStep::Write;
    }

    ZQLib::ZQ::IProgressUI* Progress(const ZQApp::CExportOutput& output) override {
        progress_ = commands_.OpenProgress(QString::fromStdString(ZQApp::ExportTitle(output.path)));
        return progress_.get();
    }

    bool End(const ZQApp::CExportOutput&, const ZQApp::CConversionOutcome& outcome) override {
        commands_.logic_.ShowNote(outcome.result.note);
        if (!outcome.result.Succeeded()) {
            commands_.ShowFailure(outcome.result);
        }
        progress_.reset();
        return outcome.result.Succeeded();
    }

private:
    CConversionCommands& commands_;
    std::unique_ptr<CProgressDialog> progress_;
};

// Asks the questions of an import in message boxes, and shows its progress in a dialog
// that opens when the conversion starts, after every question.
class CConversionCommands::CImportDialogs : public ZQApp::IImportQuestions, public ZQLib::ZQ::IProgressUI {
public:
    explicit CImportDialogs(CConversionCommands& commands) : commands_(commands) {}

    bool ConfirmConversion(const std::string& question) override {
        return commands_.services_.messages.AskOkCancel(question, kConvertQuestionTitle);
    }
    std::optional<ZQApp::CChannelChoice> ChooseChannels(const ZQApp::CChannelQuestion& question) override {
        std::vector<std::string> buttons;
        for (const ZQApp::CChannelQuestion::COption& option : question.options) {
            buttons.push_back(option.label);
        }
        const int chosen = commands_.services_.messages.AskChoice(question.text, kChannelsQuestionTitle, buttons);
        if (chosen < 0 || chosen >= static_cast<int>(question.options.size())) {
            return std::nullopt;
        }
        return question.options[static_cast<size_t>(chosen)].choice;
    }

    void SetRange(const ZQLib::ZQ::CBlockRange& range) override {
        progress_ = commands_.OpenProgress(QString::fromLatin1(ZQApp::kImportTitle));
        progress_->SetRange(range);
    }
    bool SetPosition(uint32_t position) override { return !progress_ || progress_->SetPosition(position); }
    void SetTitle(const std::string& text) override {
        if (progress_) {
            progress_->SetTitle(text);
        }
    }
    void CloseProgress() { progress_.reset(); }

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
    const std::string baseName =
        ExportBaseName(dialog.PathName().toStdString(), dialog.DefaultExtension().toStdString());
    CExportDialogs dialogs(*this);
    ZQApp::RunExport(logic_.Session(), ZQApp::PlanExport(targets, baseName, SavedType(dialog.FilterIndex())), dialogs);
}

void CConversionCommands::RunImport() {
    if (!ReloadCard()) {
        return;
    }
    CWaveFileOpenDialog0 dialog(logic_.Session(), FileDialogServices(), &owner_);
    dialog.SetChannelCount(logic_.Matrix().Selection().Count());
    if (!dialog.RunModal()) {
        return;
    }
    const std::optional<ZQApp::CCellOrPair> cells =
        ZQApp::CCellOrPair::FromIndices(logic_.Session().Volume().selectedCells);
    if (!cells) {
        return;  // the matrix selects one cell or one pair for an import
    }
    ImportFile(dialog.PathName().toStdString(), *cells);
}

bool CConversionCommands::ImportFile(const std::string& path, const ZQApp::CCellOrPair& cells) {
    CImportDialogs dialogs(*this);
    ZQApp::CSoundImportRequest request;
    request.import = ZQApp::CImportRequest{path, cells};
    // What the song or the card refuses is refused before any question, and a file
    // that is no sound file before the progress dialog opens.
    const ZQApp::CSoundImportOutcome outcome = ZQApp::ImportSoundFile(logic_.Session(), request, dialogs, &dialogs);
    const ZQApp::CResult& result = outcome.conversion.result;
    logic_.ShowNote(result.note);
    if (outcome.stopped) {
        if (!outcome.refusal.empty()) {
            services_.messages.ShowWarning(outcome.refusal, path);
        }
        return false;
    }
    if (!result.Succeeded()) {
        ShowFailure(result);
        dialogs.CloseProgress();
        return false;
    }
    chooseSongAgain_();
    dialogs.CloseProgress();
    if (outcome.clippedSamples != 0) {
        services_.messages.ShowWarning(ZQApp::ClippingText(outcome.clippedSamples), path);
    }
    return !outcome.conversion.cancelled;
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
