/*
 * Renders a song overview as a standalone SVG timeline, and writes text files beside a card.
 * CTimeline maps block numbers to x positions across a plot kPlotWidth pixels wide that starts
 * after a label column. It draws the seconds axis, then one lane per cell with event boxes, a peak
 * path and any read failure. TimelineSvg sizes the document and stacks the lanes below the axis.
 * WriteTextFile refuses a folder or a card file before handing the text to WriteWholeFile.
 */
#include "cli/OverviewSvg.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "cardfs/CardFiles.h"
#include "convert/ReplacementFile.h"

namespace ZQCard {

using ZQApp::COverviewCell;
using ZQApp::COverviewEvent;
using ZQApp::CSongOverview;

namespace {

// Layout, in pixels.
constexpr int kLabelWidth = 64;
// One pixel per peak column, so with kSvgPeakColumns peaks, column i is drawn in the middle of
// pixel i of the plot.
constexpr int kPlotWidth = kSvgPeakColumns;
constexpr int kRightMargin = 24;
constexpr int kAxisHeight = 36;
constexpr int kLaneHeight = 48;
constexpr int kLaneGap = 6;
constexpr int kBottomMargin = 12;

// Formats into a 256-byte buffer. Callers pass short formats with numbers or fixed class names,
// and names from the card are appended outside it.
std::string Format(const char* format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof(text), format, values...);
    return text;
}

// A name from the card as XML text: markup characters escaped, control characters and
// bytes that are not ASCII (the card's names are not necessarily UTF-8) shown as '?'.
std::string XmlText(const std::string& raw) {
    std::string text;
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '&':
            text += "&amp;";
            break;
        case '<':
            text += "&lt;";
            break;
        case '>':
            text += "&gt;";
            break;
        case '"':
            text += "&quot;";
            break;
        default:
            // Bytes from 0x7F up become '?' as well, since the document declares UTF-8 and a byte
            // in another encoding would make it invalid.
            text += byte < 0x20 || byte >= 0x7F ? '?' : c;
        }
    }
    return text;
}

std::string SecondsText(double seconds, double step) {
    // The number of decimals follows the tick step: a 0.5 s step prints 2.5, a 0.05 s step prints
    // 0.15, and steps of 1 s or more print whole seconds.
    return step >= 1 ? Format("%.0f", seconds) : step >= 0.1 ? Format("%.1f", seconds) : Format("%.2f", seconds);
}

class CTimeline {
public:
    explicit CTimeline(const CSongOverview& overview) : overview_(overview) {}

    double X(uint64_t block) const {
        const uint32_t span = overview_.spanBlocks;
        // Linear map over the song's span: with spanBlocks 2000, block 500 lands at 64 + 500 *
        // 1000 / 2000 = 314. A zero span puts everything at the plot's left edge instead of
        // dividing by zero.
        return kLabelWidth + (span == 0 ? 0.0 : double(block) * kPlotWidth / span);
    }

    std::string Axis() const {
        std::string svg = "<g class=\"axis\">\n";
        svg += Format("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>\n", kLabelWidth, kAxisHeight - 6,
                      kLabelWidth + kPlotWidth, kAxisHeight - 6);
        const double seconds = overview_.sampleRate == 0 ? 0.0 : double(overview_.Frames()) / overview_.sampleRate;
        // TimeTickStep is given the seconds that 80 pixels cover: a 100 s song passes 100 * 80 /
        // 1000 = 8 s.
        const double step = seconds > 0 ? ZQApp::TimeTickStep(seconds * 80 / kPlotWidth) : 1;  // 80 px at least
        for (int i = 0;; ++i) {
            const double at = i * step;
            // The 1e-9 tolerance keeps a tick that falls on the song's end despite rounding in i *
            // step.
            if (at > seconds + 1e-9) {
                break;
            }
            const double x = kLabelWidth + (seconds == 0 ? 0.0 : at * kPlotWidth / seconds);
            svg +=
                Format("<line x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%d\"/>", x, kAxisHeight - 12, x, kAxisHeight - 6);
            svg += Format("<text x=\"%.1f\" y=\"%d\">", x, kAxisHeight - 16) + SecondsText(at, step) + "</text>\n";
            // A song of zero length gets just the tick at 0.
            if (seconds == 0) {
                break;
            }
        }
        svg += Format("<text class=\"unit\" x=\"%d\" y=\"%d\">s</text>\n", kLabelWidth - 14, kAxisHeight - 16);
        return svg + "</g>\n";
    }

