/*
 * Keeps a rollback journal for a change to a song's files, so that an interrupted change can be
 * recognised and undone on the next run. Each CJournalEntry records whether a file existed, its
 * former and new length, and the bytes of one region before and after. Write serialises the
 * journal with a trailing checksum into a temporary file, renames it into place and flushes the
 * folder. RecoverSong reads the journal found by hashing the song folder's resolved path, and
 * Inspect compares every file with its entry to tell whether the change had not begun, was half
 * done, had completed, or the files were changed some other way. Only the half-done case is rolled
 * back, and every case that is not a failure ends with the journal removed.
 */
#include "cardfs/SongJournal.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/BinaryFileStream.h"

namespace ZQLib::ZQ {

namespace {

// The journal file: "ZQWC-JNL", a format number, the song folder, the entries, and a
// checksum of everything before it. Numbers little-endian.
constexpr char kMagic[8] = {'Z', 'Q', 'W', 'C', '-', 'J', 'N', 'L'};
// Written right after the magic; Deserialize refuses any other number.
constexpr uint32_t kFormat = 1;
// Far beyond any journal of a song (its event table is at most 2 MB, kept twice).
constexpr uint64_t kMaxJournalBytes = uint64_t{64} << 20;

// 64-bit FNV-1a with its standard offset basis and prime. Passing a former result as `hash`
// continues a running hash. It gives both the journal's checksum and the hex part of its file
// name.
uint64_t Fnv1a(const uint8_t* data, size_t size, uint64_t hash = 0xCBF29CE484222325ull) {
    for (size_t i = 0; i < size; ++i) {
        hash = (hash ^ data[i]) * 0x100000001B3ull;
    }
    return hash;
}

// Appends numbers low byte first: U32(0x01020304) pushes 04 03 02 01. Text writes a 32-bit length
// and then the raw bytes, with no terminator.
class CWriter {
public:
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    void U8(uint8_t value) { bytes.push_back(value); }
    void U32(uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    }
    void U64(uint64_t value) {
        for (int i = 0; i < 8; ++i) {
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    }
    void Text(const std::string& text) {
        U32(static_cast<uint32_t>(text.size()));
        Bytes(text.data(), text.size());
    }
    std::vector<uint8_t> bytes;
};

// Reads what CWriter wrote; every read past the end fails, and stays failed.
class CReader {
public:
    // `end` stops short of the trailing checksum, so no read ever consumes it. Only a reference to
    // `bytes` is kept, so the vector must outlive the reader.
    explicit CReader(const std::vector<uint8_t>& bytes, size_t end) : bytes_(bytes), end_(end) {}
    bool Bytes(void* data, uint64_t size) {
        // Comparing with end_ - at_ rather than at_ + size cannot overflow, because at_ never
        // passes end_. A failed read leaves at_ where it was.
        if (!ok_ || size > end_ - at_) {
            ok_ = false;
            return false;
        }
        std::memcpy(data, bytes_.data() + at_, static_cast<size_t>(size));
        at_ += static_cast<size_t>(size);
        return true;
    }
    uint8_t U8() {
        uint8_t value = 0;
        Bytes(&value, 1);
        return value;
    }
    // Rebuilds a little-endian number from its highest byte down: 04 03 02 01 gives 0x01020304. A
    // failed read yields 0.
    uint64_t Number(int size) {
        uint8_t raw[8] = {};
        if (!Bytes(raw, static_cast<uint64_t>(size))) {
            return 0;
        }
        uint64_t value = 0;
        for (int i = size - 1; i >= 0; --i) {
            value = (value << 8) | raw[i];
        }
        return value;
    }
    uint32_t U32() { return static_cast<uint32_t>(Number(4)); }
    uint64_t U64() { return Number(8); }
    // A size taken from the file that exceeds what remains fails before anything is allocated, so
    // a corrupt count cannot request a huge vector.
    std::vector<uint8_t> Block(uint64_t size) {
        if (!ok_ || size > end_ - at_) {
            ok_ = false;
            return {};
        }
        std::vector<uint8_t> block(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                                   bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + size));
        at_ += static_cast<size_t>(size);
        return block;
    }
    std::string Text() {
        // When the length itself could not be read, U32 returns 0 with the reader failed, and
        // Block then returns an empty block.
        const std::vector<uint8_t> block = Block(U32());
        return std::string(block.begin(), block.end());
    }
    bool Ok() const { return ok_; }
    bool AtEnd() const { return at_ == end_; }

private:
    const std::vector<uint8_t>& bytes_;
    size_t end_;
    size_t at_ = 0;
    bool ok_ = true;
};

// Only formerBytes' size is stored, and Deserialize reads both regions with it, so formerBytes and
// newBytes must have the same length.
std::vector<uint8_t> Serialize(const CSongJournal& journal) {
    CWriter out;
    out.Bytes(kMagic, sizeof(kMagic));
    out.U32(kFormat);
    out.Text(journal.songFolder);
    out.U32(static_cast<uint32_t>(journal.entries.size()));
    for (const CJournalEntry& entry : journal.entries) {
        out.Text(entry.name);
        out.U8(entry.existed ? 1 : 0);
        out.U64(entry.formerLength);
        out.U64(entry.newLength);
        out.U64(entry.regionOffset);
        out.U64(entry.formerBytes.size());
        out.Bytes(entry.formerBytes.data(), entry.formerBytes.size());
        out.Bytes(entry.newBytes.data(), entry.newBytes.size());
    }
    // The checksum covers every byte before it, the magic included.
    out.U64(Fnv1a(out.bytes.data(), out.bytes.size()));
    return std::move(out.bytes);
}

// The checksum is checked before any field is parsed. The result is true only when every field was
// read and no byte remains between the last entry and the checksum.
bool Deserialize(const std::vector<uint8_t>& bytes, CSongJournal& journal) {
    if (bytes.size() < sizeof(kMagic) + 8) {
        return false;
    }
    const size_t end = bytes.size() - 8;
    uint64_t checksum = 0;
    // Reads the last eight bytes from the end backwards, so a checksum written as 01 00 .. 00
    // becomes 1.
    for (size_t i = bytes.size(); i > end; --i) {
        checksum = (checksum << 8) | bytes[i - 1];
    }
    if (checksum != Fnv1a(bytes.data(), end)) {
        return false;
    }
    CReader in(bytes, end);
    char magic[sizeof(kMagic)] = {};
    in.Bytes(magic, sizeof(magic));
    if (std::memcmp(magic, kMagic, sizeof(kMagic)) != 0 || in.U32() != kFormat) {
        return false;
    }
    journal.songFolder = in.Text();
    const uint32_t count = in.U32();
    journal.entries.clear();
    // The stored count cannot force work beyond the data: once a read fails, the loop stops.
    for (uint32_t i = 0; i < count && in.Ok(); ++i) {
        CJournalEntry entry;
        entry.name = in.Text();
        entry.existed = in.U8() != 0;
        entry.formerLength = in.U64();
        entry.newLength = in.U64();
        entry.regionOffset = in.U64();
        const uint64_t regionBytes = in.U64();
        entry.formerBytes = in.Block(regionBytes);
        entry.newBytes = in.Block(regionBytes);
        journal.entries.push_back(std::move(entry));
    }
    return in.Ok() && in.AtEnd();
}

// HOME counts only when it is an absolute path; otherwise the password database entry for this
// user is used, and the result is empty when neither gives one.
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return home;
    }
    struct passwd entry;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return {};
}

