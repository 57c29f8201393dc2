#pragma once

#include <QFileDialog>
#include <QString>

#include <string>

#include "ui/ProgramSettings.h"

class QGridLayout;
class QLineEdit;

namespace ZQWC {

class IFileDialogRunner;

// What a file dialog needs from outside: the settings file and how it is shown.
struct CFileDialogServices {
    CProgramSettings& settings;
    IFileDialogRunner& runner;
};

// The toolkit's own file dialog (never the desktop's, which cannot take the program's
// panel), remembering its folder, file name and filter in the settings file: read when
// it is made, written at the end of every run, confirmed or not.
class CFileDlg : public QFileDialog {
    Q_OBJECT
public:
    // `filterString` holds name|pattern| pairs closed by one more "|".
    CFileDlg(CFileDialogServices services, AcceptMode mode, const std::string& filterString, QWidget* parent);
    ~CFileDlg() override;

    // Shows the dialog until the user closes it; true when a file was confirmed.
    bool RunModal();

    // The chosen file with its folder, and without it.
    QString PathName() const;
    QString FileName() const;
    // The 1-based index of the filter in use.
    int FilterIndex() const;
    // The folder the dialog shows.
    QString CurrentFolder() const { return currentFolder_; }
    // The file name box, which the user types into.
    QLineEdit* FileNameBox() const;

public Q_SLOTS:
    // A folder, or a link to one, named in the file name box is entered, as a folder
    // chosen in the list is; anything else is the toolkit's to check and confirm.
    void accept() override;

protected:
    // What the dialog remembered when it was made.
    const CFileDialogPreferences& StoredPreferences() const { return stored_; }
    // Shows the stored folder and file name and selects the filter of that index.
    void ApplyStartValues(int filterIndex);

    // Notifications for the dialogs built on this one.
    // Before the dialog is shown.
    virtual void OnOpen() {}
    // The dialog shows another folder; CurrentFolder() still names the former one.
    virtual void OnFolderChanged(const QString& /*folder*/) {}
    // The user selected another entry of the folder's list.
    virtual void OnSelectionChanged(const QString& /*path*/) {}
    // The user chose the filter of that 1-based index.
    virtual void OnTypeChanged(int /*filterIndex*/) {}

    QString FileNameBoxText() const;
    void SetFileNameBoxText(const QString& text);
    // The dialog's own grid, below which the panels add their rows.
    QGridLayout* Grid() const;

    // The name in the box when the selection last changed: what the user means to
    // save as, put back when a link to a folder took its place.
    QString lastTypedName_;

private:
    void SavePreferences(bool confirmed);

    CFileDialogServices services_;
    CFileDialogPreferences stored_;
    QStringList filterNames_;  // as the type list shows them
    QString currentFolder_;
};

}  // namespace ZQWC
