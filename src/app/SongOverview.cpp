#include "app/SongOverview.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <set>
#include <thread>

#include "app/CardSession.h"
#include "app/SongCells.h"
#include "base/ChannelBlock.h"
#include "cardfs/Song.h"
#include "cardfs/SongLock.h"
#include "cardfs/TakeDataFile.h"
#include "convert/TrackReader.h"

namespace ZQApp {

using namespace ZQLib::ZQ;
using ZQLib::CBinaryFileStream;

namespace {

constexpr uint32_t kFramesPerBlock = 16;
// Blocks decoded between two looks at the cancel flag and the song's lock: a few
// milliseconds of decoding.
constexpr uint32_t kBlocksPerCheck = 1u << 13;
// How long the song's shared lock is held at most while the take data is read, and how
// long it is then given up: long enough for an import that waits for the song to take
// it, which it does well within its own wait.
constexpr auto kLockSlice = std::chrono::seconds(1);
constexpr auto kLockPause = 2 * kSongLockRetryPause;

bool IsCancelled(const CCancelFlag* cancel) { return cancel != nullptr && cancel->load(std::memory_order_relaxed); }

std::string CellName(CCell cell) { return "cell " + cell.Text(); }

// Why a cell's take data could not be read, in the words an export uses.
ZQLib::CResultDetail ReadFailure(CCell cell, const CTakeDataFile& takeData) {
    const CBinaryFileStream* stream = takeData.stream.get();
    std::string reason = "its take data cannot be read";
    if (stream == nullptr) {
        reason = std::string(TakeData::kName) + ": " + CBinaryFileStream::DescribeError(takeData.LastError());
    } else if (stream->LastError() != 0) {
        reason = std::string(TakeData::kName) + ": " + stream->LastErrorText();
    } else if (stream->eof()) {
        reason = std::string(TakeData::kName) + " ends before the cell's take data";
    }
    return ZQLib::CResultDetail::Of(CellName(cell), reason);
}

// The song's shared lock while its take data is read, held a slice of time at most, then
// given up for a moment and taken again: a long song's overview does not keep an import
// out. What is read needs no lock in between: an import only adds take data and never
// changes the takes the loaded song plays.
class CReadingLock {
public:
    explicit CReadingLock(CCardVolume& volume) : volume_(volume) {}

