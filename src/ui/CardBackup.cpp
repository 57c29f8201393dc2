/*
 * Runs the window program's backup of a whole card: asks for a folder, remembers it, then runs
 * ZQBackup::RunBackup under a modeless progress dialog that an adapter listener feeds. Once the
 * dialog is gone, the summary picks a warning when no song was reached and a failure stands, or a
 * cancelled, failed or successful text, and the summary box may open the folder. Settings, folder
 * chooser, messages and the summary and open actions all come in through CCardBackupServices.
 */
#include "ui/CardBackup.h"

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "backup/BackupRun.h"
#include "ui/FolderChooser.h"
#include "ui/ProgramSettings.h"
#include "ui/ProgressDlg.h"
#include "ui/logic/IMessageSink.h"

namespace ZQWC {

namespace {

// The backup's progress in the progress dialog: one bar for the whole card, the song and
// cell being written on the line above it, Cancel to stop.
class CBackupProgressWindow : public ZQBackup::IBackupListener {
public:
    explicit CBackupProgressWindow(CProgressDlg& dialog) : dialog_(dialog) {}

    bool Progress(const ZQBackup::CBackupProgress& progress) override {
        if (!ranged_) {
            // The range is set once, at the first call, from that call's total; at least 1, so a
            // card with no blocks still gets a usable range.
            dialog_.SetRange(0, static_cast<int64_t>(std::max<uint64_t>(progress.totalBlocks, 1)));
            ranged_ = true;
        }
        // The detail line is only rewritten when the cell pointer changes, not at every block; a
        // null cell empties it.
        if (progress.cell != shown_) {
            shown_ = progress.cell;
            dialog_.SetDetail(progress.cell == nullptr
                                  ? QString()
                                  : QString::fromStdString(progress.song->info.folder) + QStringLiteral(", cell ") +
                                        QString::fromStdString(progress.cell->cells.Text()));
        }
        // The bar is redrawn when its percentage changes; Cancel is seen at every call.
        return dialog_.SetPos(static_cast<int64_t>(progress.doneBlocks)) && !dialog_.PumpMessages();
    }

private:
    CProgressDlg& dialog_;
    bool ranged_ = false;
    // Starts null, so the first call with a cell sets the line.
    const ZQBackup::CBackupCell* shown_ = nullptr;
};

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void RunCardBackup(QWidget* parent, const QString& cardRoot, const CCardBackupServices& services) {
    const QString last = services.settings.BackupFolder();
    // The chooser starts in the last backup folder if it still exists, else in the home folder.
    const QString folder = services.folderChooser.ChooseFolder(
        parent, !last.isEmpty() && QDir(last).exists() ? last : QDir::homePath(), EFolderUse::Backup);
    // An empty answer ends the run with nothing saved and nothing written.
    if (folder.isEmpty()) {
        return;
    }
    // The folder is stored before the backup runs, so it is remembered even if the backup fails.
    services.settings.SetBackupFolder(folder);
    services.settings.Sync();
    ZQBackup::CBackupOptions options;
    options.card = cardRoot.toStdString();
    options.folder = folder.toStdString();

    ZQBackup::CBackupSummary summary;
    {
        CProgressDlg dialog;
        dialog.SetDetail(QString());  // its line is there from the start
        dialog.CreateModeless(QString::fromLatin1(kBackupTitle), parent);
        CBackupProgressWindow window(dialog);
        summary = ZQBackup::RunBackup(options, window);
        dialog.Destroy();
    }
    if (summary.songs.empty() && !summary.failure.Succeeded()) {
        // The folder or the card cannot be used: nothing was done.
        services.messages.ShowWarning(summary.failure.message, summary.failure.detail.Text());
        return;
    }
    QString text;
    QString detail = folder;
    const QString counts = Text(ZQBackup::SummaryText(summary)) + QStringLiteral(".");
    // Where the failures can be read, unless the manifest itself could not be written.
    const ZQApp::CResult& manifest = summary.manifestFailure;
    // This text is used for a failed run, and for a cancelled run only when the manifest itself
    // failed; its reason is the failure's detail, or its message when the detail is empty.
    const QString manifestText =
        manifest.Succeeded()
            ? QStringLiteral("Every failure is listed in ") + Text(summary.manifestPath) + QStringLiteral(".")
            : QStringLiteral("The manifest could not be written (") +
                  Text(manifest.detail.Empty() ? manifest.message : manifest.detail.Text()) +
                  QStringLiteral("); it does not record this run.");
    if (summary.cancelled) {
        text = QStringLiteral("Backup cancelled: ") + counts;
        if (!manifest.Succeeded()) {
            detail += QStringLiteral("\n\n") + manifestText;
        }
    } else if (!summary.failure.Succeeded()) {
        text = QStringLiteral("Card backed up with failures: ") + counts;
        const std::string first = summary.failure.detail.Empty()
                                      ? summary.failure.message
                                      : summary.failure.message + " " + summary.failure.detail.Text();
        detail = Text(first) + QStringLiteral("\n\n") + manifestText;
    } else {
        text = QStringLiteral("Card backed up: ") + counts;
    }
    // A successful run's detail is just the folder path.
    if (services.showSummary(parent, text, detail)) {
        services.openFolder(folder);
    }
}

bool ShowBackupSummary(QWidget* parent, const QString& text, const QString& detail) {
    // The caption is the title of the parent's top-level window; with no parent it is empty.
    const QString caption = parent != nullptr ? parent->window()->windowTitle() : QString();
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton* open = box.addButton(QStringLiteral("&Open Folder"), QMessageBox::ActionRole);
    if (!detail.isEmpty()) {
        box.setInformativeText(detail);
        // Qt's informative label is found by its internal object name; if it is not found, the
        // label keeps Qt's own text format.
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextFormat(Qt::PlainText);  // paths, shown as they are
        }
    }
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    // Only the Open Folder button gives true; OK or closing the box gives false.
    return box.clickedButton() == open;
}

}  // namespace ZQWC
