#pragma once

#include <QDialog>

#include <array>

#include "ui/ConversionCommands.h"
#include "ui/MainDialogServices.h"
#include "ui/TrackButton.h"
#include "ui/TrackButtonMatrix.h"
#include "ui/logic/MainDialogLogic.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QToolButton;

namespace ZQWC {

class CDriveSelector;
class CFunctionButton;
class CPictureButton;
class CStereoLinkButton;

// The program's main window: drive and song selectors, the song's information, the
// function buttons, the track selection matrix with its stereo links, GO and EXIT.
// It only draws and forwards; CMainDialogLogic decides.
class CZQWCDlg : public QDialog, private IMainDialogView {
    Q_OBJECT
public:
    static const QString kTitle;
    static const QString kAboutEntryText;
    static const QString kBackUpEntryText;

    // Turns the cells' clicks into the selection.
    class CTrackButtonCommander : public CTrackButton::ICommander {
    public:
        explicit CTrackButtonCommander(CZQWCDlg& dialog) : dialog_(dialog) {}
        void Command(CTrackButton& cell) override;

    private:
        CZQWCDlg& dialog_;
    };

    explicit CZQWCDlg(CMainDialogServices services, QWidget* parent = nullptr);
    ~CZQWCDlg() override;

    // GO in export mode: writes the selected cells to wave files.
    virtual void RunExport();
    // GO in import mode: converts a wave file into the selected cells.
    virtual void RunImport();

    // Asked by a second start of the program: show this window in front.
    void BringToFront();
    // Opens the card that `folder` (or a file) lies in, as "Other folder…" in the drive
    // list does.
    void OpenCardFolder(const QString& folder);
    // Shows the about box modally.
    void ShowAboutBox();
    // "Back Up Whole Card…": every recorded cell of every song of the open card into a
    // folder the user chooses.
    void OnBackUpWholeCard();

    const CMainDialogLogic& Logic() const { return logic_; }
    CMainDialogLogic& Logic() { return logic_; }
    ZQApp::CCardSession& Session() { return logic_.Session(); }
    ZQLib::ZQ::CCardVolume& Volume() { return logic_.Session().Volume(); }

    // The controls, for the program's own tests.
    CDriveSelector* DriveSelector() const { return driveSelector_; }
    QComboBox* SongSelector() const { return songSelector_; }
    QLineEdit* ProductField() const { return product_; }
    QLineEdit* DataTypeField() const { return dataType_; }
    CPictureButton* GoButton() const { return go_; }
    CPictureButton* ExitButton() const { return exit_; }
    CPictureButton* ExportAllButton() const { return exportAll_; }
    CFunctionButton* ExportButton() const { return export_; }
    CFunctionButton* ImportButton() const { return import_; }
    CStereoLinkButton* LinkButton(int pair) const { return links_[pair]; }
    const CTrackButtonMatrix& Matrix() const { return matrix_; }
    QMenu* WindowMenu() const { return windowMenu_; }
    // Where the link bar of the pair starting at `firstTrack` lies in row `vtrack`.
    QRect LinkBarRect(int vtrack, int firstTrack) const;

    void done(int result) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // IMainDialogView
    void CellChanged(int cell) override;
    void LinkBarChanged(int vtrack, int firstTrack) override;
    void LinkButtonChanged(int pair) override;
    void SongListChanged() override;
    void ControlsChanged() override;

    void CreateControls();
    void CreateWindowMenu();
    void Open();
    void OnDriveChosen(const QString& root);
    void OnSongChosen(int index);
    void OnGo();
    void SaveCardFolders();
    // The grille under the track numbers and the link bars of selected pairs.
    void PaintDecorations(QPainter& painter);
    void SavePreferences();

    CMainDialogServices services_;
    CMainDialogLogic logic_;
    CTrackButtonMatrix matrix_;
    CTrackButtonCommander commander_;
    CConversionCommands commands_;
    bool preferencesSaved_ = false;

    CDriveSelector* driveSelector_ = nullptr;
    QComboBox* songSelector_ = nullptr;
    QLineEdit* product_ = nullptr;
    QLineEdit* dataType_ = nullptr;
    CPictureButton* exportAll_ = nullptr;
    CPictureButton* go_ = nullptr;
    CPictureButton* exit_ = nullptr;
    CFunctionButton* export_ = nullptr;
    CFunctionButton* import_ = nullptr;
    std::array<CStereoLinkButton*, kStereoPairCount> links_{};
    std::array<QLabel*, kTrackCount> trackNumbers_{};
    QWidget* decorations_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    QMenu* windowMenu_ = nullptr;
};

}  // namespace ZQWC