    // Takes the lock, as any reader waits for it; false with the reason in the volume.
    bool Take() {
        if (!volume_.LockSongForReading(lock_)) {
            return false;
        }
        taken_ = std::chrono::steady_clock::now();
        return true;
    }
    // After a slice, gives the lock up for a moment and takes it again. False when it
    // cannot be had again (an import took the song for longer than a reader waits).
    bool Keep() {
        if (std::chrono::steady_clock::now() - taken_ < kLockSlice) {
            return true;
        }
        lock_.Release();
        std::this_thread::sleep_for(kLockPause);
        return Take();
    }

private:
    CCardVolume& volume_;
    CSongLock lock_;
    std::chrono::steady_clock::time_point taken_;
};

// How a cell's reading ended.
enum class EFold { Done, Unreadable, Cancelled, Locked };

// Reads one cell as its export does, from block 0 to its extent's end, folding every
// sample into `columns`; silence after that.
EFold FoldCell(const CSong& song, CBinaryFileStream* takeData, const COverviewCell& cell, CPeakColumns& columns,
               const CCancelFlag* cancel, CReadingLock& lock) {
    const uint32_t end = cell.extent.last;
    CTrackReader reader(song, takeData, cell.cell.Index(), CBlockRange{0, end});
    CChannelBlock block(BitsPerSample(song.info));
    for (uint32_t position = 0; position < end; ++position) {
        if (position % kBlocksPerCheck == 0) {
            if (IsCancelled(cancel)) {
                return EFold::Cancelled;
            }
            if (!lock.Keep()) {
                return EFold::Locked;
            }
        }
        if (!reader.ReadBlock(block)) {
            return EFold::Unreadable;
        }
        columns.Add(block.samples.data(), kFramesPerBlock);
    }
    columns.FinishWithSilence();
    return EFold::Done;
}

}  // namespace

bool COverviewEvent::Played() const { return (flags & CTakeEvent::kNotPlayed) == 0; }

const COverviewCell* CSongOverview::Find(CCell cell) const {
    for (const COverviewCell& entry : cells) {
        if (entry.cell == cell) {
            return &entry;
        }
    }
    return nullptr;
}

COverviewCell DescribeCell(const CSong& song, CCell cell) {
    COverviewCell entry;
    entry.cell = cell;
    entry.extent = song.CellExtent(cell.Index());
    const CEventList& list = song.CellList(cell.Index());
    std::set<uint16_t> takes;
    // The table's chains were checked when it was loaded; the count bounds the walk.
    uint16_t slot = list.IsEmpty() ? kNoSlot : list.head;
    for (uint16_t i = 0; i < list.count && song.IsValidSlot(slot); ++i) {
        const CTakeEvent& event = song.slots[slot];
        entry.events.push_back({event.start, event.length, event.take, event.flags});
        takes.insert(event.take);
        slot = event.next;
    }
    entry.takeCount = static_cast<uint16_t>(takes.size());
    return entry;
}

CSongOverview DescribeSong(const CSong& song) {
    CSongOverview overview;
    overview.song = song.info.number;
    overview.sampleRate = SampleRate(song.info);
    for (const CCell cell : RecordedCells(song)) {
        overview.cells.push_back(DescribeCell(song, cell));
        overview.spanBlocks = std::max(overview.spanBlocks, overview.cells.back().extent.last);
    }
    return overview;
}

uint64_t ColumnStart(uint64_t frames, int columns, int column) {
    return columns <= 0 ? 0 : frames * static_cast<uint64_t>(column) / static_cast<uint64_t>(columns);
}

CPeakColumns::CPeakColumns(uint64_t frames, std::span<CPeak> out)
    : frames_(frames),
      out_(out),
      columnEnd_(ColumnStart(frames, static_cast<int>(out.size()), 1)),
      low_(std::numeric_limits<int32_t>::max()),
      high_(std::numeric_limits<int32_t>::min()) {
    std::fill(out_.begin(), out_.end(), CPeak{});
    if (out_.size() <= 1) {
        columnEnd_ = std::numeric_limits<uint64_t>::max();
    }
}

void CPeakColumns::Store() {
    if (column_ < static_cast<int>(out_.size())) {
        out_[column_] = low_ > high_ ? CPeak{} : CPeak{static_cast<int16_t>(low_), static_cast<int16_t>(high_)};
    }
}

void CPeakColumns::NextColumn() {
    Store();
    low_ = std::numeric_limits<int32_t>::max();
    high_ = std::numeric_limits<int32_t>::min();
    ++column_;
    const int count = static_cast<int>(out_.size());
    // Samples past the span, which a caller should not give, stay in the last column.
    columnEnd_ = column_ + 1 >= count ? std::numeric_limits<uint64_t>::max() : ColumnStart(frames_, count, column_ + 1);
}

void CPeakColumns::FinishWithSilence() {
    const int count = static_cast<int>(out_.size());
    while (frame_ < frames_ && column_ < count) {
        // The current column has frames left: they are silent.
        const uint64_t end = std::min(columnEnd_, frames_);
        if (frame_ < end) {
            low_ = std::min(low_, 0);
            high_ = std::max(high_, 0);
            frame_ = end;
        }
        if (frame_ < frames_) {
            NextColumn();
        }
    }
    Store();
    column_ = count;
}

CResult ComputePeaks(CCardSession& session, CSongOverview& overview, int columns, const CCancelFlag* cancel) {
    overview.columns = 0;
    const CSong* song = session.Song();
    if (song == nullptr || columns < 1 || columns > kMaxPeakColumns) {
        return CResult::Failure(TrackReadError);
    }
    const uint8_t width = BitsPerSample(song->info);
    if (width == 0 || SampleRate(song->info) == 0) {
        return CResult::Failure(
            TrackReadError, ZQLib::CResultDetail::Of(song->FolderPath(), "data type or sampling frequency not known"));
    }
    for (COverviewCell& cell : overview.cells) {
        cell.peaks.assign(static_cast<size_t>(columns), CPeak{});
        cell.failure.Clear();
    }

    CReadingLock lock(session.Volume());
    if (!lock.Take()) {
        return CResult::Of(session.Volume());
    }
    CTakeDataFile takeData;
    if (!takeData.OpenForReading(*song)) {
        return CResult::Failure(
            CardReadError,
            ZQLib::CResultDetail::Of(takeData.path, CBinaryFileStream::DescribeError(takeData.LastError())));
    }

    CResult result = CResult::Success();
    for (COverviewCell& cell : overview.cells) {
        CPeakColumns folded(overview.Frames(), cell.peaks);
        const EFold folding = takeData.Stream() == nullptr
                                  ? EFold::Unreadable
                                  : FoldCell(*song, takeData.Stream(), cell, folded, cancel, lock);
        if (folding == EFold::Cancelled) {
            return CResult::Success();
        }
        if (folding == EFold::Locked) {
            return CResult::Of(session.Volume());
        }
        if (folding == EFold::Unreadable) {
            cell.failure = ReadFailure(cell.cell, takeData);
            std::fill(cell.peaks.begin(), cell.peaks.end(), CPeak{});
            if (result.Succeeded()) {
                result = CResult::Failure(TrackReadError, cell.failure);
            }
            // The stream's failure is sticky: the next cell starts on a clean stream. When
            // the file cannot be opened again, the cells after it fail alike.
            takeData.OpenForReading(*song);
        }
    }
    // Every cell has its peaks or its failure.
    overview.columns = columns;
    return result;
}

double TimeTickStep(double minSeconds) {
    if (!(minSeconds > 0) || !std::isfinite(minSeconds)) {
        return 1;
    }
    double power = std::pow(10.0, std::floor(std::log10(minSeconds)));
    for (;;) {
        for (const double factor : {1.0, 2.0, 5.0}) {
            if (factor * power >= minSeconds) {
                return factor * power;
            }
        }
        power *= 10;
    }
}

}  // namespace ZQApp