    std::string Lane(const COverviewCell& cell, int top) const {
        // Track and v-track are written from 1, while the cell stores them from 0.
        std::string svg =
            Format("<g class=\"cell\" data-track=\"%d\" data-vtrack=\"%d\" transform=\"translate(0 %d)\">\n",
                   cell.cell.track + 1, cell.cell.vtrack + 1, top);
        svg +=
            Format("<text class=\"label\" x=\"%d\" y=\"%d\">", 8, kLaneHeight / 2 + 5) + cell.cell.Text() + "</text>\n";
        svg += Format("<rect class=\"lane\" x=\"%d\" y=\"0\" width=\"%d\" height=\"%d\"/>\n", kLabelWidth, kPlotWidth,
                      kLaneHeight);
        for (const COverviewEvent& event : cell.events) {
            const double x = X(event.start);
            // Boxes are at least 0.5 px wide, so a very short event stays visible.
            const double width = std::max(X(event.End()) - x, 0.5);
            svg += Format("<rect class=\"%s\" x=\"%.2f\" y=\"2\" width=\"%.2f\" height=\"%d\" data-take=\"%u\">",
                          event.Played() ? "event" : "event silent", x, width, kLaneHeight - 4, unsigned(event.take));
            svg += Format("<title>take %u: blocks %u to %llu</title></rect>\n", unsigned(event.take),
                          unsigned(event.start), static_cast<unsigned long long>(event.End()));
        }
        svg += Peaks(cell);
        // Only a cell whose take data failed gets this text. The reason goes through XmlText
        // because it may hold markup characters.
        if (!cell.failure.Empty()) {
            svg += Format("<text class=\"failure\" x=\"%d\" y=\"%d\">", kLabelWidth + 8, kLaneHeight / 2 + 5) +
                   XmlText("cannot be read: " + cell.failure.reason) + "</text>\n";
        }
        return svg + "</g>\n";
    }

private:
    // One vertical stroke per column that is not silent, from its minimum to its maximum.
    std::string Peaks(const COverviewCell& cell) const {
        if (cell.peaks.empty()) {
            return {};
        }
        const double middle = kLaneHeight / 2.0;
        // Peaks are 16-bit sample values. Full scale maps to half the lane less 4 px, i.e. (24 -
        // 4) / 32768 per unit, so the strokes stay 4 px inside the lane.
        const double scale = (kLaneHeight / 2.0 - 4) / 32768.0;
        // With kSvgPeakColumns peaks each column is 1 px; any other count is stretched over the
        // plot width.
        const double columnWidth = double(kPlotWidth) / cell.peaks.size();
        std::string path;
        for (size_t i = 0; i < cell.peaks.size(); ++i) {
            const ZQApp::CPeak peak = cell.peaks[i];
            // An all-zero column is silence and gets no stroke.
            if (peak.min == 0 && peak.max == 0) {
                continue;
            }
            const double x = kLabelWidth + (i + 0.5) * columnWidth;
            const double top = middle - peak.max * scale;
            // At least 0.5 px long, so a column whose min equals its max still leaves a mark.
            const double bottom = std::max(middle - peak.min * scale, top + 0.5);
            path += Format("M%.1f %.2fV%.2f", x, top, bottom);
        }
        // When every column is silent, no path element is written at all.
        return path.empty() ? std::string() : "<path class=\"peaks\" d=\"" + path + "\"/>\n";
    }

    const CSongOverview& overview_;
};

}  // namespace

std::string TimelineSvg(const ZQLib::ZQ::CSongInfo& info, const CSongOverview& overview) {
    const CTimeline timeline(overview);
    const int lanes = static_cast<int>(overview.cells.size());
    const int width = kLabelWidth + kPlotWidth + kRightMargin;
    // Lanes stack below the axis, each kLaneHeight plus kLaneGap tall: three cells give 36 + 3 *
    // 54 + 12 = 210 px.
    const int height = kAxisHeight + lanes * (kLaneHeight + kLaneGap) + kBottomMargin;
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += Format("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n",
                  width, height, width, height);
    svg += Format("<title>Song %04u ", unsigned(info.number)) + XmlText(info.NameText()) + "</title>\n";
    svg +=
        "<style>\n"
        "text { font: 12px sans-serif; fill: #222; }\n"
        ".axis line { stroke: #555; stroke-width: 1; }\n"
        ".axis text { text-anchor: middle; }\n"
        ".axis text.unit { text-anchor: end; }\n"
        ".lane { fill: #f4f4f4; }\n"
        ".event { fill: #cfe0f5; stroke: #5b84b8; stroke-width: 1; }\n"
        ".event.silent { fill: #e4e4e4; stroke: #aaa; stroke-dasharray: 3 2; }\n"
        ".peaks { stroke: #1f4e8c; stroke-width: 1; fill: none; }\n"
        ".failure { fill: #b00020; }\n"
        "</style>\n";
    svg += Format("<rect width=\"%d\" height=\"%d\" fill=\"#fff\"/>\n", width, height);
    svg += timeline.Axis();
    for (int i = 0; i < lanes; ++i) {
        svg += timeline.Lane(overview.cells[i], kAxisHeight + i * (kLaneHeight + kLaneGap));
    }
    // With no lanes, only the axis and this line are drawn.
    if (lanes == 0) {
        svg += Format("<text x=\"%d\" y=\"%d\">No cell is recorded.</text>\n", kLabelWidth, kAxisHeight + 20);
    }
    return svg + "</svg>\n";
}

ZQApp::CResult WriteTextFile(const std::string& path, const std::string& text, const std::string& dataDirectoryPath) {
    const auto failure = [&](ZQLib::CResultDetail detail) {
        ZQApp::CResult result = ZQApp::CResult::Failure(ZQLib::ZQ::WaveWriteError, std::move(detail));
        // Every failure here carries the same message; its detail names the path and the cause.
        result.message = "Failed to write file.";
        return result;
    };
    struct stat info;
    // An existing folder at the path is refused with EISDIR before any write is tried.
    if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return failure(ZQLib::CResultDetail::FromErrno(path, EISDIR));
    }
    // FindCardFile gives the name of the card file the path would hit, or an empty string; a name
    // stops the write.
    if (const std::string cardFile = ZQLib::ZQ::FindCardFile(dataDirectoryPath, path); !cardFile.empty()) {
        return failure(ZQLib::CResultDetail::Of(path, "is the card's own file " + cardFile));
    }
    if (ZQLib::CResultDetail detail; !ZQLib::ZQ::WriteWholeFile(path, text, detail)) {
        return failure(detail);
    }
    return ZQApp::CResult::Success();
}

}  // namespace ZQCard
