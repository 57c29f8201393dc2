/*
 * Connects the GO command to the card session's export and import code, answering the session's
 * callbacks with message boxes and modeless progress dialogs. Each command first reloads the card
 * through the dialog logic and stops quietly when that fails. It then hands a plan or request to
 * the session code together with a local CExportDialogs or CImportDialogs object. These helpers
 * keep a reference back to the commands for its message service, progress dialogs and failure
 * display, so they live only for one command. What happened is collected into a summary and passed
 * to the reporter, if one was set.
 */
#include "ui/ConversionCommands.h"

#include <filesystem>
#include <optional>
#include <string>

#include "app/CardSession.h"
#include "app/ExportPlan.h"
#include "app/OutputNames.h"
#include "soundfile/SoundImport.h"
#include "ui/ProgramSettings.h"
#include "ui/ProgressDlg.h"
#include "ui/WaveFileOpenDialog.h"
#include "ui/WaveFileSaveDialog.h"
#include "ui/logic/CardState.h"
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

    // Returns Skip only when something is already at the path and the user declines to replace it,
    // and counts that output as skipped; in every other case the output is written.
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

    // Each output gets a new dialog. Assigning it to progress_ drops any dialog left from an
    // earlier output, and the raw pointer handed back stays valid until End resets progress_.
    ZQLib::ZQ::IProgressUI* Progress(const ZQApp::CExportOutput& output) override {
        progress_ = commands_.OpenProgress(QString::fromStdString(ZQApp::ExportTitle(output.path)));
        return progress_.get();
    }

    // The note is shown for every outcome. A failure records the file name, a cancelled output is
    // listed by name, and only an output written to its end is counted and kept in `written`. The
    // returned success decides whether the export goes on, so a cancelled output with a succeeded
    // result lets the next one run.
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

    // Filled in by Begin and End; RunExport sets its folder, while ExportForDrag reads only the
    // failed and cancelled fields.
    CExportSummary summary;
    std::vector<std::string> written;  // outputs written to their end

private:
    CConversionCommands& commands_;
    // Owns the progress dialog of the output being written; End releases it.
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
    // There is one button per option, in the options' order, so the button index is the option
    // index. Any answer outside that range, such as a negative one, gives no choice.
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

    // The dialog is created only here, when the import reports its range. Questions asked before
    // this point therefore appear with no progress dialog behind them.
    void SetRange(const ZQLib::ZQ::CBlockRange& range) override {
        progress_ = commands_.OpenProgress(QString::fromLatin1(ZQApp::kImportTitle));
        progress_->SetRange(range);
    }
    // Without a dialog, every position is accepted with true; once a dialog exists, its answer is
    // passed on.
    bool SetPosition(uint32_t position) override { return !progress_ || progress_->SetPosition(position); }
    void SetTitle(const std::string& text) override {
        if (progress_) {
            progress_->SetTitle(text);
        }
    }
    // Lets ImportFile choose when the dialog goes: after a failure has been shown, or after the
    // song has been shown again.
    void CloseProgress() { progress_.reset(); }

private:
    CConversionCommands& commands_;
    std::unique_ptr<CProgressDialog> progress_;
};

CConversionCommands::CConversionCommands(QWidget& owner, CMainDialogLogic& logic, CMainDialogServices& services,
                                         std::function<void()> chooseSongAgain)
    : owner_(owner), logic_(logic), services_(services), chooseSongAgain_(std::move(chooseSongAgain)) {}

// Steps: reload the card, collect the selected cells or pairs from the matrix, ask for a file, and
// turn its path and 1-based filter index into a base path and a type. Then it plans one output per
// target, runs the plan, and reports the summary. An empty selection or a closed save dialog ends
// the command with no report.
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
    // The summary names the folder of the chosen file; for example, a base path "/music/take.wav"
    // gives "/music".
    dialogs.summary.folder = std::filesystem::path(choice.basePath).parent_path().string();
    ZQApp::RunExport(logic_.Session(), ZQApp::PlanExport(targets, choice.basePath, choice.type), dialogs);
    Report(ExportSummaryMessage(dialogs.summary));
}

