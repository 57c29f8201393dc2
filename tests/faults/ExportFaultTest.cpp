// An export over a file that is there already (--force), with its writes and flushes
// failing one at a time under the fault library: the export fails with the file and the
// system's reason, and leaves the former file as it was and no file of its own beside
// it. Only once its file is renamed into place does a failure (of the folder's flush)
// leave the new file.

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

class ExportFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        clitest::BuildTestCard(card);
        fs::create_directories(out);
        zqtest::WriteBytes(final, former);
        const clitest::CRunResult clean = Export({"ZQ_FAULT_TRACE=" + (dir.path() / "trace").string()});
        ASSERT_EQ(clean.status, 0) << clean.err;
        exported = zqtest::ReadBytes(final);
        ASSERT_NE(exported, former);
        trace = faulttest::ReadTrace(dir.path() / "trace");
    }

    clitest::CRunResult Export(const std::vector<std::string>& faults) const {
        return clitest::RunZqcard({"export", card.string(), "1", "1/1", "-o", (out / "take.wav").string(), "--force"},
                                  {}, faulttest::FaultEnvironment(faults, out, dir.path() / "state"));
    }

    // The number among the calls of its kind (flushes or writes) of each call that
    // `match` picks, in order.
    template <typename Kind, typename Match>
    std::vector<long> Numbers(Kind kind, Match match) const {
        std::vector<long> numbers;
        long number = 0;
        for (const CCall& call : trace) {
            if (!kind(call)) {
                continue;
            }
            ++number;
            if (match(call)) {
                numbers.push_back(number);
            }
        }
        return numbers;
    }

    static bool IsTemporary(const CCall& call) {
        return faulttest::NameOf(call.path).rfind(".take_01_01.wav.", 0) == 0;
    }

    zqtest::TempDir dir;
    fs::path card = dir.path() / "card";
    fs::path out = dir.path() / "out";
    fs::path final = out / "take_01_01.wav";
    std::vector<uint8_t> former = std::vector<uint8_t>(1000, 0x5A);
    std::vector<uint8_t> exported;
    std::vector<CCall> trace;
};

TEST_F(ExportFaultTest, AFailureBeforeTheRenameKeepsTheFormerFileAndLeavesNothingElse) {
    const std::vector<long> fileFlushes = Numbers(faulttest::IsFlush, IsTemporary);
    const std::vector<long> fileWrites = Numbers(faulttest::IsWrite, IsTemporary);
    // The samples, then the header in front of them, and one flush of the whole file.
    ASSERT_EQ(fileFlushes.size(), 1u);
    ASSERT_GE(fileWrites.size(), 2u);
    struct Case {
        const char* what;
        std::vector<std::string> faults;
        const char* reason;
    };
    const Case cases[] = {
        {"the samples' first write, the disk full",
         {"ZQ_FAULT_FAIL_WRITE_AT=" + std::to_string(fileWrites.front()), "ZQ_FAULT_WRITE_ERROR=ENOSPC"},
         "No space left on device"},
        {"the header's write", {"ZQ_FAULT_FAIL_WRITE_AT=" + std::to_string(fileWrites.back())}, "Input/output error"},
        {"the file's flush", {"ZQ_FAULT_FAIL_FLUSH_AT=" + std::to_string(fileFlushes[0])}, "Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zqtest::WriteBytes(final, former);
        const clitest::CRunResult result = Export(c.faults);
        EXPECT_EQ(result.status, 11) << result.err;
        EXPECT_EQ(result.err, "zqcard: Failed to write wave file.: " + final.string() + ": " + c.reason + "\n");
        EXPECT_EQ(zqtest::ListFolder(out), std::vector<std::string>{final.filename().string()});
        EXPECT_EQ(zqtest::ReadBytes(final), former);
    }
}

TEST_F(ExportFaultTest, AFailedFlushOfTheFolderFailsTheExportWithTheNewFileInPlace) {
    const std::vector<long> folderFlushes =
        Numbers(faulttest::IsFlush, [&](const CCall& call) { return call.path == out.string(); });
    ASSERT_EQ(folderFlushes.size(), 1u);
    zqtest::WriteBytes(final, former);
    const clitest::CRunResult result = Export({"ZQ_FAULT_FAIL_FLUSH_AT=" + std::to_string(folderFlushes[0])});
    EXPECT_EQ(result.status, 11) << result.err;
    EXPECT_THAT(result.err,
                HasSubstr("zqcard: Failed to write wave file.: " + out.string() + ": Input/output error\n"));
    EXPECT_EQ(zqtest::ListFolder(out), std::vector<std::string>{final.filename().string()});
    EXPECT_EQ(zqtest::ReadBytes(final), exported);
}

}  // namespace
