/*
 * Builds the hover text for a matrix cell from the song's data. It first names the cell, then
 * stops at the first reason the cell has no content. For a recorded cell it adds the length,
 * computed from the end of the cell's extent and the song's sample rate, and the counts of takes
 * and events.
 */
#include "ui/logic/CellToolTip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/SongCells.h"
#include "app/SongOverview.h"
#include "cardfs/Song.h"

namespace ZQWC {

using namespace ZQLib::ZQ;

std::string SongTimeText(double seconds) {
    // The time is rounded to tenths first, so 7.46 s gives 75 tenths and "0:07.5". Negative times
    // print as 0, and minutes are not wrapped: 720 s gives "12:00.0".
    const long tenths = std::lround(std::max(seconds, 0.0) * 10);
    char text[32];
    std::snprintf(text, sizeof(text), "%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
    return text;
}

std::string CellToolTip(const CSong* song, ZQApp::CCell cell) {
    if (song == nullptr) {
        return {};
    }
    std::string text = "Track " + std::to_string(cell.track + 1) + ", V-track " + std::to_string(cell.vtrack + 1);
    // The availability check comes before the recorded check, so a cell the recorder lacks never
    // reports "Not recorded".
    if (!ZQApp::IsAvailable(*song, cell)) {
        return text + "\nNot on this recorder";
    }
    if (!ZQApp::IsRecorded(*song, cell)) {
        return text + "\nNot recorded";
    }
    const ZQApp::COverviewCell described = ZQApp::DescribeCell(*song, cell);
    const uint32_t rate = SampleRate(song->info);
    const uint32_t end = described.extent.last;
    // For example, an end of 22500 at 48000 Hz gives 22500 × 16 / 48000 = 7.5 s. A zero rate would
    // divide by zero, so the raw count is shown instead.
    text += "\nLength " + (rate != 0 ? SongTimeText(double(end) * 16 / rate) : std::to_string(end) + " blocks");
    const auto count = [](size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    text +=
        "\n" + count(described.takeCount, "take", "takes") + ", " + count(described.events.size(), "event", "events");
    return text;
}

}  // namespace ZQWC
