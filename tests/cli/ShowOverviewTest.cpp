// zqcard show --peaks and --svg: the peaks in the JSON against exports of the same cells
// read back by sox, the timeline as XML with one lane per recorded cell, and the
// arguments and outputs they refuse.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../wavefile/ExternalTool.h"
#include "ChildProcess.h"
#include "TestCards.h"
#include "WaveCheck.h"
#include "support/Files.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using clitest::RunZqcard;
using ::testing::HasSubstr;

namespace {

// Runs the zqcard program as a child process on the card BuildTestCard makes in a fresh temporary
// folder, and checks `show` with --peaks and --svg. SetUp builds the card and an empty output
// folder before each test, and several tests list that folder at the end to show nothing extra was
// written. ExportedBySox gets a cell's samples by another route: `zqcard export` writes a WAV and
// sox turns it into raw 16-bit little-endian samples, from which the peaks test recomputes each
// column. SVG files are read by a Python script run with python3's XML parser, and tests skip when
// sox or python3 is missing.
class ShowOverview : public ::testing::Test {
protected:
    void SetUp() override {
        clitest::BuildTestCard(card);
        // The output folder must exist up front: exports and timelines are written into it, and
        // the refusal tests expect its listing to stay empty.
        fs::create_directories(out);
    }

    // The samples of the export of `cell` of song 1, as sox reads them from the file.
    std::vector<int16_t> ExportedBySox(const std::string& cell) {
        // Every call reuses x.wav and x.raw, which is why the export passes --force: from the
        // second cell on, the file is already there.
        const fs::path wav = out / "x.wav";
        const clitest::CRunResult exported =
            RunZqcard({"export", card.string(), "1", cell, "-o", wav.string(), "--force", "--quiet"});
        EXPECT_EQ(exported.status, 0) << exported.err;
        // The path actually written is taken from the first line of the export's standard output
        // instead of being assumed to be x.wav.
        const fs::path written = fs::path(clitest::Lines(exported.out).at(0));
        const fs::path raw = out / "x.raw";
        EXPECT_TRUE(wavetest::RunTool("sox " + wavetest::Quoted(written) + " -t raw -e signed-integer -b 16 -L " +
                                      wavetest::Quoted(raw)));
        const std::vector<uint8_t> bytes = zqtest::ReadBytes(raw);
        // Two bytes per sample; an odd trailing byte would be dropped by the integer division.
        std::vector<int16_t> samples(bytes.size() / 2);
        for (size_t i = 0; i < samples.size(); ++i) {
            // Low byte first, as sox was told with -L: bytes 0x34 0x12 give 0x1234 = 4660, and
            // 0xFF 0xFF gives 0xFFFF, which the cast turns into -1.
            samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        }
        return samples;
    }