// "/a/b" gives "/a" and "/a" gives "/". "/" itself, or a path without a slash (npos makes substr
// return it whole), gives the path unchanged, which ends the recursion in MakeFolders.
std::string ParentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Makes `folder` and the folders above it that are missing, each only for its owner,
// and flushes the folder that received each new one. 0 or the system's error number.
int MakeFolders(const std::string& folder) {
    struct stat info;
    // An existing path that is not a folder fails with ENOTDIR.
    if (::stat(folder.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    }
    const std::string parent = ParentOf(folder);
    if (parent != folder) {
        if (const int error = MakeFolders(parent); error != 0) {
            return error;
        }
    }
    // EEXIST is accepted, because another process may have made the folder between the stat and
    // the mkdir.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return errno;
    }
    return SyncFolder(parent);
}

// Fails with EFBIG when an open file exceeds kMaxJournalBytes. When it could not be opened, the
// negative position leads to the stream's own error.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes, int& error) {
    CBinaryFileStream stream(LittleEndian);
    stream.Open(path, CBinaryFileStream::ModeRead);
    stream.seekg(0, std::ios_base::end);
    const std::streamoff length = stream.tellg();
    if (length < 0 || static_cast<uint64_t>(length) > kMaxJournalBytes) {
        error = stream.IsOpen() && length >= 0 ? EFBIG : stream.LastError();
        return false;
    }
    bytes.assign(static_cast<size_t>(length), 0);
    stream.seekg(0).ReadRaw(bytes.data(), length);
    error = stream.LastError();
    return stream.good();
}

