/*
 * Turns a card's song information into the command's text and JSON output. SongLine and SongJson
 * describe one song for a listing; SongDetailText and SongDetailJson add the grid of track and
 * v-track cells with their event counts and extents. WriteSongJson streams a document in
 * DumpJson's layout while filling each recorded cell's "peaks" from a PeakSource. CSongPeaks
 * provides that source: ComputeAll computes every cell once and keeps peaks within a byte budget,
 * and Peaks later hands out the kept ones or recomputes the others one at a time.
 */
#include "cli/SongReport.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "app/SongCells.h"
#include "cardfs/ModelTable.h"

namespace ZQCard {

using namespace ZQLib::ZQ;

namespace {

// Frames per block, which Seconds uses to turn block numbers into times.
constexpr uint32_t kFramesPerBlock = 16;

// The text with control characters, which could steer a terminal, shown as '?'.
std::string Printable(std::string text) {
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Unlike XmlText in the SVG code, bytes from 0x80 up are kept.
        if (byte < 0x20 || byte == 0x7F) {
            c = '?';
        }
    }
    return text;
}

// Formats into a 256-byte buffer, the same way as the SVG code.
std::string Format(const char* format, auto... values) {
    char line[256];
    std::snprintf(line, sizeof(line), format, values...);
    return line;
}

std::string RateText(const CSongInfo& info) {
    const uint32_t rate = SampleRate(info);
    return rate != 0 ? std::to_string(rate) + " Hz" : "unknown rate";
}

std::string DataTypeText(const CSongInfo& info) {
    const std::string name = DataTypeName(info.dataType);
    return name.empty() ? "unknown type" : name;
}

// blocks * 16 / rate: 3000 blocks at 48000 Hz is 1.0 s. An unknown rate of 0 gives 0.
double Seconds(uint32_t blocks, uint32_t rate) { return rate != 0 ? double(blocks) * kFramesPerBlock / rate : 0.0; }

}  // namespace

std::string SongLine(const CSongInfo& info) {
    if (!info.IsReadable()) {
        // An unreadable song still shows its number, so it keeps its place in a listing.
        return Format("%04u  (song information unreadable)", unsigned(info.number));
    }
    // %-32s and %-15s pad names but never cut them, so a longer name widens its line.
    return Format("%04u  %-32s  %-15s  %-12s  %s", unsigned(info.number), Printable(info.NameText()).c_str(),
                  Printable(info.ModelNameText()).c_str(), RateText(info).c_str(), DataTypeText(info).c_str());
}

nlohmann::json SongJson(const CSongInfo& info) {
    const std::string_view model = GetModelName(info.model);
    // Names are not passed through Printable here, since the JSON dump escapes control characters
    // itself. "model" is null for codes at or above ModelUnknown.
    nlohmann::json document = {
        {"number", info.number},
        {"name", info.NameText()},
        {"product", info.ModelNameText()},
        {"model", info.model < ModelUnknown ? nlohmann::json(std::string(model)) : nlohmann::json(nullptr)},
        {"rate", SampleRate(info)},
        {"dataType", DataTypeName(info.dataType)},
        {"tracks", info.trackCount},
    };
    // "unreadable" appears only for a song whose information could not be read, holding its read
    // error's text.
    if (!info.IsReadable()) {
        document["unreadable"] = info.readError.Text();
    }
    return document;
}

std::string SongDetailText(const CSong& song) {
    using ZQApp::CCell;
    const CSongInfo& info = song.info;
    const uint32_t rate = SampleRate(info);
    std::string text;
    text += Format("Song      %04u\n", unsigned(info.number));
    text += "Name      " + Printable(info.NameText()) + "\n";
    text += "Product   " + Printable(info.ModelNameText()) + "\n";
    text += "Rate      " + RateText(info) + "\n";
    text += "Type      " + DataTypeText(info) + Format(" (%u bits per sample)\n", unsigned(BitsPerSample(info)));
    // Tracks comes from UsableTrackCount, not from info.trackCount as in the JSON.
    text += Format("Tracks    %d\n\n", ZQApp::UsableTrackCount(song));

    text += "Track       1  2  3  4  5  6  7  8\n";
    // Rows are v-tracks and columns are tracks, the reverse of SongDetailJson, where track is the
    // outer loop.
    for (int vtrack = 0; vtrack < ZQApp::kVtrackCount; ++vtrack) {
        text += Format("V-track %d ", vtrack + 1);
        for (int track = 0; track < ZQApp::kTrackCount; ++track) {
            const CCell cell{track, vtrack};
            // Availability is tested first, so a cell beyond the model is '-' whatever IsRecorded
            // says.
            const char mark = !ZQApp::IsAvailable(song, cell) ? '-' : ZQApp::IsRecorded(song, cell) ? '#' : '.';
            text += Format("  %c", mark);
        }
        text += "\n";
    }
    text += "(# recorded, . empty, - beyond the model's tracks)\n";

    const std::vector<CCell> recorded = ZQApp::RecordedCells(song);
    if (!recorded.empty()) {
        text += "\nCell  Events  Start (s)    End (s)\n";
    }
    for (const CCell cell : recorded) {
        const CBlockRange extent = song.CellExtent(cell.Index());
        // Extents are block numbers turned into seconds: at 48000 Hz, block 4500 prints as 1.500.
        text += Format("%s  %6u  %9.3f  %9.3f\n", cell.Text().c_str(), unsigned(song.CellList(cell.Index()).count),
                       Seconds(extent.first, rate), Seconds(extent.last, rate));
    }
    if (recorded.empty()) {
        text += "\nNo cell is recorded.\n";
    }
    return text;
}

