#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ui/ConversionCommands.h"
#include "ui/MainDialogServices.h"
#include "ui/TrackButton.h"
#include "ui/TrackButtonMatrix.h"
#include "ui/logic/MainDialogLogic.h"
#include "ui/logic/StatusText.h"

class QAction;
class QComboBox;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPainter;
class QTemporaryDir;
class QToolButton;

namespace ZQWC {

class CDriveSelector;
class CFunctionButton;
class CPictureButton;
class CMountWatcher;
class CStatusLine;
class CSongOverviewWindow;
class CStereoLinkButton;

// The program's main window: drive and song selectors, the song's information, the
// function buttons, the track selection matrix with its stereo links, GO and EXIT, with
// a menu bar above them and a status line below. It only draws and forwards;
// CMainDialogLogic decides.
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
    // The same with `file`, dropped on the window, in place of the file the open dialog
    // asks for.
    virtual void RunImportOf(const QString& file);

    // Asked by a second start of the program: show this window in front.
    void BringToFront();
    // Opens the card that `folder` (or a file) lies in, as "Other folder…" in the drive
    // list does.
    void OpenCardFolder(const QString& folder);
    // Shows the about box modally.
    void ShowAboutBox();
    // Lists the mounted volumes again, keeping the entry chosen while it is there.
    void RefreshVolumes();
    // Looks whether the card shown is still there; once it is gone, the drive list and
    // the matrix show so. While a command runs, the look waits until it is over.
    void CheckCardStillThere();
    // Opens the song overview window on the current song, or brings it to the front.
    void OnSongOverview();
    // "Back Up Whole Card…": every recorded cell of every song of the open card into a
    // folder the user chooses.
    void OnBackUpWholeCard();

    // A command that uses the card runs (a conversion, the export of a drag, a backup):
    // the window is disabled, but its watchers and timers are not, and what would change
    // the card or the song shown waits until the command is over.
    bool Busy() const { return busy_; }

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
    QMenuBar* MenuBar() const { return menuBar_; }
    CStatusLine* StatusLine() const { return statusLine_; }
    // The menu bar's entries.
    QAction* OpenCardFolderAction() const { return openCardFolder_; }
    QMenu* RecentMenu() const { return recentMenu_; }
    QAction* ExportSelectedAction() const { return exportSelected_; }
    QAction* ImportAction() const { return importFile_; }
    QAction* BackUpCardAction() const { return backUpCard_; }
    QAction* QuitAction() const { return quit_; }
    QAction* SelectAllRecordedAction() const { return selectAllRecorded_; }
    QAction* ClearSelectionAction() const { return clearSelection_; }
    QAction* BestEncoderAction() const { return bestEncoder_; }
    QAction* AboutAction() const { return about_; }
    // The area holding the controls as the dialog lays them out, between the menu bar
    // and the status line.
    QWidget* Face() const { return face_; }
    // The cell under `position` (in the dialog's coordinates), or -1.
    int CellAt(const QPoint& position) const;
    QAction* SongOverviewAction() const { return songOverview_; }
    // The song overview window, once opened.
    CSongOverviewWindow* OverviewWindow() const { return overview_; }
    // Where the link bar of the pair starting at `firstTrack` lies in row `vtrack`, on
    // the face.
    QRect LinkBarRect(int vtrack, int firstTrack) const;

    void done(int result) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // IMainDialogView
    void CellChanged(int cell) override;
    void LinkBarChanged(int vtrack, int firstTrack) override;
    void LinkButtonChanged(int pair) override;
    void SongListChanged() override;
    void ControlsChanged() override;

    // Runs `command` as the one command of the window: refused while another runs. The
    // menu's commands are disabled meanwhile; a card that went away is looked at after.
    void RunAlone(const std::function<void()>& command);
    void CreateControls();
    void CreateWindowMenu();
    // The menu bar. Each entry is one action added here.
    void CreateMenus();
    void FillRecentMenu();
    void UpdateActions();
    void UpdateCardState();
    void WatchCard();
    void ShowStatus(const CStatusMessage& message);
    // The one file a drag carries, when it is a file an import could read.
    static QString DraggedFile(const QMimeData* data);
    // A press on a selected cell while exporting: the start of a drag out, or a click.
    bool FilterCellMouse(CTrackButton& cell, QEvent* event);
    void DragSelectionOut();
    void Open();
    void OnDriveChosen(const QString& root);
    void OnSongChosen(int index);
    void OnGo();
    void SaveCardFolders();
    // The grille under the track numbers and the link bars of selected pairs.
    void PaintDecorations(QPainter& painter);
    void SavePreferences();
    // The overview window follows the song shown, and the cells' tooltips describe it.
    void ShowSongInOverview();
    void UpdateCellToolTip(int cell);

    CMainDialogServices services_;
    CMainDialogLogic logic_;
    CTrackButtonMatrix matrix_;
    CTrackButtonCommander commander_;
    CConversionCommands commands_;
    bool preferencesSaved_ = false;
    bool busy_ = false;
    bool cardCheckWaiting_ = false;  // the card's watchers spoke while a command ran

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

    QWidget* face_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    CStatusLine* statusLine_ = nullptr;
    QAction* openCardFolder_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QAction* exportSelected_ = nullptr;
    QAction* importFile_ = nullptr;
    QAction* backUpCard_ = nullptr;
    QAction* quit_ = nullptr;
    QAction* selectAllRecorded_ = nullptr;
    QAction* clearSelection_ = nullptr;
    QAction* bestEncoder_ = nullptr;
    QAction* about_ = nullptr;

    CMountWatcher* mountWatcher_ = nullptr;
    QFileSystemWatcher* cardWatcher_ = nullptr;

    // A press on a selected cell, held back until it turns out to be a click or a drag.
    CTrackButton* pressedCell_ = nullptr;
    QPoint pressPosition_;
    bool replayingPress_ = false;
    // The folders of the drags out, each holding the files of one drag: a file manager
    // may copy them long after the drop, so they all stay until the program ends.
    std::vector<std::unique_ptr<QTemporaryDir>> dragFolders_;
    QAction* songOverview_ = nullptr;
    CSongOverviewWindow* overview_ = nullptr;
    uint64_t overviewLoads_ = UINT64_MAX;  // the load the overview and the cells' tooltips show
};

}  // namespace ZQWC