// How one file of the song compares with its entry.
struct CMatch {
    bool former = false;   // exactly as it was
    bool changed = false;  // exactly as the change leaves it
    bool between = false;  // part of the way: each byte as it was or as it will be
};

// Compares only the file's length and the journal's region. A file missing on disk matches the
// former and in-between states only when the change was to create it.
CMatch Compare(const CJournalEntry& entry, const std::string& path) {
    CMatch match;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        // Missing: as it was when the change was to create it.
        match.former = !entry.existed;
        match.between = !entry.existed;
        return match;
    }
    if (!S_ISREG(info.st_mode)) {
        return match;
    }
    const uint64_t length = static_cast<uint64_t>(info.st_size);
    std::vector<uint8_t> region(entry.formerBytes.size());
    if (!region.empty()) {
        // A file too short to hold the region matches no state, so Inspect reports Elsewhere.
        if (length < entry.regionOffset + region.size()) {
            return match;
        }
        CBinaryFileStream stream(LittleEndian);
        stream.Open(path, CBinaryFileStream::ModeRead);
        stream.seekg(static_cast<std::streamoff>(entry.regionOffset))
            .ReadRaw(region.data(), static_cast<std::streamsize>(region.size()));
        if (!stream.good()) {
            return match;
        }
    }
    match.former = entry.existed && length == entry.formerLength && region == entry.formerBytes;
    match.changed = length == entry.newLength && region == entry.newBytes;
    // For a created file the lower bound is 0. For example, with a former length of 100 and a new
    // length of 4196, any length from 100 to 4196 counts as in between, as long as each region
    // byte equals its former or its new value.
    const uint64_t low = entry.existed ? std::min(entry.formerLength, entry.newLength) : 0;
    const uint64_t high = std::max(entry.formerLength, entry.newLength);
    match.between = length >= low && length <= high;
    for (size_t i = 0; match.between && i < region.size(); ++i) {
        match.between = region[i] == entry.formerBytes[i] || region[i] == entry.newBytes[i];
    }
    return match;
}

}  // namespace

// XDG_STATE_HOME is used when it is absolute, else HOME's .local/state. The result is empty when
// no absolute folder is found, and callers treat that as having no journal.
std::string JournalFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') {
        return std::string(state) + "/zqwc/journals";
    }
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.local/state/zqwc/journals";
}

// Resolving links and relative parts gives one journal name per song whatever path reaches it.
// When resolution fails, the path is used as given.
std::string RealFolderPath(const std::string& folder) {
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) != nullptr) {
        return resolved;
    }
    return folder;
}

// Records an overwrite in place: the file's length is kept, and the bytes now at `offset` over
// newBytes' size become the former region. A file that cannot be read, or whose region runs past
// its end, fails; "shorter than its contents" is used when the stream reports no system error.
bool JournalRegion(const std::string& path, uint64_t offset, std::vector<uint8_t> newBytes, CJournalEntry& entry,
                   CResultDetail& problem) {
    entry = CJournalEntry{};
    entry.name = path.substr(path.find_last_of('/') + 1);
    CBinaryFileStream stream(LittleEndian);
    stream.Open(path, CBinaryFileStream::ModeRead);
    stream.seekg(0, std::ios_base::end);
    const std::streamoff length = stream.tellg();
    entry.formerBytes.assign(newBytes.size(), 0);
    stream.seekg(static_cast<std::streamoff>(offset))
        .ReadRaw(entry.formerBytes.data(), static_cast<std::streamsize>(entry.formerBytes.size()));
    if (!stream.good() || length < 0) {
        problem = CResultDetail::FromErrno(path, stream.LastError());
        if (problem.reason.empty()) {
            problem.reason = "shorter than its contents";
        }
        return false;
    }
    entry.existed = true;
    entry.formerLength = static_cast<uint64_t>(length);
    entry.newLength = entry.formerLength;
    entry.regionOffset = offset;
    entry.newBytes = std::move(newBytes);
    return true;
}

