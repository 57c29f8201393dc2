#include "cli/SongReport.h"

#include <cstdio>

#include "app/SongCells.h"
#include "cardfs/ModelTable.h"

namespace ZQCard {

using namespace ZQLib::ZQ;

namespace {

constexpr uint32_t kFramesPerBlock = 16;

// The text with control characters, which could steer a terminal, shown as '?'.
std::string Printable(std::string text) {
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = '?';
        }
    }
    return text;
}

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

double Seconds(uint32_t blocks, uint32_t rate) { return rate != 0 ? double(blocks) * kFramesPerBlock / rate : 0.0; }

}  // namespace

std::string SongLine(const CSongInfo& info) {
    if (!info.IsReadable()) {
        return Format("%04u  (song information unreadable)", unsigned(info.number));
    }
    return Format("%04u  %-32s  %-15s  %-12s  %s", unsigned(info.number), Printable(info.NameText()).c_str(),
                  Printable(info.ModelNameText()).c_str(), RateText(info).c_str(), DataTypeText(info).c_str());
}

nlohmann::json SongJson(const CSongInfo& info) {
    const std::string_view model = GetModelName(info.model);
    nlohmann::json document = {
        {"number", info.number},
        {"name", info.NameText()},
        {"product", info.ModelNameText()},
        {"model", info.model < ModelUnknown ? nlohmann::json(std::string(model)) : nlohmann::json(nullptr)},
        {"rate", SampleRate(info)},
        {"dataType", DataTypeName(info.dataType)},
        {"tracks", info.trackCount},
    };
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
    text += Format("Tracks    %d\n\n", ZQApp::UsableTrackCount(song));

    text += "Track       1  2  3  4  5  6  7  8\n";
    for (int vtrack = 0; vtrack < ZQApp::kVtrackCount; ++vtrack) {
        text += Format("V-track %d ", vtrack + 1);
        for (int track = 0; track < ZQApp::kTrackCount; ++track) {
            const CCell cell{track, vtrack};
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

void AddPeaksJson(nlohmann::json& document, const ZQApp::CSongOverview& overview) {
    for (nlohmann::json& cell : document["cells"]) {
        const ZQApp::COverviewCell* entry =
            overview.Find({cell["track"].get<int>() - 1, cell["vtrack"].get<int>() - 1});
        if (entry == nullptr) {
            continue;
        }
        nlohmann::json peaks = nlohmann::json::array();
        for (const ZQApp::CPeak& peak : entry->peaks) {
            peaks.push_back({peak.min, peak.max});
        }
        cell["peaks"] = std::move(peaks);
    }
}

std::string DumpJson(const nlohmann::json& document) {
    return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace ZQCard