nlohmann::json SongDetailJson(const CSong& song) {
    nlohmann::json document = SongJson(song.info);
    document["vtracks"] = ZQApp::kVtrackCount;
    nlohmann::json cells = nlohmann::json::array();
    for (int track = 0; track < ZQApp::kTrackCount; ++track) {
        for (int vtrack = 0; vtrack < ZQApp::kVtrackCount; ++vtrack) {
            const ZQApp::CCell cell{track, vtrack};
            const bool available = ZQApp::IsAvailable(song, cell);
            // An unavailable cell skips CellExtent and CellList, and reports zero events with a
            // default CBlockRange.
            const CBlockRange extent = available ? song.CellExtent(cell.Index()) : CBlockRange{};
            cells.push_back({
                {"track", track + 1},
                {"vtrack", vtrack + 1},
                {"available", available},
                {"recorded", ZQApp::IsRecorded(song, cell)},
                {"events", available ? song.CellList(cell.Index()).count : 0},
                {"start", extent.first},
                {"end", extent.last},
            });
        }
    }
    document["cells"] = std::move(cells);
    return document;
}

std::string DumpJson(const nlohmann::json& document) {
    // error_handler_t::replace puts U+FFFD in place of invalid UTF-8 instead of throwing, since
    // card names need not be UTF-8.
    return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

// Writes a document as DumpJson's text, through a buffer of its own; the "peaks" of a
// cell of "cells" come from the peak source.
class CJsonWriter {
public:
    // Keeps a reference to the peak source, which must outlive the writer.
    CJsonWriter(std::FILE* out, const PeakSource& peaks) : out_(out), peaks_(peaks) {}

    // ok_ turns false at the first failed fwrite or peak request. Later Puts still fill the
    // buffer, but Flush writes nothing more, and Write returns false.
    bool Write(const nlohmann::json& document) {
        Value(document, 0, EPlace::Top);
        Put("\n");
        Flush();
        return ok_;
    }

private:
    // Where a value is: what its members are.
    enum class EPlace { Top, Cells, Cell, Other };

    // The place tracks the path: the top object's "cells" member is Cells and its elements are
    // Cell. Only a "peaks" member directly inside a cell element comes from the source; any other
    // is written as stored.
    void Value(const nlohmann::json& value, int indent, EPlace place) {
        // Empty objects and arrays fall through to Scalar, which writes them as {} and [], as
        // dump(2) does.
        if (value.is_object() && !value.empty()) {
            Put("{\n");
            bool first = true;
            for (auto member = value.begin(); member != value.end() && ok_; ++member) {
                Put(first ? "" : ",\n");
                first = false;
                Indent(indent + 2);
                // A key is dumped as a JSON string so that it gets the same escaping as values.
                Put(Scalar(nlohmann::json(member.key())));
                Put(": ");
                if (place == EPlace::Cell && member.key() == "peaks") {
                    Peaks(value);
                } else {
                    const bool cells = place == EPlace::Top && member.key() == "cells";
                    Value(member.value(), indent + 2, cells ? EPlace::Cells : EPlace::Other);
                }
            }
            Put("\n");
            Indent(indent);
            Put("}");
        } else if (value.is_array() && !value.empty()) {
            Put("[\n");
            bool first = true;
            for (const nlohmann::json& element : value) {
                Put(first ? "" : ",\n");
                first = false;
                Indent(indent + 2);
                Value(element, indent + 2, place == EPlace::Cells ? EPlace::Cell : EPlace::Other);
            }
            Put("\n");
            Indent(indent);
            Put("]");
        } else {
            Put(Scalar(value));
        }
    }

    static std::string Scalar(const nlohmann::json& value) {
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }

    // The cell's peaks as [[min,max],...]: whole numbers, which need no escaping.
    void Peaks(const nlohmann::json& cell) {
        std::span<const ZQApp::CPeak> peaks;
        // The document numbers tracks and v-tracks from 1, so 1 is subtracted to name the cell.
        if (!peaks_({cell.at("track").get<int>() - 1, cell.at("vtrack").get<int>() - 1}, peaks)) {
            ok_ = false;
            return;
        }
        Put("[");
        for (size_t i = 0; i < peaks.size() && ok_; ++i) {
            // Pairs are written straight into the buffer, so it is flushed whenever fewer than
            // kLongestPair bytes remain.
            if (sizeof(buffer_) - used_ < kLongestPair) {
                Flush();
            }
            char* at = buffer_ + used_;
            *at++ = i == 0 ? '[' : ',';
            if (i != 0) {
                *at++ = '[';
            }
            at = std::to_chars(at, buffer_ + sizeof(buffer_), peaks[i].min).ptr;
            *at++ = ',';
            at = std::to_chars(at, buffer_ + sizeof(buffer_), peaks[i].max).ptr;
            *at++ = ']';
            used_ = static_cast<size_t>(at - buffer_);
        }
        Put("]");
    }

    void Indent(int count) {
        for (int i = 0; i < count; ++i) {
            Put(" ");
        }
    }

    void Put(std::string_view text) {
        // Flushes when the text does not fit in what is left; text larger than the whole buffer is
        // then written directly.
        if (sizeof(buffer_) - used_ < text.size()) {
            Flush();
        }
        if (text.size() > sizeof(buffer_)) {
            ok_ = ok_ && std::fwrite(text.data(), 1, text.size(), out_) == text.size();
            return;
        }
        std::memcpy(buffer_ + used_, text.data(), text.size());
        used_ += text.size();
    }

    void Flush() {
        ok_ = ok_ && std::fwrite(buffer_, 1, used_, out_) == used_;
        used_ = 0;
    }

    // ",[-32768,-32768]"
    static constexpr size_t kLongestPair = 16;

    std::FILE* out_;
    const PeakSource& peaks_;
    // The 64 KiB buffer is why WriteSongJson creates the writer with make_unique rather than on
    // the stack.
    char buffer_[1 << 16];
    size_t used_ = 0;
    bool ok_ = true;
};

}  // namespace

