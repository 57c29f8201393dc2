#include "app/SongOverview.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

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
// Blocks decoded between two looks at the cancel flag: about a tenth of a second of a
// slow machine's decoding.
constexpr uint32_t kBlocksPerCancelCheck = 1u << 16;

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

// Reads one cell as its export does, from block 0 to its extent's end, folding every
// sample into `columns`; silence after that. False when its take data cannot be read;
// `cancelled` is set when the flag stopped it.
bool FoldCell(const CSong& song, CBinaryFileStream* takeData, const COverviewCell& cell, CPeakColumns& columns,
              const CCancelFlag* cancel, bool& cancelled) {
    const uint32_t end = cell.extent.last;
    CTrackReader reader(song, takeData, cell.cell.Index(), CBlockRange{0, end});
    CChannelBlock block(BitsPerSample(song.info));
    for (uint32_t position = 0; position < end; ++position) {
        if (position % kBlocksPerCancelCheck == 0 && IsCancelled(cancel)) {
            cancelled = true;
            return true;
        }
        if (!reader.ReadBlock(block)) {
            return false;
        }
        columns.Add(block.samples.data(), kFramesPerBlock);
    }
    columns.FinishWithSilence();
    return true;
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

    // Held to the end, as an export holds it: no import changes the song while it is read.
    CSongLock lock;
    if (!session.Volume().LockSongForReading(lock)) {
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
        bool cancelled = false;
        if (takeData.Stream() == nullptr || !FoldCell(*song, takeData.Stream(), cell, folded, cancel, cancelled)) {
            cell.failure = ReadFailure(cell.cell, takeData);
            std::fill(cell.peaks.begin(), cell.peaks.end(), CPeak{});
            if (result.Succeeded()) {
                result = CResult::Failure(TrackReadError, cell.failure);
            }
            // The stream's failure is sticky: the next cell starts on a clean stream. When
            // the file cannot be opened again, the cells after it fail alike.
            takeData.OpenForReading(*song);
        }
        if (cancelled) {
            return CResult::Success();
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
