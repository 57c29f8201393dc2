// zqcard import: any sound file into a cell or a stereo pair of a song, as a new take.

#include <cctype>
#include <optional>
#include <string>

#include "app/CardSession.h"
#include "app/OutputNames.h"
#include "app/SongCells.h"
#include "cli/CommandArguments.h"
#include "cli/Commands.h"
#include "cli/Diagnostics.h"
#include "cli/Interrupt.h"
#include "cli/OpenCard.h"
#include "cli/TerminalProgress.h"
#include "soundfile/SoundImport.h"

namespace ZQCard {

namespace {

// The command line has said all there is to say: a conversion is what the user asked for
// (--no-convert refuses it before any question), and the channels are --channels'.
class CArgumentAnswers : public ZQApp::IImportQuestions {
public:
    bool ConfirmConversion(const std::string&) override { return true; }
    std::optional<ZQApp::CChannelChoice> ChooseChannels(const ZQApp::CChannelQuestion& question) override {
        question_ = question;
        return std::nullopt;
    }

    // The question no option answered, if any.
    const std::optional<ZQApp::CChannelQuestion>& Unanswered() const { return question_; }

private:
    std::optional<ZQApp::CChannelQuestion> question_;
};

// "the file is stereo and the track takes one channel: choose with --channels left, right
// or mix".
std::string ChannelsNeeded(const ZQApp::CChannelQuestion& question) {
    std::string values;
    for (size_t i = 0; i < question.options.size(); ++i) {
        values += (i == 0 ? "" : i + 1 == question.options.size() ? " or " : ", ") + question.options[i].choice.Text();
    }
    std::string text = question.text.substr(0, question.text.find(". "));
    if (!text.empty()) {
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    }
    return text + ": choose with --channels " + values;
}

}  // namespace

int RunImport(const ImportOptions& options) {
    std::string problem;
    const std::optional<ZQApp::CCellOrPair> cells = ParseCellArgument(options.cell, &problem);
    if (!cells) {
        return ReportUsageError(problem);
    }
    ZQApp::CSoundImportRequest request;
    if (!options.channels.empty()) {
        const std::optional<ZQApp::CChannelChoice> channels = ParseChannelsArgument(options.channels, &problem);
        if (!channels) {
            return ReportUsageError(problem, "import");
        }
        request.channels = *channels;
    }
    const std::optional<ZQLib::ZQ::EEncoderQuality> quality = ParseQualityArgument(options.quality);
    if (!quality) {
        return ReportUsageError("invalid quality '" + options.quality + "': expected standard or best", "import");
    }
    ZQApp::CCardSession session;
    if (const int status = OpenSong(session, options.card, options.song); status != ExitSuccess) {
        return status;
    }
    if (const std::string reason = ZQApp::UnavailableReason(*session.Song(), *cells); !reason.empty()) {
        return ReportUsageError(reason);
    }
    request.import = ZQApp::CImportRequest{options.file, *cells, *quality};
    request.recorderRulesOnly = options.noConvert;

    // Nothing on the card changes before the import's first block: a signal stops it
    // there at the latest, and the card stays as it was.
    const CInterruptGuard guard;
    const bool showProgress = !options.quiet && CTerminalProgress::StderrIsTerminal();
    CTerminalProgress progress(session.SampleRate(), showProgress);
    progress.SetTitle(ZQApp::kImportTitle);
    // A file that does not say how long it is is read through once first; its bar, on the
    // same line, tells no speed, as it follows a share of the file.
    CTerminalProgress reading(0, showProgress);
    reading.SetTitle(ZQApp::kReadingTitle);
    CArgumentAnswers answers;
    const ZQApp::CSoundImportOutcome outcome = ZQApp::ImportSoundFile(session, request, answers, &progress, &reading);
    if (progress.Drawn() || !reading.Drawn()) {
        progress.Finish();
    } else {
        reading.EndLine();  // the import did not begin
    }
    if (outcome.stopped) {
        return ReportUsageError(
            answers.Unanswered() ? ChannelsNeeded(*answers.Unanswered()) : options.file + ": " + outcome.refusal,
            "import");
    }
    const ZQApp::CResult& result = outcome.conversion.result;
    ReportNote(result.note);
    if (!result.Succeeded()) {
        return ReportFailure(result);
    }
    if (outcome.conversion.cancelled) {
        PrintMessage("interrupted; the card is unchanged");
        return InterruptExitStatus();
    }
    if (outcome.clippedSamples != 0) {
        PrintMessage("warning: " + ZQApp::ClippingText(outcome.clippedSamples));
    }
    return ExitSuccess;
}

}  // namespace ZQCard
