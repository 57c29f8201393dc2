/*
 * Tests CBinaryFileStream, a file stream that reads and writes values in a byte order fixed at
 * construction and keeps the system's reason for its first failure. Each test sets up a file in
 * its own temporary folder with Spit, drives the stream, and checks the bytes on disk with Slurp
 * rather than through the stream. Failure is sticky: once a transfer or seek fails, every later
 * one fails and Close reports false until clear is called. Opening refuses anything but a regular
 * file. ExtendTo grows a file with 0xFF bytes, and SetLength cuts it or grows it with zero bytes.
 */
#include "base/BinaryFileStream.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/ChildRun.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using ZQLib::CBinaryFileStream;

namespace {

// Reads the file straight from disk, apart from the stream under test, so checks see only what was
// really written.
std::vector<unsigned char> Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes fixture bytes straight to disk, truncating first, so each test starts from exactly these
// bytes.
void Spit(const fs::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Each test gets a fresh temporary folder; file is only a path and exists once a test writes it.
class BinaryFileStreamTest : public ::testing::Test {
protected:
    zqtest::TempDir dir;
    fs::path file = dir.path() / "data.bin";
};

// The same seventeen bytes are read as values of two, four, ten and one bytes. Under BigEndian,
// bytes 12 34 give 0x1234 and the ten-byte read lands reversed, so 0..9 becomes 9..0. LittleEndian
// gives 0x3412 and leaves the ten bytes as stored.
TEST_F(BinaryFileStreamTest, ReadsValuesInTheStreamsByteOrder) {
    Spit(file, {0x12, 0x34, 0x01, 0x02, 0x03, 0x04, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xAB});
    struct Case {
        uint32_t order;
        uint16_t u16;
        uint32_t u32;
        std::array<unsigned char, 10> ten;
    };
    const Case cases[] = {
        {ZQLib::BigEndian, 0x1234, 0x01020304, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {ZQLib::LittleEndian, 0x3412, 0x04030201, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {7, 0x1234, 0x01020304, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},  // anything but 1 is big-endian
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        CBinaryFileStream stream(c.order);
        stream.Open(file.string(), CBinaryFileStream::ModeRead);
        uint16_t u16 = 0;
        uint32_t u32 = 0;
        std::array<unsigned char, 10> ten{};
        unsigned char one = 0;
        // Read returns the stream, so the reads chain and all of them move one shared position.
        stream.Read(&u16, 2).Read(&u32, 4).Read(ten.data(), 10).Read(&one, 1);
        ASSERT_TRUE(stream.good());
        EXPECT_EQ(u16, c.u16);
        EXPECT_EQ(u32, c.u32);
        EXPECT_EQ(ten, c.ten);
        EXPECT_EQ(one, 0xAB);
        EXPECT_TRUE(stream.Close());
    }
}

// The byte swap goes into the file, not into the caller's buffers. The value and the ten bytes are
// unchanged afterwards, while the file holds 11 22 33 44 followed by the ten bytes reversed.
TEST_F(BinaryFileStreamTest, BigEndianWriteLeavesCallersValueAlone) {
    CBinaryFileStream stream(ZQLib::BigEndian);
    stream.Open(file.string(), CBinaryFileStream::ModeCreate);
    const uint32_t value = 0x11223344;
    const std::array<unsigned char, 10> ext = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    stream.Write(&value, 4).Write(ext.data(), 10);
    EXPECT_EQ(value, 0x11223344u);
    EXPECT_EQ(ext[0], 1);
    ASSERT_TRUE(stream.Close());
    EXPECT_EQ(Slurp(file), (std::vector<unsigned char>{0x11, 0x22, 0x33, 0x44, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
}

// A four-byte read from a three-byte file keeps the three bytes it got in file order, unswapped,
// and leaves the fourth untouched.
TEST_F(BinaryFileStreamTest, FailedReadIsStickyAndLeavesBytesUnswapped) {
    Spit(file, {0xAA, 0xBB, 0xCC});
    CBinaryFileStream stream(ZQLib::BigEndian);
    stream.Open(file.string(), CBinaryFileStream::ModeRead);
    std::array<unsigned char, 4> partial{};
    stream.Read(partial.data(), 4);
    EXPECT_TRUE(stream.fail());
    EXPECT_EQ(partial, (std::array<unsigned char, 4>{0xAA, 0xBB, 0xCC, 0}));
    // Every later operation fails as well, even one that could succeed on its own.
    stream.seekg(0);
    unsigned char byte = 0;
    stream.Read(&byte, 1);
    EXPECT_TRUE(stream.fail());
    // The byte stays 0 because no read takes place while the stream is failed, and Close then
    // returns false.
    EXPECT_EQ(byte, 0);
    EXPECT_FALSE(stream.Close());
}

TEST_F(BinaryFileStreamTest, KeepsTheSystemsReasonOfTheFirstFailure) {
    CBinaryFileStream missing;
    missing.Open((dir.path() / "missing.bin").string(), CBinaryFileStream::ModeRead);
    EXPECT_EQ(missing.LastError(), ENOENT);
    missing.seekg(0);  // a later failure does not replace the first reason
    EXPECT_EQ(missing.LastError(), ENOENT);
    // clear resets the stream state and also the stored reason.
    missing.clear();
    EXPECT_EQ(missing.LastError(), 0);

    CBinaryFileStream folder;
    folder.Open(dir.path().string(), CBinaryFileStream::ModeUpdate);
    EXPECT_EQ(folder.LastError(), EISDIR);

    // Running out of bytes is no system error.
    Spit(file, {0x01});
    CBinaryFileStream shortFile;
    shortFile.Open(file.string(), CBinaryFileStream::ModeRead);
    uint16_t value = 0;
    // Running out of bytes sets fail but leaves LastError at 0, which tells it apart from a failed
    // system call.
    shortFile.ReadValue(value);
    EXPECT_TRUE(shortFile.fail());
    EXPECT_EQ(shortFile.LastError(), 0);
}

// A named pipe, a device or a folder is refused at once in every mode: opening a pipe
// for reading would otherwise wait for a writer for ever.
TEST_F(BinaryFileStreamTest, OnlyRegularFilesAreOpenedAndNothingWaits) {
    const fs::path pipe = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        fs::path path;
        int32_t mode;
        int error;
    };
    const Case cases[] = {
        {pipe, CBinaryFileStream::ModeRead, CBinaryFileStream::kNotRegularFile},
        {pipe, CBinaryFileStream::ModeUpdate, CBinaryFileStream::kNotRegularFile},
        {pipe, CBinaryFileStream::ModeCreate, CBinaryFileStream::kNotRegularFile},
        {"/dev/null", CBinaryFileStream::ModeRead, CBinaryFileStream::kNotRegularFile},
        {"/dev/zero", CBinaryFileStream::ModeUpdate, CBinaryFileStream::kNotRegularFile},
        {dir.path(), CBinaryFileStream::ModeRead, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << " mode " << c.mode);
        // Each open runs in a child process with a five-second limit, so an open that blocks
        // cannot hang the test run. The child returns 0 only when the stream stayed closed,
        // failed, and kept the expected reason; an empty result means the open never returned.
        const std::optional<int> result = zqtest::RunInChildWithin(std::chrono::seconds(5), [&] {
            CBinaryFileStream stream;
            stream.Open(c.path.string(), c.mode);
            if (stream.IsOpen() || !stream.fail()) {
                return 1;
            }
            return stream.LastError() == c.error ? 0 : 2;
        });
        EXPECT_EQ(result, 0) << "no result: the open waited";
    }
    // ModeCreate was refused without replacing the pipe, which is still a fifo.
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
    // kNotRegularFile has its own text, a system errno gets the system's message, and 0 gets an
    // empty string.
    EXPECT_EQ(CBinaryFileStream::DescribeError(CBinaryFileStream::kNotRegularFile), "not a regular file");
    EXPECT_EQ(CBinaryFileStream::DescribeError(ENOENT), "No such file or directory");
    EXPECT_EQ(CBinaryFileStream::DescribeError(0), "");

    // A regular file reached through a symbolic link opens as the file, blocking as usual.
    Spit(file, {1, 2, 3});
    fs::create_symlink(file, dir.path() / "link");
    CBinaryFileStream linked;
    linked.Open((dir.path() / "link").string(), CBinaryFileStream::ModeRead);
    unsigned char bytes[3] = {};
    linked.ReadRaw(bytes, 3);
    EXPECT_TRUE(linked.good());
    EXPECT_EQ(bytes[2], 3);
}

// ModeRead and ModeUpdate need an existing file and leave its five bytes; ModeCreate makes a
// missing file and truncates an existing one to zero. GetFileName reports the path even when Open
// failed, and Close returns whether the stream had opened.
TEST_F(BinaryFileStreamTest, OpenModes) {
    struct Case {
        int32_t mode;
        bool exists;
        bool opens;
        size_t lengthAfter;
    };
    const Case cases[] = {
        {CBinaryFileStream::ModeRead, false, false, 0},  {CBinaryFileStream::ModeUpdate, false, false, 0},
        {CBinaryFileStream::ModeCreate, false, true, 0}, {CBinaryFileStream::ModeRead, true, true, 5},
        {CBinaryFileStream::ModeUpdate, true, true, 5},  {CBinaryFileStream::ModeCreate, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " exists " << c.exists);
        // Removing the file first keeps one case's file from carrying into the next.
        fs::remove(file);
        if (c.exists) {
            Spit(file, {1, 2, 3, 4, 5});
        }
        CBinaryFileStream stream;
        stream.Open(file.string(), c.mode);
        EXPECT_EQ(stream.IsOpen(), c.opens);
        EXPECT_EQ(stream.fail(), !c.opens);
        EXPECT_EQ(stream.GetFileName(), file.string());
        EXPECT_EQ(stream.Close(), c.opens);
        EXPECT_EQ(fs::exists(file), c.exists || c.opens);
        if (fs::exists(file)) {
            EXPECT_EQ(fs::file_size(file), c.lengthAfter);
        }
    }
}

// ExtendTo only grows the file: at 3, below the current length of 4, nothing changes. At 10 the
// six new bytes are 0xFF, the old ones stay, and the put position stays at 2, so the next write
// replaces byte 2.
TEST_F(BinaryFileStreamTest, ExtendTo) {
    Spit(file, {1, 2, 3, 4});
    CBinaryFileStream stream;
    stream.Open(file.string(), CBinaryFileStream::ModeUpdate);
    stream.seekp(2);
    EXPECT_TRUE(stream.ExtendTo(3));  // already long enough: nothing changes
    EXPECT_EQ(stream.tellp(), 2);
    EXPECT_TRUE(stream.ExtendTo(10));
    EXPECT_EQ(stream.tellp(), 2);  // put position restored
    const unsigned char nine = 9;
    stream.Write(&nine, 1);
    ASSERT_TRUE(stream.Close());
    const auto bytes = Slurp(file);
    ASSERT_EQ(bytes.size(), 10u);
    EXPECT_EQ(bytes[2], 9);
    EXPECT_EQ(bytes[3], 4);
    EXPECT_EQ(bytes[9], 0xFF);
}

// The target is 2^32 + 17 bytes, so a length kept in 32 bits would wrap to 17 and the size check
// would catch it.
TEST_F(BinaryFileStreamTest, ExtendsBeyondFourGigabytesWithoutTruncation) {
    CBinaryFileStream stream;
    stream.Open(file.string(), CBinaryFileStream::ModeCreate);
    const uint64_t size = (uint64_t{1} << 32) + 17;
    ASSERT_TRUE(stream.ExtendTo(size));  // sparse on every file system that matters here
    ASSERT_TRUE(stream.Close());
    EXPECT_EQ(fs::file_size(file), size);
}

// A stream that was never opened fails both transfers. clear between them makes sure the Read
// fails for its own reason, not because Write's failure stuck.
TEST_F(BinaryFileStreamTest, UnopenedStreamFailsEveryTransfer) {
    CBinaryFileStream stream;
    const uint32_t value = 1;
    uint32_t read = 0;
    stream.Write(&value, 4);
    EXPECT_TRUE(stream.fail());
    stream.clear();
    stream.Read(&read, 4);
    EXPECT_TRUE(stream.fail());
    EXPECT_FALSE(stream.Close());
}

// Reads, writes and seeks share one position: after the byte at 10 is read, tellp is 11, and the
// marker takes bytes 11 and 12. The 70000-byte write at 20000 covers 20000 through 89999 and
// leaves 90000 onward as before. Reading at the end sets eof and fail, and tellg reports -1 while
// the stream is failed.
TEST_F(BinaryFileStreamTest, MixedReadsWritesAndSeeksShareOnePosition) {
    Spit(file, std::vector<unsigned char>(100000, 0xAA));
    CBinaryFileStream stream(ZQLib::LittleEndian);
    stream.Open(file.string(), CBinaryFileStream::ModeUpdate);
    unsigned char byte = 0;
    stream.seekg(10).ReadRaw(&byte, 1);
    EXPECT_EQ(byte, 0xAA);
    EXPECT_EQ(stream.tellp(), 11);
    const uint16_t marker = 0x0201;
    stream.Write(&marker, 2);  // lands right behind the byte read
    std::vector<unsigned char> big(70000, 0x55);
    stream.seekp(20000).WriteRaw(big.data(), static_cast<std::streamsize>(big.size()));
    stream.seekg(-1, std::ios_base::end).ReadRaw(&byte, 1);
    EXPECT_EQ(byte, 0xAA);
    EXPECT_EQ(stream.tellg(), 100000);
    stream.ReadRaw(&byte, 1);  // at the end: fails, and stays failed
    EXPECT_TRUE(stream.eof());
    EXPECT_TRUE(stream.fail());
    EXPECT_EQ(stream.tellg(), -1);
    stream.clear();
    stream.seekg(11);
    uint16_t back = 0;
    stream.Read(&back, 2);
    EXPECT_EQ(back, 0x0201);
    ASSERT_TRUE(stream.Close());
    const auto bytes = Slurp(file);
    ASSERT_EQ(bytes.size(), 100000u);
    EXPECT_EQ(bytes[11], 0x01);
    EXPECT_EQ(bytes[12], 0x02);
    EXPECT_EQ(bytes[19999], 0xAA);
    EXPECT_EQ(bytes[20000], 0x55);
    EXPECT_EQ(bytes[89999], 0x55);
    EXPECT_EQ(bytes[90000], 0xAA);
}

// A seek before the start fails, but the three bytes written before it still reach the file; Close
// reports the failure.
TEST_F(BinaryFileStreamTest, OutputBeforeAFailedSeekIsStillWritten) {
    CBinaryFileStream stream;
    stream.Open(file.string(), CBinaryFileStream::ModeCreate);
    const unsigned char bytes[3] = {7, 8, 9};
    stream.WriteRaw(bytes, 3);
    stream.seekp(-10, std::ios_base::cur);  // before the start: fails
    EXPECT_TRUE(stream.fail());
    EXPECT_FALSE(stream.Close());  // reports the failure, and keeps what was written
    EXPECT_EQ(Slurp(file), (std::vector<unsigned char>{7, 8, 9}));
}

// A write to a stream opened with ModeRead sets bad, not just fail, and the file keeps its bytes.
TEST_F(BinaryFileStreamTest, ReadOnlyStreamRefusesWrites) {
    Spit(file, {1, 2, 3});
    CBinaryFileStream stream;
    stream.Open(file.string(), CBinaryFileStream::ModeRead);
    const unsigned char byte = 9;
    stream.WriteRaw(&byte, 1);
    EXPECT_TRUE(stream.bad());
    EXPECT_FALSE(stream.Close());
    EXPECT_EQ(Slurp(file), (std::vector<unsigned char>{1, 2, 3}));
}

// Sync puts what is buffered into the file and keeps it open; SetLength cuts or extends
// the file exactly, the position kept; a folder can be flushed as well.
TEST_F(BinaryFileStreamTest, SyncWritesOutTheBufferAndSetLengthSetsTheLength) {
    Spit(file, {1, 2, 3, 4, 5, 6});
    CBinaryFileStream stream;
    stream.Open(file.string(), CBinaryFileStream::ModeUpdate);
    const unsigned char bytes[2] = {8, 9};
    stream.seekp(1).WriteRaw(bytes, 2);
    // Sync writes the two buffered bytes at 1 and 2 out to the file while it stays open, so Slurp
    // already sees them.
    ASSERT_TRUE(stream.Sync());
    EXPECT_EQ(Slurp(file), (std::vector<unsigned char>{1, 8, 9, 4, 5, 6}));
    ASSERT_TRUE(stream.SetLength(4));
    EXPECT_EQ(Slurp(file), (std::vector<unsigned char>{1, 8, 9, 4}));
    EXPECT_EQ(stream.tellp(), 3);
    // Growing with SetLength adds zero bytes, where ExtendTo adds 0xFF; the position stays at 3
    // from the earlier write.
    ASSERT_TRUE(stream.SetLength(6));
    EXPECT_EQ(Slurp(file), (std::vector<unsigned char>{1, 8, 9, 4, 0, 0}));
    ASSERT_TRUE(stream.Close());
    // SyncFolder returns 0 on success and the errno otherwise, here ENOENT for a folder that does
    // not exist.
    EXPECT_EQ(ZQLib::SyncFolder(dir.path().string()), 0);
    EXPECT_EQ(ZQLib::SyncFolder((dir.path() / "none").string()), ENOENT);

    CBinaryFileStream reader;
    reader.Open(file.string(), CBinaryFileStream::ModeRead);
    // SetLength on a read-only stream fails with bad set and leaves the file at six bytes.
    EXPECT_FALSE(reader.SetLength(1));
    EXPECT_TRUE(reader.bad());
    EXPECT_EQ(fs::file_size(file), 6u);
}

// Leaving the scope without Close still writes the data out; under LittleEndian, 0x0102 lands as
// 02 01.
TEST_F(BinaryFileStreamTest, DestructorClosesAndKeepsWrittenData) {
    {
        CBinaryFileStream stream(ZQLib::LittleEndian);
        stream.Open(file.string(), CBinaryFileStream::ModeCreate);
        const uint16_t v = 0x0102;
        stream.Write(&v, 2);
    }
    EXPECT_EQ(Slurp(file), (std::vector<unsigned char>{0x02, 0x01}));
}

}  // namespace