// Records only lengths, with no region. A missing file (ENOENT) is recorded as not existing, so
// RollBack deletes it; any other stat error fails.
bool JournalGrowth(const std::string& path, uint64_t newLength, CJournalEntry& entry, CResultDetail& problem) {
    entry = CJournalEntry{};
    entry.name = path.substr(path.find_last_of('/') + 1);
    entry.newLength = newLength;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            problem = CResultDetail::FromErrno(path, errno);
            return false;
        }
        entry.existed = false;
        return true;
    }
    entry.existed = true;
    entry.formerLength = static_cast<uint64_t>(info.st_size);
    return true;
}

std::string CSongJournal::PathFor(const std::string& realSongFolder) {
    const std::string folder = JournalFolder();
    if (folder.empty()) {
        return {};
    }
    // "song-", 16 hex digits, ".journal" and the terminator take 30 bytes, which fits in 40.
    char name[40];
    std::snprintf(name, sizeof(name), "song-%016llx.journal",
                  static_cast<unsigned long long>(
                      Fnv1a(reinterpret_cast<const uint8_t*>(realSongFolder.data()), realSongFolder.size())));
    return folder + "/" + name;
}

std::string CSongJournal::FilePath(const CJournalEntry& entry) const { return songFolder + "/" + entry.name; }

// Writing to a temporary file and renaming it means the journal path holds either a whole journal
// or nothing. Close is checked as well as the stream state, so an error from the final flush is
// reported.
bool CSongJournal::Write(CResultDetail& problem) const {
    const std::string folder = JournalFolder();
    if (folder.empty()) {
        problem = CResultDetail::Of("rollback journal", "no folder for it: HOME is not set");
        return false;
    }
    if (const int error = MakeFolders(folder); error != 0) {
        problem = CResultDetail::FromErrno(folder, error);
        return false;
    }
    const std::string path = PathFor(songFolder);
    const std::string temporary = path + ".tmp";
    const std::vector<uint8_t> bytes = Serialize(*this);
    CBinaryFileStream stream(LittleEndian);
    stream.Open(temporary, CBinaryFileStream::ModeCreate);
    stream.WriteRaw(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const bool written = stream.good();
    if (!stream.Close() || !written) {
        problem = CResultDetail::FromErrno(temporary, stream.LastError());
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        problem = CResultDetail::FromErrno(path, errno);
        ::unlink(temporary.c_str());
        return false;
    }
    // When the folder cannot be flushed, the renamed journal is deleted and the failure is
    // returned.
    if (const int error = SyncFolder(folder); error != 0) {
        problem = CResultDetail::FromErrno(folder, error);
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

// With no journal folder there is nothing to remove. A journal that is already gone is not an
// error, and the folder is flushed so that the removal persists.
bool CSongJournal::Remove(CResultDetail& problem) const {
    const std::string path = PathFor(songFolder);
    if (path.empty()) {
        return true;
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        problem = CResultDetail::FromErrno(path, errno);
        return false;
    }
    if (const int error = SyncFolder(JournalFolder()); error != 0) {
        problem = CResultDetail::FromErrno(JournalFolder(), error);
        return false;
    }
    return true;
}

// None when no journal exists. Damaged when it cannot be read, fails its checksum or format, or
// records a different song folder, such as when two paths hash to the same name.
CSongJournal::ERead CSongJournal::Read(const std::string& realSongFolder, CSongJournal& journal,
                                       CResultDetail& problem) {
    const std::string path = PathFor(realSongFolder);
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        return ERead::None;
    }
    std::vector<uint8_t> bytes;
    int error = 0;
    if (!ReadWhole(path, bytes, error)) {
        problem = CResultDetail::FromErrno(path, error);
        return ERead::Damaged;
    }
    if (!Deserialize(bytes, journal) || journal.songFolder != realSongFolder) {
        problem = CResultDetail::Of(path, "not a rollback journal of this song");
        return ERead::Damaged;
    }
    return ERead::Read;
}

// Any file matching no state makes the result Elsewhere. Before requires every file to be as it
// was, and it wins over Completed when a change left a file identical. An empty journal counts as
// Before.
CSongJournal::EState CSongJournal::Inspect() const {
    bool allFormer = true;
    bool allChanged = true;
    for (const CJournalEntry& entry : entries) {
        const CMatch match = Compare(entry, FilePath(entry));
        if (!match.former && !match.changed && !match.between) {
            return EState::Elsewhere;
        }
        allFormer = allFormer && match.former;
        allChanged = allChanged && match.changed;
    }
    if (allFormer) {
        return EState::Before;
    }
    return allChanged ? EState::Completed : EState::HalfWay;
}

bool CSongJournal::RollBack(CResultDetail& problem) const {
    // Undoes entries in reverse order. Files already as they were are skipped, so running it again
    // after an interruption redoes only what is still changed.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const CJournalEntry& entry = *it;
        const std::string path = FilePath(entry);
        if (entry.existed && Compare(entry, path).former) {
            continue;
        }
        // A file the change created is deleted, and the song folder is flushed so that the
        // deletion persists.
        if (!entry.existed) {
            if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
                problem = CResultDetail::FromErrno(path, errno);
                return false;
            }
            if (const int error = SyncFolder(songFolder); error != 0) {
                problem = CResultDetail::FromErrno(songFolder, error);
                return false;
            }
            continue;
        }
        // Restores the former region first and then sets the former length, which cuts off any
        // growth; the order matters, because a region past the former length would otherwise be
        // lost.
        CBinaryFileStream stream(LittleEndian);
        stream.Open(path, CBinaryFileStream::ModeUpdate);
        if (!entry.formerBytes.empty()) {
            stream.seekp(static_cast<std::streamoff>(entry.regionOffset))
                .WriteRaw(entry.formerBytes.data(), static_cast<std::streamsize>(entry.formerBytes.size()));
        }
        stream.SetLength(entry.formerLength);
        const bool written = stream.good();
        if (!stream.Close() || !written) {
            problem = CResultDetail::FromErrno(path, stream.LastError());
            return false;
        }
    }
    return true;
}

