/*
 * Holds the main dialog's state without its window and keeps that state in step with what is
 * loaded. Control handlers change the card session and the track matrix, then refresh the controls
 * through FillSongList, ShowSongInformation, EnableStereoLinkButtons and EnableGo. Each of these
 * rewrites its part of the controls and then notifies the view. Every card or song load runs
 * through LoadCard. Each failure runs through FailLoad, which closes the song and shows the
 * dialog's no-song state. Warnings go to the message sink only when the caller asks for them.
 */
#include "ui/logic/MainDialogLogic.h"

#include <cctype>

#include "cardfs/SongList.h"
#include "ui/logic/IMessageSink.h"

namespace ZQWC {

namespace {

constexpr const char* kNoSongMessage = "No song";

// A note on a song that was put right when it was opened, as a message box gives it:
// the remark as the main text, what it concerned below.
std::string NoteText(const std::string& reason) {
    // The remark gets its first letter capitalized and a full stop added: "import was undone"
    // becomes "Import was undone.". An empty remark stays empty.
    std::string text = reason;
    if (!text.empty()) {
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        text += ".";
    }
    return text;
}

}  // namespace

CMainDialogLogic::CMainDialogLogic(IMainDialogView& view, IMessageSink& messages)
    : view_(view), messages_(messages), matrix_(session_.Volume().selectedCells) {
    matrix_.SetView(&view_);
}

void CMainDialogLogic::BeginOpening() {
    opened_ = false;
    FillSongList(false);
    ShowSongInformation(false);
    EnableGo(false);
    EnableStereoLinkButtons(Mode() != EFunctionMode::Import);
}

void CMainDialogLogic::DriveChosen(const std::string& root) {
    matrix_.ClearSelection();
    // Load failures are reported only once FinishOpening has run. The model's default links are
    // applied only after a successful load.
    if (LoadCard(root, kFirstSong, opened_)) {
        ApplyModelLinks();
    }
    EnableStereoLinkButtons(Mode() != EFunctionMode::Import);
}

void CMainDialogLogic::SongChosen(uint16_t number) {
    matrix_.ClearSelection();
    // Picking a song reopens the card at the current root and always reports failures.
    if (LoadCard(session_.Root(), number, true)) {
        ApplyModelLinks();
    }
    EnableStereoLinkButtons(Mode() != EFunctionMode::Import);
}

bool CMainDialogLogic::LoadCard(const std::string& drive, int songNumber, bool reportErrors) {
    // The counter also grows on failed loads, because a failed load changes what is shown as well.
    ++loads_;
    // A card that went away is said to be gone, not to be no card at all.
    if (ZQLib::CResultDetail gone; drive == lastCard_.root && !CardStillThere(lastCard_, gone)) {
        ZQApp::CResult failure;
        failure.message = kCardGoneMessage;
        failure.detail = gone;
        return FailLoad(reportErrors, failure, false);
    }
    if (const ZQApp::CResult opened = session_.OpenCard(drive); !opened.Succeeded()) {
        lastCard_ = {};
        return FailLoad(reportErrors, opened, false);
    }
    lastCard_ = CCardPlace::Of(session_);
    const std::optional<uint16_t> first = session_.FirstSong();
    // The card opened but holds no song, so the song list stays enabled (cardOpen is true).
    if (!first) {
        ZQApp::CResult noSong;
        noSong.message = kNoSongMessage;
        return FailLoad(reportErrors, noSong, true);
    }
    const uint16_t number = songNumber == kFirstSong ? *first : static_cast<uint16_t>(songNumber);
    const ZQApp::CResult loaded = session_.OpenSong(number);
    if (!loaded.Succeeded()) {
        return FailLoad(reportErrors, loaded, true);
    }
    ShowNote(loaded.note);
    FillSongList(true);
    // A number missing from the list leaves no entry selected, since FillSongList has already
    // reset the selection.
    for (const CSongEntry& entry : controls_.songEntries) {
        if (entry.number == number) {
            controls_.selectedSong = number;
            break;
        }
    }
    // FillSongList has already notified the view, but the selection changed after that, so the
    // view is notified again.
    view_.SongListChanged();
    ShowSongInformation(true);
    EnableGo(matrix_.Selection().Count() != 0);
    return true;
}

bool CMainDialogLogic::FailLoad(bool reportErrors, const ZQApp::CResult& failure, bool cardOpen) {
    if (reportErrors) {
        messages_.ShowWarning(failure.message, failure.detail.Text());
    }
    // Whatever song was loaded before belongs to a card that is no longer shown.
    session_.CloseSong();
    FillSongList(cardOpen);
    ShowSongInformation(false);
    EnableGo(false);
    return false;
}

void CMainDialogLogic::ShowNote(const ZQLib::CResultDetail& note) {
    // What became of an import that a crash interrupted: always worth telling.
    if (!note.Empty()) {
        messages_.ShowWarning(NoteText(note.reason), note.subject);
    }
}

void CMainDialogLogic::FillSongList(bool enable) {
    controls_.songSelectorEnabled = enable;
    controls_.selectedSong.reset();
    controls_.songEntries.clear();
    // A missing song list leaves the entries empty even when enabled.
    if (enable && session_.Songs() != nullptr) {
        controls_.songEntries = SongEntries(*session_.Songs());
    }
    view_.SongListChanged();
}

void CMainDialogLogic::ShowSongInformation(bool enable) {
    const ZQLib::ZQ::CSong* song = enable ? session_.Song() : nullptr;
    // With no song, the information fields are blanked and the matrix is shown empty.
    controls_.songInformationEnabled = song != nullptr;
    controls_.product = song != nullptr ? song->info.ModelNameText() : std::string();
    controls_.dataType = song != nullptr ? ZQLib::ZQ::DataTypeName(song->info.dataType) : "";
    matrix_.ShowSong(song);
    view_.ControlsChanged();
}

void CMainDialogLogic::EnableStereoLinkButtons(bool enable) {
    // All links are switched off first, so a disabled or songless state never keeps old buttons
    // enabled.
    controls_.linkEnabled = ZQApp::CPairStates{};
    if (enable && SongLoaded()) {
        controls_.linkEnabled = ZQApp::UsableLinks(ZQApp::UsableTrackCount(*session_.Song()));
    }
    view_.ControlsChanged();
}

void CMainDialogLogic::ApplyModelLinks() {
    if (!SongLoaded()) {
        return;
    }
    // For a model without default links, the current link state stays as it is.
    if (const auto links = ZQApp::ModelDefaultLinks(session_.Song()->info.model)) {
        for (int pair = 0; pair < kStereoPairCount; ++pair) {
            matrix_.SetLinkOn(pair, (*links)[pair]);
        }
    }
}

void CMainDialogLogic::EnableGo(bool enable) {
    // The caller's flag is only one of three conditions; GO also needs a loaded song and a
    // non-empty selection.
    controls_.goEnabled = enable && SongLoaded() && matrix_.Selection().Count() != 0;
    view_.ControlsChanged();
}

void CMainDialogLogic::ExportPressed() {
    if (Mode() != EFunctionMode::Export) {
        // Switching modes drops the selection; pressing the mode that is already active keeps it.
        matrix_.ClearSelection();
    }
    matrix_.SetMode(EFunctionMode::Export);
    controls_.exportAllEnabled = true;
    EnableStereoLinkButtons(true);
    EnableGo(matrix_.Selection().Count() != 0);
}

void CMainDialogLogic::ImportPressed() {
    if (Mode() != EFunctionMode::Import) {
        matrix_.ClearSelection();
    }
    matrix_.SetMode(EFunctionMode::Import);
    controls_.exportAllEnabled = false;
    EnableStereoLinkButtons(false);
    EnableGo(matrix_.Selection().Count() != 0);
}

void CMainDialogLogic::StereoLinkPressed(int pair) {
    // The press is ignored outside export mode and for a pair whose link button is disabled.
    if (Mode() != EFunctionMode::Export || !controls_.linkEnabled[pair]) {
        return;
    }
    matrix_.PressStereoLink(pair);
    EnableGo(matrix_.Selection().Count() != 0);
}

void CMainDialogLogic::ExportAllPressed() {
    if (Mode() == EFunctionMode::Export) {
        matrix_.ExportAll();
    }
    EnableGo(matrix_.Selection().Count() != 0);
}

void CMainDialogLogic::ClearSelectionPressed() {
    matrix_.ClearSelection();
    EnableGo(false);
}

bool CMainDialogLogic::ChooseImportTarget(int cell) {
    if (Mode() != EFunctionMode::Import || !SongLoaded() || cell < 0 || cell >= kCellCount ||
        !matrix_.Cell(cell).enabled) {
        return false;
    }
    const CCell here = CCell::FromIndex(cell);
    const CTrackMatrixModel& matrix = matrix_;
    // A cell whose partner is also selected keeps its pair as the target. Otherwise the selection
    // is replaced by a click on this cell alone.
    const bool inSelectedPair = matrix.Cell(cell).selected && matrix.Cell(here.Partner().Index()).selected;
    if (!inSelectedPair) {
        matrix_.ClearSelection();
        matrix_.ClickCell(cell);
    }
    EnableGo(matrix_.Selection().Count() != 0);
    // The result is whether anything ended up selected, since the click itself may select nothing.
    return matrix_.Selection().Count() != 0;
}

void CMainDialogLogic::CardGone() {
    // lastCard_ is kept, so reopening the same root later reports the card as gone.
    matrix_.ClearSelection();
    session_.CloseSong();
    FillSongList(false);
    ShowSongInformation(false);
    EnableGo(false);
    EnableStereoLinkButtons(false);
}

void CMainDialogLogic::CellToggled(int cell) {
    // The cell index is split into its V-track and track before it is passed to the matrix.
    matrix_.Command(CCell::FromIndex(cell).vtrack, CCell::FromIndex(cell).track);
    EnableGo(matrix_.Selection().Count() != 0);
}

void CMainDialogLogic::SelectCell(int cell) {
    if (!SongLoaded() || cell < 0 || cell >= kCellCount) {
        return;
    }
    const CTrackCell& state = matrix_.Cell(cell);
    // Disabled cells and cells already selected are skipped, because a click would drop a selected
    // one. In export mode, unrecorded cells are skipped too.
    if (!state.enabled || state.selected || (state.exportMode && !state.recorded)) {
        return;
    }
    matrix_.ClickCell(cell);
    EnableGo(matrix_.Selection().Count() != 0);
}

}  // namespace ZQWC
