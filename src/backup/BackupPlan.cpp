/*
 * Plans the backup of a card. For each song the card lists, it opens the song and decides which
 * cells, or stereo pairs, each get one file. For each file it picks a name, a length in blocks and
 * a fingerprint of the take events it is made from, so that a later run can compare it with the
 * manifest's earlier entry. ManifestEntry turns a file's outcome in this run back into a manifest
 * entry.
 */
#include "backup/BackupPlan.h"

#include <cstdio>
#include <string_view>

#include "app/CardSession.h"
#include "app/Fnv1a.h"
#include "app/OutputNames.h"
#include "app/SongCells.h"
#include "cardfs/Song.h"
#include "cardfs/SongList.h"

namespace ZQBackup {

using ZQApp::CCell;
using ZQApp::CCellOrPair;
using namespace ZQLib::ZQ;

namespace {

// A fingerprint as the manifest keeps it: 16 hexadecimal digits. 64 bits tell one set
// of events from another.
std::string FingerprintText(const ZQApp::CFnv1a& fingerprint) {
    // 17 bytes hold the 16 zero-padded digits plus the terminator; for example, a value of 0xABC
    // gives "0000000000000abc".
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(fingerprint.Value()));
    return text;
}

// Adds the events of a cell's list, in play order, as far as the list's count goes.
void AddCellEvents(ZQApp::CFnv1a& fingerprint, const CSong& song, int cell) {
    // The count is hashed even for an empty list, so an empty cell still changes the fingerprint.
    const CEventList& list = song.CellList(cell);
    fingerprint.AddNumber(list.count, 2);
    if (list.IsEmpty()) {
        return;
    }
    uint16_t slot = list.head;
    // The walk stops after `count` events or at the first invalid slot, so a broken or circular
    // chain hashes at most `count` events and cannot loop forever.
    for (uint16_t seen = 0; seen < list.count && song.IsValidSlot(slot); ++seen) {
        const CTakeEvent& event = song.slots[slot];
        fingerprint.AddNumber(event.flags, 1);
        fingerprint.AddNumber(event.dataType, 1);
        fingerprint.AddNumber(event.take, 2);
        fingerprint.AddNumber(event.firstCluster, 4);
        fingerprint.AddNumber(event.takeOffset, 4);
        fingerprint.AddNumber(event.start, 4);
        fingerprint.AddNumber(event.length, 4);
        slot = event.next;
    }
}

// The file of `cells`: the song's number as the chosen name, with the cell's suffix.
std::string CellFileName(uint16_t number, const CCellOrPair& cells, EWaveFileType type) {
    char base[16];
    // Song 1 gives "0001"; 16 bytes hold any uint16_t, and numbers above 9999 simply print more
    // digits.
    std::snprintf(base, sizeof(base), "%04u", static_cast<unsigned>(number));
    const std::string extension = type == EWaveFileType::Aiff ? ".aif" : ".wav";
    return ZQApp::BuildExportFileName(base + extension, cells.cell.vtrack, cells.cell.track, cells.paired);
}

bool HasAudio(const CSong& song, CCell cell) {
    // A cell needs a played extent ending after block 0, so an available cell whose events all end
    // at the song's start gets no file.
    return ZQApp::IsAvailable(song, cell) && song.CellExtent(cell.Index()).last > 0;
}

CManifestSong SongInfo(const CSongInfo& info) {
    CManifestSong song;
    song.number = info.number;
    song.name = info.NameText();
    song.product = info.ModelNameText();
    song.rate = SampleRate(info);
    song.dataType = DataTypeName(info.dataType);
    song.folder = SongBackupFolder(info.number, info.NameText());
    return song;
}

}  // namespace

std::optional<CManifestCell> CBackupCell::ManifestEntry() const {
    CManifestCell entry;
    // The manifest counts tracks and V-tracks from 1, while cells count them from 0.
    entry.track = cells.cell.track + 1;
    entry.vtrack = cells.cell.vtrack + 1;
    entry.pair = cells.paired;
    entry.file = file;
    entry.source = source;
    switch (state) {
    case ECellState::Written:
    case ECellState::Skipped:
        entry.frames = frames;
        entry.digest = digest;
        return entry;
    case ECellState::Failed:
        entry.ok = false;
        entry.error = {failure.message, failure.detail.Text()};
        return entry;
    case ECellState::Pending:
    // A file this run did not finish keeps its earlier entry, or none when it had no earlier
    // entry.
    case ECellState::Cancelled:
        break;
    }
    return previous;
}