bool WriteSongJson(std::FILE* out, const nlohmann::json& document, const PeakSource& peaks) {
    const auto writer = std::make_unique<CJsonWriter>(out, peaks);
    return writer->Write(document);
}

// kept_ has one slot per overview cell, each empty until ComputeAll keeps that cell's peaks.
CSongPeaks::CSongPeaks(ZQApp::CCardSession& session, int columns, size_t keptBytes)
    : session_(session),
      columns_(columns),
      keptBytes_(keptBytes),
      overview_(ZQApp::DescribeSong(*session.Song())),
      kept_(overview_.cells.size()) {}

// Builds a one-cell overview with the whole song's span, so every cell's columns cover the same
// time. The vector is moved in and back out, so its buffer travels with it, and the outcome is
// stored in failure_.
bool CSongPeaks::Compute(size_t index, std::vector<ZQApp::CPeak>& peaks) {
    // An overview of this one cell over the whole song's span.
    ZQApp::CSongOverview one;
    one.song = overview_.song;
    one.sampleRate = overview_.sampleRate;
    one.spanBlocks = overview_.spanBlocks;
    one.cells = {overview_.cells[index]};
    one.cells.front().peaks = std::move(peaks);
    failure_ = ZQApp::ComputePeaks(session_, one, columns_);
    peaks = std::move(one.cells.front().peaks);
    return failure_.Succeeded();
}

ZQApp::CResult CSongPeaks::ComputeAll() {
    size_t keptBytes = 0;
    // Each cell is computed in order and kept only if it still fits the keptBytes_ budget. For
    // example, with a 10000-byte budget and 4000-byte cells, the first two are kept and the third
    // is left for Peaks to recompute.
    for (size_t i = 0; i < overview_.cells.size(); ++i) {
        if (!Compute(i, again_)) {
            return failure_;
        }
        const size_t bytes = again_.size() * sizeof(ZQApp::CPeak);
        if (keptBytes + bytes <= keptBytes_) {
            kept_[i] = std::move(again_);
            // again_ is cleared after the move so the next Compute starts from an empty vector.
            again_.clear();
            keptBytes += bytes;
        }
    }
    // Here failure_ holds the last cell's success, or the initial value when there are no cells.
    return failure_;
}

// Finds the cell by linear search. A cell that was not kept is recomputed into again_, which the
// next such call overwrites, so the returned span lasts only until then.
bool CSongPeaks::Peaks(ZQApp::CCell cell, std::span<const ZQApp::CPeak>& peaks) {
    for (size_t i = 0; i < overview_.cells.size(); ++i) {
        if (overview_.cells[i].cell != cell) {
            continue;
        }
        if (kept_[i].empty() && !Compute(i, again_)) {
            return false;
        }
        peaks = kept_[i].empty() ? std::span<const ZQApp::CPeak>(again_) : std::span<const ZQApp::CPeak>(kept_[i]);
        return true;
    }
    // A cell missing from the overview fails, and the failure is stored in failure_ for the caller
    // to report.
    failure_ = ZQApp::CResult::Failure(ZQLib::ZQ::TrackReadError,
                                       ZQLib::CResultDetail::Of("cell " + cell.Text(), "not a recorded cell"));
    return false;
}

}  // namespace ZQCard
