/*
 * A file dialog built from a filter string and started from the stored preferences, which RunModal
 * saves back after the dialog closes. The toolkit filters and the names shown are kept as parallel
 * lists, so a selected filter maps to a 1-based index. RunModal calls OnOpen, runs the dialog
 * through the runner service and then saves the folder, the file and the filter. accept enters a
 * typed folder name instead of closing the dialog.
 */
#include "ui/FileDlg.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QStandardPaths>

#include "ui/FileDialogRunner.h"
#include "ui/logic/WaveFileFilters.h"

namespace ZQWC {

namespace {

// The toolkit's name for its file dialog's name box.
constexpr const char* kFileNameBoxName = "fileNameEdit";

// Where the dialogs start before any folder was chosen: the user's music, else home.
QString FirstFolder() {
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return !music.isEmpty() && QDir(music).exists() ? music : QDir::homePath();
}

}  // namespace

CFileDlg::CFileDlg(CFileDialogServices services, AcceptMode mode, const std::string& filterString, QWidget* parent)
    : QFileDialog(parent), services_(services), stored_(services.settings.FileDialogPreferences()) {
    // The non-native dialog is required: the code looks up the toolkit's name box and grid layout,
    // which a native dialog does not have.
    setOption(QFileDialog::DontUseNativeDialog);
    // The names are shown as the filter string has them; the patterns stay unseen.
    setOption(QFileDialog::HideNameFilterDetails);
    setAcceptMode(mode);
    QStringList filters;
    for (const CNameFilter& filter : ParseFilterString(filterString)) {
        filters << QString::fromStdString(ToolkitNameFilter(filter));
        filterNames_ << QString::fromStdString(filter.name);
    }
    setNameFilters(filters);

    // OnFolderChanged runs while currentFolder_ still holds the folder being left.
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString& folder) {
        OnFolderChanged(folder);
        currentFolder_ = folder;
    });
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { OnSelectionChanged(path); });
    connect(this, &QFileDialog::filterSelected, this, [this] { OnTypeChanged(FilterIndex()); });
}

CFileDlg::~CFileDlg() = default;

void CFileDlg::ApplyStartValues(int filterIndex) {
    // The stored folder is used only while it still exists; otherwise the dialog starts in the
    // music folder or home. Filter indices are 1-based, so index 1 selects the first filter.
    setDirectory(!stored_.directory.isEmpty() && QDir(stored_.directory).exists() ? stored_.directory : FirstFolder());
    currentFolder_ = directory().absolutePath();
    selectNameFilter(nameFilters().value(filterIndex - 1));
    if (!stored_.file.isEmpty()) {
        selectFile(stored_.file);
    }
    lastTypedName_ = FileNameBoxText();
}

bool CFileDlg::RunModal() {
    OnOpen();
    // Any result other than Accepted counts as not confirmed. Preferences are saved in both cases,
    // but a file name only when confirmed.
    const bool confirmed = services_.runner.Run(*this) == QDialog::Accepted;
    SavePreferences(confirmed);
    return confirmed;
}

void CFileDlg::SavePreferences(bool confirmed) {
    CFileDialogPreferences preferences;
    // The folder of the file chosen, which a full path typed as the name may put
    // elsewhere than the folder shown.
    preferences.directory =
        confirmed && !PathName().isEmpty() ? QFileInfo(PathName()).absolutePath() : directory().absolutePath();
    preferences.file = confirmed ? FileName() : QString();
    preferences.filter = FilterIndex();
    services_.settings.SetFileDialogPreferences(preferences);
    services_.settings.Sync();
}

// The first selected file, or an empty text when there is none.
QString CFileDlg::PathName() const { return selectedFiles().value(0); }

QString CFileDlg::FileName() const { return QFileInfo(PathName()).fileName(); }

int CFileDlg::FilterIndex() const {
    // The toolkit answers with the name as shown, or with the whole filter.
    const QString selected = selectedNameFilter();
    qsizetype index = filterNames_.indexOf(selected);
    if (index < 0) {
        index = nameFilters().indexOf(selected);
    }
    // For example, with names "Wave" and "AIFF", selecting "AIFF" gives 2; an unrecognized answer
    // falls back to 1.
    return index < 0 ? 1 : static_cast<int>(index) + 1;
}

// A typed name that is a folder, taken relative to the current directory, is entered just as the
// directoryEntered handler does, and the dialog stays open. Any other name, or an empty box, is
// accepted normally.
void CFileDlg::accept() {
    const QString name = FileNameBoxText();
    if (!name.isEmpty()) {
        const QFileInfo named(directory(), name);
        if (named.isDir()) {
            const QString folder = named.absoluteFilePath();
            setDirectory(folder);
            OnFolderChanged(folder);
            currentFolder_ = folder;
            return;
        }
    }
    QFileDialog::accept();
}

// Null when the toolkit's name box is not found; the callers below check for it.
QLineEdit* CFileDlg::FileNameBox() const { return findChild<QLineEdit*>(QString::fromLatin1(kFileNameBoxName)); }

QString CFileDlg::FileNameBoxText() const {
    const QLineEdit* box = FileNameBox();
    return box != nullptr ? box->text() : QString();
}

void CFileDlg::SetFileNameBoxText(const QString& text) {
    if (QLineEdit* box = FileNameBox()) {
        box->setText(text);
    }
}

// Null when the dialog's layout is not a grid.
QGridLayout* CFileDlg::Grid() const { return qobject_cast<QGridLayout*>(layout()); }

}  // namespace ZQWC
