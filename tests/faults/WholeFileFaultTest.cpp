// The SVG timeline of `zqcard show --svg FILE --force`, written over a file that is there
// already, under the fault library: each of its writes and flushes fails in turn, and the
// process is killed at each step (the rename too). The writer it uses is the one the backup's manifest
// uses. Before the rename, the former file stays as it was and nothing is left beside it
// (a kill may leave only the writer's temporary file); after it, the file is the whole
// new one.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FaultRun.h"
#include "TestCards.h"
#include "support/Files.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using faulttest::CCall;
using ::testing::HasSubstr;

namespace {

class WholeFileFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        clitest::BuildTestCard(card);
        fs::create_directories(out);
        zqtest::WriteBytes(final, former);
        const clitest::CRunResult clean = Show({"ZQ_FAULT_TRACE=" + (dir.path() / "trace").string()});
        ASSERT_EQ(clean.status, 0) << clean.err;
        written = zqtest::ReadBytes(final);
        ASSERT_NE(written, former);
        trace = faulttest::ReadTrace(dir.path() / "trace");
        for (const CCall& call : trace) {
            writes += faulttest::IsWrite(call) ? 1 : 0;
            flushes += faulttest::IsFlush(call) ? 1 : 0;
        }
    }

    clitest::CRunResult Show(const std::vector<std::string>& faults) const {
        return clitest::RunZqcard({"show", card.string(), "1", "--svg", final.string(), "--force"}, {},
                                  faulttest::FaultEnvironment(faults, out, dir.path() / "state"));
    }

    zqtest::TempDir dir;
    fs::path card = dir.path() / "card";
    fs::path out = dir.path() / "out";
    fs::path final = out / "song.svg";
    std::vector<uint8_t> former = std::vector<uint8_t>(1000, 0x5A);
    std::vector<uint8_t> written;
    std::vector<CCall> trace;
    long writes = 0;  // counted one kind at a time, as the faults are asked for
    long flushes = 0;
};

TEST_F(WholeFileFaultTest, EveryFailedWriteOrFlushFailsTheCommandAndKeepsTheFormerFileUntilTheRename) {
    ASSERT_GT(writes, 0);
    ASSERT_EQ(flushes, 2) << "the file's flush, then its folder's";
    struct Case {
        std::string fault;
        bool renamed;  // the failure comes after the new file is in place
    };
    std::vector<Case> cases;
    for (long number = 1; number <= writes; ++number) {
        cases.push_back({"ZQ_FAULT_FAIL_WRITE_AT=" + std::to_string(number), false});
    }
    cases.push_back({"ZQ_FAULT_FAIL_FLUSH_AT=1", false});
    cases.push_back({"ZQ_FAULT_FAIL_FLUSH_AT=2", true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        zqtest::WriteBytes(final, former);
        const clitest::CRunResult result = Show({c.fault});
        EXPECT_EQ(result.status, 11) << result.err;
        EXPECT_THAT(result.err, HasSubstr("zqcard: Failed to write file.: "));
        EXPECT_THAT(result.err, HasSubstr("Input/output error"));
        EXPECT_EQ(zqtest::ListFolder(out), std::vector<std::string>{final.filename().string()});
        EXPECT_EQ(zqtest::ReadBytes(final), c.renamed ? written : former);
    }
}

TEST_F(WholeFileFaultTest, AKillAtAnyStepLeavesTheFormerFileOrTheWholeNewOne) {
    for (const CCall& call : trace) {
        const long step = call.number;
        SCOPED_TRACE(std::to_string(step) + " " + call.call);
        fs::remove_all(out);
        fs::create_directories(out);
        zqtest::WriteBytes(final, former);
        const clitest::CRunResult result = Show({"ZQ_FAULT_KILL_AT=" + std::to_string(step)});
        EXPECT_NE(result.status, 0);
        const std::vector<uint8_t> left = zqtest::ReadBytes(final);
        EXPECT_TRUE(left == former || left == written) << "the file is never part-written";
        for (const std::string& name : zqtest::ListFolder(out)) {
            EXPECT_TRUE(name == final.filename().string() || name.rfind(".song.svg.", 0) == 0) << name;
        }
    }
}

}  // namespace