std::string SafeFileName(const std::string& name) {
    static constexpr std::string_view kRefused = "/\\:*?\"<>|";
    std::string safe;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        const bool printable = byte >= 0x20 && byte < 0x7F;
        // Each byte is replaced on its own, so a multi-byte UTF-8 character becomes several "_".
        safe += printable && kRefused.find(c) == std::string_view::npos ? c : '_';
    }
    // For example, " .My Song. " gives "My Song"; a name of only spaces and dots gives an empty
    // string.
    const size_t first = safe.find_first_not_of(" .");
    if (first == std::string::npos) {
        return {};
    }
    const size_t last = safe.find_last_not_of(" .");
    return safe.substr(first, last - first + 1);
}

std::string SongBackupFolder(uint16_t number, const std::string& name) {
    char text[16];
    std::snprintf(text, sizeof(text), "%04u", static_cast<unsigned>(number));
    const std::string safe = SafeFileName(name);
    return safe.empty() ? std::string(text) : std::string(text) + " " + safe;
}

std::string SourceFingerprint(const CSong& song, const CCellOrPair& cells, EWaveFileType type) {
    ZQApp::CFnv1a fingerprint;
    // The order and widths of these additions define the fingerprint: changing them makes every
    // earlier entry's `source` differ, so all files are exported again.
    fingerprint.AddNumber(static_cast<uint64_t>(type), 1);
    fingerprint.AddNumber(song.info.rateCode, 1);
    fingerprint.AddNumber(song.info.dataType, 1);
    fingerprint.AddNumber(song.clusterSize, 4);
    // The paired flag is hashed, so a pair and its left cell alone fingerprint differently even
    // with the same events.
    fingerprint.AddNumber(cells.paired ? 1 : 0, 1);
    AddCellEvents(fingerprint, song, cells.Left().Index());
    if (cells.paired) {
        AddCellEvents(fingerprint, song, cells.Right().Index());
    }
    return FingerprintText(fingerprint);
}

std::vector<CBackupCell> PlanSong(const CSong& song, const std::string& folder, EWaveFileType type, bool pairs) {
    // All pairs start unlinked, so without `pairs` or without a default for the model every cell
    // is planned on its own.
    ZQApp::CPairStates linked{};
    if (pairs) {
        const ZQApp::CPairStates usable = ZQApp::UsableLinks(ZQApp::UsableTrackCount(song));
        if (const std::optional<ZQApp::CPairStates> links = ZQApp::ModelDefaultLinks(song.info.model)) {
            for (size_t pair = 0; pair < linked.size(); ++pair) {
                // A pair is linked only when the model links it by default and the song's usable
                // track count allows it.
                linked[pair] = (*links)[pair] && usable[pair];
            }
        }
    }
    std::vector<CBackupCell> files;
    for (int track = 0; track < ZQApp::kTrackCount; ++track) {
        for (int vtrack = 0; vtrack < ZQApp::kVtrackCount; ++vtrack) {
            const CCell cell{track, vtrack};
            CCellOrPair target = CCellOrPair::Single(cell);
            if (linked[static_cast<size_t>(cell.Pair())]) {
                // The pair is written once, with its odd-numbered track.
                if (track % 2 == 1 || (!HasAudio(song, cell) && !HasAudio(song, cell.Partner()))) {
                    continue;
                }
                target = CCellOrPair::PairOf(cell);
            } else if (!HasAudio(song, cell)) {
                continue;
            }
            CBackupCell file;
            file.cells = target;
            file.file = folder + "/" + CellFileName(song.info.number, target, type);
            // The output runs from block 0 to the later extent end of its cells.
            file.blocks = song.CellExtent(target.Left().Index()).last;
            if (target.paired) {
                file.blocks = std::max(file.blocks, song.CellExtent(target.Right().Index()).last);
            }
            file.source = SourceFingerprint(song, target, type);
            files.push_back(std::move(file));
        }
    }
    return files;
}

std::vector<CBackupSong> PlanCard(ZQApp::CCardSession& session, const CBackupOptions& options) {
    std::vector<CBackupSong> songs;
    if (session.Songs() == nullptr) {
        // Without a song list the plan is empty.
        return songs;
    }
    for (const auto& [number, info] : *session.Songs()) {
        CBackupSong song;
        song.info = SongInfo(info);
        // Opening a song replaces the loaded one, so its cells are planned right away; this is why
        // the last song stays loaded.
        const ZQApp::CResult opened = session.OpenSong(number);
        song.note = opened.note;
        if (!opened.Succeeded()) {
            song.failure = opened;
            if (song.failure.detail.Empty()) {
                // A failure that names nothing gets the song's folder name, so the message points
                // to the song.
                song.failure.detail.subject = ZQLib::ZQ::SongFolderName(number);
            }
        } else {
            song.cells = PlanSong(*session.Song(), song.info.folder, options.type, options.pairs);
        }
        songs.push_back(std::move(song));
    }
    return songs;
}

}  // namespace ZQBackup
