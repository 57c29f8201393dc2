#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/CardSession.h"
#include "app/SongCells.h"
#include "ui/logic/CardState.h"
#include "ui/logic/IMatrixView.h"
#include "ui/logic/SongEntry.h"
#include "ui/logic/TrackMatrixModel.h"

namespace ZQWC {

class IMessageSink;

// What the main dialog shows besides the cells.
struct CMainDialogControls {
    bool songSelectorEnabled = false;
    std::vector<CSongEntry> songEntries;
    std::optional<uint16_t> selectedSong;  // none: no entry selected
    bool songInformationEnabled = false;
    std::string product;
    std::string dataType;
    bool goEnabled = false;
    bool exportAllEnabled = true;
    ZQApp::CPairStates linkEnabled{};
};

// The main dialog's view: told when what it shows has changed.
class IMainDialogView : public IMatrixView {
public:
    // The song selector's entries, selection or enabled state.
    virtual void SongListChanged() = 0;
    // The song information fields, GO, EXPORT_ALL, the function and link buttons.
    virtual void ControlsChanged() = 0;
};

// The main dialog without its window: owns the card session (and so the card volume)
// and the track matrix, opens cards and songs, and keeps the controls in the state that
// fits what is loaded.
class CMainDialogLogic {
public:
    static constexpr int kFirstSong = -1;

    CMainDialogLogic(IMainDialogView& view, IMessageSink& messages);
    CMainDialogLogic(const CMainDialogLogic&) = delete;
    CMainDialogLogic& operator=(const CMainDialogLogic&) = delete;

    // Before the dialog is shown: nothing loaded; failures go unreported until
    // FinishOpening.
    void BeginOpening();
    void FinishOpening() { opened_ = true; }

    // Handlers of the dialog's controls.
    void DriveChosen(const std::string& root);
    void SongChosen(uint16_t number);
    void ExportPressed();
    void ImportPressed();
    void StereoLinkPressed(int pair);
    void ExportAllPressed();
    // A cell toggled itself by a click or the space key.
    void CellToggled(int cell);
    // Empties the selection, in either mode.
    void ClearSelectionPressed();
    // In import mode, makes the cell the import's target: the selected pair it belongs
    // to, or else the cell alone. False when the cell cannot take an import.
    bool ChooseImportTarget(int cell);
    // The card shown went away (taken out, its folder deleted): the dialog shows what it
    // shows for a card that cannot be opened, without a message.
    void CardGone();
    // The song overview chose a cell: it is selected as a click on it selects it, unless
    // it is selected already (a click would drop it) or cannot be.
    void SelectCell(int cell);

    // (Re)opens the card below `drive` and loads the song with that number, or for
    // kFirstSong the first song of the list that can be read.
    bool LoadCard(const std::string& drive, int songNumber, bool reportErrors);

    void FillSongList(bool enable);
    void ShowSongInformation(bool enable);
    void EnableStereoLinkButtons(bool enable);
    void ApplyModelLinks();
    void EnableGo(bool enable);

    // Tells the user a note on an operation that succeeded, when there is one: what
    // became of an import that a crash interrupted.
    void ShowNote(const ZQLib::CResultDetail& note);

    const CMainDialogControls& Controls() const { return controls_; }
    const CTrackMatrixModel& Matrix() const { return matrix_; }
    CTrackMatrixModel& Matrix() { return matrix_; }
    ZQApp::CCardSession& Session() { return session_; }
    const ZQApp::CCardSession& Session() const { return session_; }
    EFunctionMode Mode() const { return matrix_.Mode(); }
    bool SongLoaded() const { return session_.Song() != nullptr; }
    bool Opened() const { return opened_; }
    // Where the card opened last lies; kept after it went away, so that opening it again
    // can say so.
    const CCardPlace& LastCard() const { return lastCard_; }
    // A card is shown: its song list can be chosen from.
    bool CardShown() const { return controls_.songSelectorEnabled; }
    // Counts the loads of a card and song: what is shown may have changed when it moved.
    uint64_t Loads() const { return loads_; }

private:
    bool FailLoad(bool reportErrors, const ZQApp::CResult& failure, bool cardOpen);

    IMainDialogView& view_;
    IMessageSink& messages_;
    bool opened_ = false;
    uint64_t loads_ = 0;
    ZQApp::CCardSession session_;
    CCardPlace lastCard_;
    CTrackMatrixModel matrix_;
    CMainDialogControls controls_;
};

}  // namespace ZQWC
