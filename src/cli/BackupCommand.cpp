// zqcard backup: every recorded cell of every song of a card into a folder, resumable.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/Cell.h"
#include "backup/BackupRun.h"
#include "cli/Commands.h"
#include "cli/Diagnostics.h"
#include "cli/Interrupt.h"
#include "cli/TerminalProgress.h"

namespace ZQCard {

namespace {

// Bar width in characters; the filled part is percent * kBarWidth / 100, so 47% fills 1410 / 100 =
// 14.
constexpr int kBarWidth = 30;

// One bar for the whole card on stderr, with the file being written; the files written
// on stdout and every failure on stderr, as they end.
class CBackupReport : public ZQBackup::IBackupListener {
public:
    // With showProgress false the bar is never drawn, but notes, written files and failures are
    // still printed.
    CBackupReport(std::string folder, bool showProgress) : folder_(std::move(folder)), visible_(showProgress) {}

    // RunBackup destroys the report before it prints its messages, so the bar's line is already
    // empty by then.
    ~CBackupReport() override { ClearBar(); }

    // Each song's note and the reason any song cannot be backed up are printed before any file is
    // written.
    void Planned(const std::vector<ZQBackup::CBackupSong>& songs) override {
        for (const ZQBackup::CBackupSong& song : songs) {
            ReportNote(song.note);
            if (!song.failure.Succeeded()) {
                ReportSongFailure(song);
            }
        }
    }

    // An interrupt request is answered with false, before anything is drawn.
    bool Progress(const ZQBackup::CBackupProgress& progress) override {
        if (InterruptRequested()) {
            return false;
        }
        if (visible_) {
            // A total of zero counts as 100% and avoids a division by zero; 250 blocks done of
            // 1000 give 25.
            const int percent =
                progress.totalBlocks == 0 ? 100 : static_cast<int>(progress.doneBlocks * 100 / progress.totalBlocks);
            const ZQBackup::CBackupCell* cell = progress.cell;
            // Redrawing only when the percent or the cell changes keeps the terminal from being
            // written on every call.
            if (percent != shownPercent_ || cell != shownCell_) {
                Draw(percent, progress);
                shownPercent_ = percent;
                shownCell_ = cell;
            }
        }
        return true;
    }

    // A cell that ends in any other state prints nothing.
    void FileEnded(const ZQBackup::CBackupSong&, const ZQBackup::CBackupCell& cell) override {
        if (cell.state == ZQBackup::ECellState::Written) {
            ClearBar();
            std::printf("%s/%s\n", folder_.c_str(), cell.file.c_str());
            std::fflush(stdout);
        } else if (cell.state == ZQBackup::ECellState::Failed) {
            ClearBar();
            PrintMessage(cell.file + " (" + cell.cells.Text() + "): " + FailureText(cell.failure));
        }
    }

private:
    static std::string FailureText(const ZQApp::CResult& result) {
        // An empty message reads "failed"; a detail, when present, follows after ": ".
        const std::string message = result.message.empty() ? std::string("failed") : result.message;
        return result.detail.Empty() ? message : message + ": " + result.detail.Text();
    }

    void ReportSongFailure(const ZQBackup::CBackupSong& song) {
        ClearBar();
        // The number is zero-padded to four digits, so song 7 reads 0007.
        char number[8];
        std::snprintf(number, sizeof(number), "%04u", static_cast<unsigned>(song.info.number));
        PrintMessage("song " + std::string(number) + " cannot be backed up: " + FailureText(song.failure));
    }

    void Draw(int percent, const ZQBackup::CBackupProgress& progress) {
        const int filled = percent * kBarWidth / 100;
        std::string bar(kBarWidth, '-');
        std::fill_n(bar.begin(), filled, '#');
        std::string what;
        if (progress.cell != nullptr) {
            what = "  " + progress.song->info.folder + " " + progress.cell->cells.Text();
        }
        // \r returns to the start of the line and \033[K erases whatever a longer earlier line
        // left after the bar.
        std::fprintf(stderr, "\rbackup [%s] %3d%%%s\033[K", bar.c_str(), percent, what.c_str());
        std::fflush(stderr);
        drawn_ = true;
    }

    // Clears the bar's line, so that another line can be printed.
    void ClearBar() {
        if (drawn_) {
            // shownPercent_ goes back to -1 so the next Progress call redraws even at the same
            // percent.
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
            drawn_ = false;
            shownPercent_ = -1;
        }
    }

    std::string folder_;
    bool visible_;
    bool drawn_ = false;
    int shownPercent_ = -1;
    const ZQBackup::CBackupCell* shownCell_ = nullptr;
};

}  // namespace

// Any format other than "wav" gives AIFF, so "aiff" and "aif" both do.
int RunBackup(const BackupOptions& options) {
    ZQBackup::CBackupOptions backup;
    backup.card = options.card;
    backup.folder = options.folder;
    backup.type = options.format == "wav" ? ZQLib::ZQ::EWaveFileType::Riff : ZQLib::ZQ::EWaveFileType::Aiff;
    backup.pairs = options.pairs;
    backup.jobs = options.jobs;

    ZQBackup::CBackupSummary summary;
    {
        CBackupReport report(options.folder, !options.quiet && CTerminalProgress::StderrIsTerminal());
        const CInterruptGuard guard;  // from the first file begun to the manifest's last write
        summary = ZQBackup::RunBackup(backup, report);
    }
    // With no songs and a failure, only that failure is reported.
    if (summary.songs.empty() && !summary.failure.Succeeded()) {
        // The folder or the card cannot be used: nothing was done.
        return ReportFailure(summary.failure);
    }
    if (!summary.manifestNote.Empty()) {
        PrintMessage("note: the former manifest was not used (" + summary.manifestNote.Text() +
                     "); every file was written again");
    }
    if (summary.stoppedByCard) {
        PrintMessage("the card failed; the files after it were not backed up");
    }
    if (!summary.manifestFailure.Succeeded()) {
        // Said whatever else failed: the manifest may not describe the folder.
        ReportFailure(summary.manifestFailure);
    }
    const std::string line = ZQBackup::SummaryText(summary);
    PrintMessage(line + (summary.cancelled ? " (interrupted)" : ""));
    // An interrupted run exits with the interrupt status even when failures were reported, after
    // the summary line is printed.
    if (summary.cancelled) {
        return InterruptExitStatus();
    }
    if (!summary.failure.Succeeded()) {
        return summary.failure.code;  // reported with the others; the first one decides
    }
    return ExitSuccess;
}

}  // namespace ZQCard