// Needs no save dialog: the base path is `folder` and `baseName` joined with "/". For example,
// "/tmp/drag" and "song.wav" give "/tmp/drag/song.wav". Unlike RunExport, no summary is sent to
// the reporter.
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
        // Outputs already written before the failure or cancellation stay on disk; they are only
        // left out of the returned list.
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
        // The open dialog is told how many cells are selected, one or two.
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
    ImportFile(path.toStdString(), *cells);
}

// Builds the import request from the path, the cells and the import quality set in the program
// settings. It runs the import with `dialogs` both answering the questions and showing progress,
// then turns the outcome into a summary for the reporter. There are three cases: the import
// stopped before converting, it failed, or it ran to its end or was cancelled part way.
bool CConversionCommands::ImportFile(const std::string& path, const ZQApp::CCellOrPair& cells) {
    CImportSummary summary;
    summary.fileName = ZQApp::FileNameOf(path);
    summary.cells = cells.Text();
    CImportDialogs dialogs(*this);
    ZQApp::CSoundImportRequest request;
    request.import = ZQApp::CImportRequest{path, cells, services_.settings.ImportQuality()};
    // What the song or the card refuses is refused before any question, and a file
    // that is no sound file before the progress dialog opens.
    const ZQApp::CSoundImportOutcome outcome = ZQApp::ImportSoundFile(logic_.Session(), request, dialogs, &dialogs);
    const ZQApp::CResult& result = outcome.conversion.result;
    logic_.ShowNote(result.note);
    // A stopped import with a refusal text was refused by the song, the card or the file, and is
    // reported as failed. A stopped import without one was declined at a question and is reported
    // as cancelled; ShowFailure is not used in either case.
    if (outcome.stopped) {
        if (!outcome.refusal.empty()) {
            services_.messages.ShowWarning(outcome.refusal, path);
        }
        summary.end = outcome.refusal.empty() ? CImportSummary::EEnd::Cancelled : CImportSummary::EEnd::Failed;
        Report(ImportSummaryMessage(summary));
        return false;
    }
    if (!result.Succeeded()) {
        // The failure goes through ShowFailure, so a card removed mid-import is reported as such.
        ShowFailure(result);
        dialogs.CloseProgress();
        summary.end = CImportSummary::EEnd::Failed;
        Report(ImportSummaryMessage(summary));
        return false;
    }
    // Reached both after a complete import and after one cancelled part way with a succeeded
    // result; in both cases the song is shown again.
    chooseSongAgain_();
    dialogs.CloseProgress();
    if (outcome.conversion.cancelled) {
        summary.end = CImportSummary::EEnd::Cancelled;
    } else if (const ZQLib::ZQ::CSong* song = logic_.Session().Song()) {
        // After the song is shown again, the summary names the newest take of the left cell, which
        // is the only cell when a single cell was chosen. If no song is loaded, no take is named.
        summary.take = NewestTake(*song, cells.Left().Index());
    }
    Report(ImportSummaryMessage(summary));
    if (outcome.clippedSamples != 0) {
        services_.messages.ShowWarning(ZQApp::ClippingText(outcome.clippedSamples), path);
    }
    // True only for an import that ran to its end; a cancelled import returns false even though
    // its song was shown again.
    return !outcome.conversion.cancelled;
}

void CConversionCommands::Report(const CStatusMessage& message) {
    // Without a reporter the message is dropped.
    if (report_) {
        report_(message);
    }
}

// Returns false without loading or showing anything when no song is loaded. Otherwise it loads the
// same root and song number again, and the logic shows any failure.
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

// The dialog is modeless over the main dialog, and the caller decides how long it lives by holding
// the returned pointer.
std::unique_ptr<CProgressDialog> CConversionCommands::OpenProgress(const QString& title) {
    auto progress = std::make_unique<CProgressDialog>();
    progress->CreateModeless(title, &owner_);
    return progress;
}

void CConversionCommands::ShowFailure(const ZQApp::CResult& failure) {
    // A card taken out while a command used it makes the command fail in whatever step
    // it was: the user is told what happened, with what the failure left behind.
    ZQLib::CResultDetail gone;
    if (!CardStillThere(logic_.LastCard(), gone)) {
        // The detail shown is the failure's own detail, and the card check's detail only when the
        // failure has none.
        services_.messages.ShowWarning(kCardGoneMessage, failure.detail.Empty() ? gone.Text() : failure.detail.Text());
        return;
    }
    services_.messages.ShowWarning(failure.message, failure.detail.Text());
}

}  // namespace ZQWC
