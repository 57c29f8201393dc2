#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/ResultDetail.h"

namespace ZQLib::ZQ {

// The folder of the rollback journals: $XDG_STATE_HOME/zqwc/journals when that is an
// absolute path, else ~/.local/state/zqwc/journals. Kept off the card, so a change to
// a card never leaves anything on it but the change. Empty when no home is known.
std::string JournalFolder();

// The song folder's path with every link and "." and ".." resolved: the key of its
// journal, the same whichever way the card is reached.
std::string RealFolderPath(const std::string& folder);

// One file of a song as a change leaves it, and as it was before.
struct CJournalEntry {
    std::string name;           // the file's name in the song folder, as on the card
    bool existed = true;        // false: the change creates the file
    uint64_t formerLength = 0;  // the file's length before the change
    uint64_t newLength = 0;     // and after it
    // The bytes the change replaces, from `regionOffset` on: as they were and as they
    // will be (both of one size). Bytes the change appends past `formerLength` are not
    // kept: putting the file back cuts them off.
    uint64_t regionOffset = 0;
    std::vector<uint8_t> formerBytes;
    std::vector<uint8_t> newBytes;
};

// An entry for the file at `path` (in the song folder) whose bytes from `offset` on
// become `newBytes`, with what they are now. False, with the reason, when they cannot
// be read.
bool JournalRegion(const std::string& path, uint64_t offset, std::vector<uint8_t> newBytes, CJournalEntry& entry,
                   CResultDetail& problem);
// An entry for the file at `path` that grows to `newLength` bytes; a missing file is
// created by the change.
bool JournalGrowth(const std::string& path, uint64_t newLength, CJournalEntry& entry, CResultDetail& problem);

// A rollback journal: what one change to the files of one song folder needs to be put
// back as if it never began, and a fingerprint of the files as they will be once it
// has completed. The change
//   1. writes the journal (flushed, renamed into place, its folder flushed),
//   2. changes the files in the order of `entries`, flushing each before the next,
//   3. removes the journal.
// A journal found later belongs to a change that never finished (the program crashed,
// or the power went): comparing the files with the journal tells whether the change
// had not begun, stopped half-way, or completed, and the files are put back or kept.
class CSongJournal {
public:
    enum class EState {
        Before,     // every file as it was
        HalfWay,    // some files changed, in part or whole, and nothing else
        Completed,  // every file as the change leaves it
        Elsewhere,  // a file is neither: the song was changed by something else since
    };

    std::string songFolder;  // its real path (RealFolderPath)
    std::vector<CJournalEntry> entries;

    // The journal file of a song folder (given as its real path).
    static std::string PathFor(const std::string& realSongFolder);

    // Writes the journal so that it survives a crash: false, with the reason, when it
    // cannot be made durable (nothing of it is left then).
    bool Write(CResultDetail& problem) const;
    // Removes the journal for good.
    bool Remove(CResultDetail& problem) const;

    enum class ERead { None, Read, Damaged };
    // Reads the journal of `realSongFolder`, if there is one.
    static ERead Read(const std::string& realSongFolder, CSongJournal& journal, CResultDetail& problem);

    // Compares the song's files with the journal.
    EState Inspect() const;
    // Puts every file back as it was, last entry first, each flushed; the journal stays.
    bool RollBack(CResultDetail& problem) const;

    std::string FilePath(const CJournalEntry& entry) const;
};

// What recovery found and did.
enum class ERecovery {
    None,     // no journal: nothing was interrupted
    Undone,   // the interrupted change was put back (or had not begun)
    Kept,     // it had completed: only its journal was removed
    Dropped,  // the song was changed elsewhere since, or the journal was damaged: the
              // song was left alone and the journal removed
    Failed,   // the files could not be put back; the journal stays for the next try
};

// Whether a journal (or what a crash left of one being written) waits for the song
// folder.
bool HasJournal(const std::string& songFolder);

// Finishes what a crash interrupted in `songFolder`: the caller holds the song's lock
// alone. `note` says what was done, for the user; `problem` why it failed.
ERecovery RecoverSong(const std::string& songFolder, CResultDetail& note, CResultDetail& problem);

}  // namespace ZQLib::ZQ