bool HasJournal(const std::string& songFolder) {
    const std::string path = CSongJournal::PathFor(RealFolderPath(songFolder));
    struct stat info;
    // One that was never renamed into place counts too, so that it gets removed.
    return !path.empty() && (::stat(path.c_str(), &info) == 0 || ::stat((path + ".tmp").c_str(), &info) == 0);
}

// Returns None when there is no journal, Dropped when it was damaged or the song changed
// elsewhere, Undone or Kept otherwise, and Failed when a removal or rollback fails. `note` tells
// what was found, and `problem` tells why it failed.
ERecovery RecoverSong(const std::string& songFolder, CResultDetail& note, CResultDetail& problem) {
    const std::string realFolder = RealFolderPath(songFolder);
    const std::string path = CSongJournal::PathFor(realFolder);
    if (path.empty()) {
        return ERecovery::None;
    }
    // A journal that was never renamed into place: the change had not begun.
    ::unlink((path + ".tmp").c_str());
    CSongJournal journal;
    CResultDetail ignored;
    switch (CSongJournal::Read(realFolder, journal, problem)) {
    case CSongJournal::ERead::None:
        return ERecovery::None;
    case CSongJournal::ERead::Damaged:
        // A damaged journal cannot say what to undo, so it is deleted and the song is left
        // untouched.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            problem = CResultDetail::FromErrno(path, errno);
            return ERecovery::Failed;
        }
        note = CResultDetail::Of(songFolder,
                                 "a damaged rollback journal of an interrupted import was removed; "
                                 "the song was left as it is");
        return ERecovery::Dropped;
    case CSongJournal::ERead::Read:
        break;
    }
    switch (journal.Inspect()) {
    case CSongJournal::EState::Before:
        journal.Remove(ignored);  // should it stay, it is found as it is again
        note = CResultDetail::Of(songFolder,
                                 "an import into this song was interrupted before it changed anything; "
                                 "the song is as it was");
        return ERecovery::Undone;
    case CSongJournal::EState::HalfWay:
        // A failed rollback keeps the journal, so the next recovery finds it again and retries.
        if (!journal.RollBack(problem)) {
            return ERecovery::Failed;
        }
        journal.Remove(ignored);
        note = CResultDetail::Of(songFolder,
                                 "an interrupted import into this song was undone; "
                                 "the song is as it was before it");
        return ERecovery::Undone;
    case CSongJournal::EState::Completed:
        journal.Remove(ignored);
        note = CResultDetail::Of(songFolder, "an interrupted import into this song had completed; its take is kept");
        return ERecovery::Kept;
    case CSongJournal::EState::Elsewhere:
        // Falls through: files changed some other way are not touched, and only the journal is
        // removed, with a failure reported.
        break;
    }
    if (!journal.Remove(problem)) {
        return ERecovery::Failed;
    }
    note = CResultDetail::Of(songFolder,
                             "the song was changed elsewhere after an import into it was interrupted; "
                             "it was left as it is and the import's rollback journal removed");
    return ERecovery::Dropped;
}

}  // namespace ZQLib::ZQ