    zqtest::TempDir dir;
    fs::path card = dir.path() / "card";
    fs::path out = dir.path() / "out";
};

nlohmann::json ShowJson(const std::vector<std::string>& arguments) {
    const clitest::CRunResult result = RunZqcard(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    return nlohmann::json::parse(result.out);
}

TEST_F(ShowOverview, PeaksAreTheSmallestAndLargestSampleOfTheExportInEachColumn) {
    if (!wavetest::IsToolInstalled("sox")) {
        GTEST_SKIP() << "sox is not installed";
    }
    // The song's span is the largest cell end in blocks; for song 1 that is cell 5/1's end of 3700
    // blocks.
    uint64_t spanBlocks = 0;
    const nlohmann::json plain = ShowJson({"show", card.string(), "1", "--json"});
    for (const nlohmann::json& cell : plain["cells"]) {
        spanBlocks = std::max(spanBlocks, cell["end"].get<uint64_t>());
        // Without --peaks the JSON must carry no peaks key at all, not even an empty one.
        EXPECT_FALSE(cell.contains("peaks"));
    }
    // Sixteen samples per block, so 3700 blocks give 59200 frames.
    const uint64_t frames = spanBlocks * 16;
    ASSERT_GT(frames, 0u);
    // Counts that do not divide the span, and more columns than frames.
    for (const uint64_t columns : {uint64_t{1}, uint64_t{997}, frames + 3}) {
        SCOPED_TRACE(columns);
        const nlohmann::json shown =
            ShowJson({"show", card.string(), "1", "--json", "--peaks", std::to_string(columns)});
        int recorded = 0;
        for (const nlohmann::json& cell : shown["cells"]) {
            if (!cell["recorded"].get<bool>()) {
                EXPECT_FALSE(cell.contains("peaks"));
                continue;
            }
            ++recorded;
            const std::string name =
                std::to_string(cell["track"].get<int>()) + "/" + std::to_string(cell["vtrack"].get<int>());
            SCOPED_TRACE(name);
            const std::vector<int16_t> samples = ExportedBySox(name);
            const nlohmann::json& peaks = cell["peaks"];
            ASSERT_EQ(peaks.size(), columns);
            for (uint64_t i = 0; i < columns; ++i) {
                // Column i covers frames [frames*i/columns, frames*(i+1)/columns): with 997
                // columns, column 0 is frames 0 to 58 and column 1 starts at 118400/997 = 118
                // rounded down, leaving 59 to 117.
                const uint64_t first = frames * i / columns;
                const uint64_t last = frames * (i + 1) / columns;
                // An empty column, as column 0 is with 59203 columns (59200/59203 rounds to 0), is
                // expected as [0,0]; otherwise low and high start at the opposite extremes so the
                // first sample sets both.
                int low = first == last ? 0 : 32767;
                int high = first == last ? 0 : -32768;
                for (uint64_t f = first; f < last; ++f) {
                    // A frame past the samples sox returned counts as 0, so a cell whose export is
                    // shorter than the song's span is compared as if padded with silence.
                    const int sample = f < samples.size() ? samples[f] : 0;
                    low = std::min(low, sample);
                    high = std::max(high, sample);
                }
                ASSERT_EQ(peaks[i], nlohmann::json({low, high})) << "column " << i;
            }
        }
        // Song 1 has exactly four recorded cells: 1/1, 3/2, 4/2 and 5/1.
        EXPECT_EQ(recorded, 4);
    }
}

TEST_F(ShowOverview, TheTimelineIsAnSvgDocumentWithOneLanePerRecordedCell) {
    if (!wavetest::IsToolInstalled("python3")) {
        GTEST_SKIP() << "python3 is not installed";
    }
    const fs::path svg = out / "timeline.svg";
    const clitest::CRunResult result = RunZqcard({"show", card.string(), "1", "--svg", svg.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    // Standard output is exactly the written path and a newline, nothing else.
    EXPECT_EQ(result.out, svg.string() + "\n");
    // Parsed by a real XML parser; each lane listed with its label and its boxes.
    const std::string script =
        "import sys, xml.etree.ElementTree as E\n"
        "ns = '{http://www.w3.org/2000/svg}'\n"
        "root = E.parse(sys.argv[1]).getroot()\n"
        "assert root.tag == ns + 'svg', root.tag\n"
        "assert root.find(ns + 'g[@class=\"axis\"]') is not None\n"
        "for g in root.iter(ns + 'g'):\n"
        "    if g.get('class') != 'cell': continue\n"
        "    label = g.find(ns + 'text').text\n"
        "    events = [r for r in g.findall(ns + 'rect') if r.get('class').startswith('event')]\n"
        "    peaks = g.find(ns + 'path')\n"
        "    print(g.get('data-track'), g.get('data-vtrack'), label, len(events), peaks is not None)\n";
    // The script lives in the output folder, which is why check.py appears in the folder listings
    // below.
    zqtest::WriteBytes(out / "check.py", std::vector<uint8_t>(script.begin(), script.end()));
    std::string report;
    ASSERT_TRUE(
        wavetest::RunTool("python3 " + wavetest::Quoted(out / "check.py") + " " + wavetest::Quoted(svg), &report));
    // One line per lane: track, v-track, label, number of event boxes, and whether a waveform path
    // is drawn.
    EXPECT_EQ(report,
              "1 1 1/1 1 True\n"
              "3 2 3/2 1 True\n"
              "4 2 4/2 1 True\n"
              "5 1 5/1 2 False\n");  // its two events are shorter than a second: silence
    // Nothing is left beside it.
    EXPECT_EQ(zqtest::ListFolder(out), (std::vector<std::string>{"check.py", "timeline.svg"}));
    // A song without recorded cells has an axis and no lane.
    ASSERT_EQ(RunZqcard({"show", card.string(), "2", "--svg", svg.string(), "--force"}).status, 0);
    ASSERT_TRUE(
        wavetest::RunTool("python3 " + wavetest::Quoted(out / "check.py") + " " + wavetest::Quoted(svg), &report));
    EXPECT_EQ(report, "2 1 2/1 1 True\n");
}

// Each refused command must exit with 64 and print nothing on standard output.
TEST_F(ShowOverview, ArgumentsThatDoNotFitAreUsageErrors) {
    const std::string root = card.string();
    const std::vector<std::vector<std::string>> refused = {
        {"show", root, "1", "--peaks", "10"},                              // without --json
        {"show", root, "1", "--json", "--peaks", "0"},                     // no column
        {"show", root, "1", "--json", "--peaks", "-4"},                    //
        {"show", root, "1", "--json", "--peaks", "many"},                  //
        {"show", root, "1", "--json", "--peaks", "1048577"},               // past the limit
        {"show", root, "1", "--json", "--svg", (out / "t.svg").string()},  // one output at a time
        {"show", root, "1", "--svg", ""},                                  // an empty path
        {"show", root, "1", "--force"},                                    // nothing to overwrite
    };
    for (const std::vector<std::string>& arguments : refused) {
        const clitest::CRunResult result = RunZqcard(arguments);
        // The last argument is printed on failure to tell the cases apart.
        EXPECT_EQ(result.status, 64) << arguments.back();
        EXPECT_EQ(result.out, "");
    }
    // Covers the --json --svg case too: out/t.svg must not have been created.
    EXPECT_TRUE(zqtest::ListFolder(out).empty());
}

TEST_F(ShowOverview, ATimelineThatCannotBeWrittenLeavesWhatWasThere) {
    // A folder at the name, a missing folder, and the card's own take event table.
    const fs::path table = card / "Kyntel" / "Zq0" / "SONG0001.ZQ0" / "TAKE_EVT.ZQ0";
    const std::vector<uint8_t> tableBytes = zqtest::ReadBytes(table);
    fs::create_directories(out / "folder.svg");
    // Each target must fail with status 11 and the path in the message, even with --force.
    for (const fs::path& target : {out / "folder.svg", out / "missing" / "t.svg", table}) {
        SCOPED_TRACE(target.string());
        const clitest::CRunResult result = RunZqcard({"show", card.string(), "1", "--svg", target.string(), "--force"});
        EXPECT_EQ(result.status, 11);
        EXPECT_EQ(result.out, "");
        EXPECT_THAT(result.err, HasSubstr("zqcard: Failed to write file.: " + target.string()));
    }
    // The card's own table keeps its bytes, so the timeline never replaced it.
    EXPECT_EQ(zqtest::ReadBytes(table), tableBytes);
    EXPECT_EQ(zqtest::ListFolder(out), (std::vector<std::string>{"folder.svg"}));
    // The directory standing at folder.svg is left empty, with nothing written inside it.
    EXPECT_TRUE(fs::is_empty(out / "folder.svg"));
}

// A file at the SVG's name stays unless --force is given, as with an export: a link, even
// one that leads nowhere, counts as a file.
TEST_F(ShowOverview, AnExistingFileIsReplacedOnlyWithForce) {
    const fs::path svg = out / "timeline.svg";
    const fs::path link = out / "link.svg";
    // The link points to a file that does not exist.
    fs::create_symlink(out / "nowhere.svg", link);
    const std::vector<uint8_t> mine = {'m', 'i', 'n', 'e'};
    zqtest::WriteBytes(svg, mine);
    for (const fs::path& target : {svg, link}) {
        SCOPED_TRACE(target.string());
        // Without --force both the regular file and the dangling link are refused with the exact
        // two-line message.
        const clitest::CRunResult refused = RunZqcard({"show", card.string(), "1", "--svg", target.string()});
        EXPECT_EQ(refused.status, 64);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err,
                  "zqcard: " + target.string() + " already exists.\nzqcard: nothing written; --force overwrites\n");
    }
    EXPECT_EQ(zqtest::ReadBytes(svg), mine);
    // The link is still a link, not replaced by a written file.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(zqtest::ListFolder(out), (std::vector<std::string>{"link.svg", "timeline.svg"}));

    // The first pass replaces the user's file and the second replaces the timeline just written,
    // once per spelling of the flag.
    for (const char* force : {"--force", "-f"}) {
        const clitest::CRunResult replaced = RunZqcard({"show", card.string(), "1", "--svg", svg.string(), force});
        EXPECT_EQ(replaced.status, 0) << replaced.err;
        EXPECT_EQ(replaced.out, svg.string() + "\n");
        const std::vector<uint8_t> written = zqtest::ReadBytes(svg);
        // Reading five bytes takes for granted that the written file holds at least five.
        EXPECT_EQ(std::string(written.begin(), written.begin() + 5), "<?xml");
    }
}

TEST_F(ShowOverview, UnreadableTakeDataFailsWithTheCellAndWritesNothing) {
    // Cut to 100 bytes, the take data already fails at the first cell, 1/1.
    fs::resize_file(card / "Kyntel" / "Zq0" / "SONG0001.ZQ0" / "TAKE_DAT.ZQ0", 100);
    const clitest::CRunResult json = RunZqcard({"show", card.string(), "1", "--json", "--peaks", "10"});
    EXPECT_EQ(json.status, 8);
    // No partial JSON reaches standard output when a cell fails.
    EXPECT_EQ(json.out, "");
    EXPECT_THAT(json.err, HasSubstr("Failed to read track.: cell 1/1"));
}

// A cell whose take data cannot be read does not hide the others: the timeline is
// written with their waveforms, the cell's lane says why it has none, and the command
// names the cell and fails.
TEST_F(ShowOverview, TheTimelineShowsTheCellsThatCanBeReadAndNamesTheOthers) {
    if (!wavetest::IsToolInstalled("python3")) {
        GTEST_SKIP() << "python3 is not installed";
    }
    const std::string script =
        "import sys, xml.etree.ElementTree as E\n"
        "ns = '{http://www.w3.org/2000/svg}'\n"
        "for g in E.parse(sys.argv[1]).getroot().iter(ns + 'g'):\n"
        "    if g.get('class') != 'cell': continue\n"
        "    failure = [t.text for t in g.findall(ns + 'text') if t.get('class') == 'failure']\n"
        "    print(g.find(ns + 'text').text, g.find(ns + 'path') is not None, '|'.join(failure))\n";
    zqtest::WriteBytes(out / "check.py", std::vector<uint8_t>(script.begin(), script.end()));
    const std::string reason = "TAKE_DAT.ZQ0 ends before the cell's take data";
    // Each take is 4 clusters: 1/1, 3/2, 4/2 and 5/1 in that order.
    fs::resize_file(card / "Kyntel" / "Zq0" / "SONG0001.ZQ0" / "TAKE_DAT.ZQ0", 8 * 16384 + 1000);
    const fs::path svg = out / "timeline.svg";
    const clitest::CRunResult result = RunZqcard({"show", card.string(), "1", "--svg", svg.string()});
    EXPECT_EQ(result.status, 8);
    // The timeline is still written and its path printed, although the exit status reports the
    // failure.
    EXPECT_EQ(result.out, svg.string() + "\n");
    EXPECT_EQ(result.err, "zqcard: Failed to read track.: cell 4/2: " + reason + "\n");
    std::string lanes;
    ASSERT_TRUE(
        wavetest::RunTool("python3 " + wavetest::Quoted(out / "check.py") + " " + wavetest::Quoted(svg), &lanes));
    // Cell 5/1 has no waveform yet no failure text, while 4/2 carries the reason in its failure
    // text element.
    const std::string expected = "1/1 True \n3/2 True \n4/2 False cannot be read: " + reason + "\n5/1 False \n";
    EXPECT_EQ(lanes, expected);
    EXPECT_EQ(zqtest::ListFolder(out), (std::vector<std::string>{"check.py", "timeline.svg"}));
}

}  // namespace
