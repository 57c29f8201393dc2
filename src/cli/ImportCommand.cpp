// zqcard import: one wave file into a cell or a stereo pair of a song, as a new take.

#include <optional>
#include <string>
#include <vector>

#include "cli/CardSession.h"
#include "cli/Commands.h"
#include "cli/Diagnostics.h"
#include "cli/Interrupt.h"
#include "cli/TerminalProgress.h"

namespace ZQCard {

using namespace ZQLib::ZQ;

int RunImport(const ImportOptions& options) {
    std::string problem;
    const std::optional<CCellArgument> cell = ParseCellArgument(options.cell, &problem);
    if (!cell) {
        return ReportUsageError(problem);
    }
    CCardSession session;
    if (const int status = session.OpenSong(options.card, options.song); status != ExitSuccess) {
        return status;
    }
    if (!session.HasCell(*cell)) {
        return ReportUsageError("cell " + cell->Text() + " is beyond the song's " +
                                std::to_string(session.TrackCount()) + " tracks");
    }

    CCardVolume& volume = session.volume;
    // Reading the file's format changes nothing: until the guard, a signal ends the
    // program at once.
    if (!volume.LoadImportFile(options.file)) {
        return ReportFailure(volume);
    }
    volume.PrepareImport();
    // The target cells ascending: the pair's odd-numbered track gets the left channel.
    volume.selectedCells =
        cell->paired ? std::vector<uint8_t>{cell->Cell(), cell->PartnerCell()} : std::vector<uint8_t>{cell->Cell()};
    const CInterruptGuard guard;  // the import's first change to the card comes before its first block
    CTerminalProgress progress(SampleRate(volume.song->info), !options.quiet && CTerminalProgress::StderrIsTerminal());
    progress.SetTitle("Importing...");
    volume.progress = &progress;
    const bool imported = volume.Import();
    volume.progress = nullptr;
    progress.Finish();
    ReportNote(volume.lastNote);
    if (!imported) {
        return ReportFailure(volume);
    }
    if (progress.WasCancelled()) {
        PrintMessage("interrupted; the card is unchanged");
        return InterruptExitStatus();
    }
    return ExitSuccess;
}

}  // namespace ZQCard
