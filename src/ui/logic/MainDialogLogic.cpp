#include "ui/logic/MainDialogLogic.h"

#include "cardfs/CardPath.h"
#include "cardfs/ResultCode.h"
#include "cardfs/SongList.h"
#include "ui/logic/IMessageSink.h"

namespace ZQWC {

namespace {

constexpr const char* kNoSongMessage = "No song";

// The song a card opens with: the lowest-numbered one that can be read, or the lowest of
// all when none can (loading it then says why).
uint16_t FirstSong(const ZQLib::ZQ::CSongList& songs) {
    for (const auto& [number, info] : songs) {
        if (info.IsReadable()) {
            return number;
        }
    }
    return songs.begin()->first;
}

}  // namespace

CMainDialogLogic::CMainDialogLogic(IMainDialogView& view, IMessageSink& messages)
    : view_(view), messages_(messages), matrix_(volume_.selectedCells) {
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
    if (LoadCard(root, kFirstSong, opened_)) {
        ApplyModelLinks();
    }
    EnableStereoLinkButtons(Mode() != EFunctionMode::Import);
}

void CMainDialogLogic::SongChosen(uint16_t number) {
    matrix_.ClearSelection();
    if (LoadCard(volume_.drive, number, true)) {
        ApplyModelLinks();
    }
    EnableStereoLinkButtons(Mode() != EFunctionMode::Import);
}

bool CMainDialogLogic::LoadCard(const std::string& drive, int songNumber, bool reportErrors) {
    volume_.drive = drive;
    volume_.dataDirectory = std::string(ZQLib::ZQ::kDataDirectory);
    if (!volume_.LoadCard()) {
        return FailLoad(reportErrors, volume_.LastMessage(), volume_.lastDetail.Text(), false);
    }
    if (volume_.songList->empty()) {
        return FailLoad(reportErrors, kNoSongMessage, {}, true);
    }
    const uint16_t number = songNumber == kFirstSong ? FirstSong(*volume_.songList) : static_cast<uint16_t>(songNumber);
    if (!volume_.LoadSong(number)) {
        return FailLoad(reportErrors, volume_.LastMessage(), volume_.lastDetail.Text(), true);
    }
    // What became of an import that a crash interrupted: always worth telling.
    if (!volume_.lastNote.Empty()) {
        messages_.ShowWarning(volume_.lastNote.Text(), {});
    }
    FillSongList(true);
    for (const CSongEntry& entry : controls_.songEntries) {
        if (entry.number == number) {
            controls_.selectedSong = number;
            break;
        }
    }
    view_.SongListChanged();
    ShowSongInformation(true);
    EnableGo(matrix_.Selection().Count() != 0);
    return true;
}

bool CMainDialogLogic::FailLoad(bool reportErrors, const std::string& message, const std::string& detail,
                                bool cardOpen) {
    if (reportErrors) {
        messages_.ShowWarning(message, detail);
    }
    // Whatever song was loaded before belongs to a card that is no longer shown.
    volume_.song.reset();
    FillSongList(cardOpen);
    ShowSongInformation(false);
    EnableGo(false);
    return false;
}

void CMainDialogLogic::FillSongList(bool enable) {
    controls_.songSelectorEnabled = enable;
    controls_.selectedSong.reset();
    controls_.songEntries.clear();
    if (enable && volume_.songList) {
        controls_.songEntries = SongEntries(*volume_.songList);
    }
    view_.SongListChanged();
}

void CMainDialogLogic::ShowSongInformation(bool enable) {
    const ZQLib::ZQ::CSong* song = enable ? volume_.song.get() : nullptr;
    controls_.songInformationEnabled = song != nullptr;
    controls_.product = song != nullptr ? song->info.ModelNameText() : std::string();
    controls_.dataType = song != nullptr ? ZQLib::ZQ::DataTypeName(song->info.dataType) : "";
    matrix_.ShowSong(song);
    view_.ControlsChanged();
}

void CMainDialogLogic::EnableStereoLinkButtons(bool enable) {
    controls_.linkEnabled = ZQApp::CPairStates{};
    if (enable && SongLoaded()) {
        controls_.linkEnabled = ZQApp::UsableLinks(ZQApp::UsableTrackCount(*volume_.song));
    }
    view_.ControlsChanged();
}

void CMainDialogLogic::ApplyModelLinks() {
    if (!SongLoaded()) {
        return;
    }
    if (const auto links = ZQApp::ModelDefaultLinks(volume_.song->info.model)) {
        for (int pair = 0; pair < kStereoPairCount; ++pair) {
            matrix_.SetLinkOn(pair, (*links)[pair]);
        }
    }
}

void CMainDialogLogic::EnableGo(bool enable) {
    controls_.goEnabled = enable && SongLoaded() && matrix_.Selection().Count() != 0;
    view_.ControlsChanged();
}

void CMainDialogLogic::ExportPressed() {
    if (Mode() != EFunctionMode::Export) {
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

void CMainDialogLogic::CellToggled(int cell) {
    matrix_.Command(VtrackOfCell(cell), TrackOfCell(cell));
    EnableGo(matrix_.Selection().Count() != 0);
}

}  // namespace ZQWC
