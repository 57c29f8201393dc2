// zqcard import: one wave file into a cell or a stereo pair of a song, as a new take.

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

namespace ZQCard {

int RunImport(const ImportOptions& options) {
    std::string problem;
    const std::optional<ZQApp::CCellOrPair> cells = ParseCellArgument(options.cell, &problem);
    if (!cells) {
        return ReportUsageError(problem);
    }
    ZQApp::CCardSession session;
    if (const int status = OpenSong(session, options.card, options.song); status != ExitSuccess) {
        return status;
    }
    if (const std::string reason = ZQApp::UnavailableReason(*session.Song(), *cells); !reason.empty()) {
        return ReportUsageError(reason);
    }

    const ZQApp::CImportRequest request{options.file, *cells};
    // The checks change nothing: until the guard, a signal ends the program at once.
    if (const ZQApp::CResult refusal = session.CheckImport(request); !refusal.Succeeded()) {
        return ReportFailure(refusal);
    }
    const CInterruptGuard guard;  // the import's first change to the card comes before its first block
    CTerminalProgress progress(session.SampleRate(), !options.quiet && CTerminalProgress::StderrIsTerminal());
    progress.SetTitle(ZQApp::kImportTitle);
    const ZQApp::CConversionOutcome outcome = session.Import(request, &progress);
    progress.Finish();
    ReportNote(outcome.result.note);
    if (!outcome.result.Succeeded()) {
        return ReportFailure(outcome.result);
    }
    if (outcome.cancelled) {
        PrintMessage("interrupted; the card is unchanged");
        return InterruptExitStatus();
    }
    return ExitSuccess;
}

}  // namespace ZQCard
