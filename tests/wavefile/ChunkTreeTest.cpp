/*
 * Tests the chunk container's reader and writer using two small chunk kinds and a container whose
 * CreateChild maps "BLOB" and "FOUR" to them and returns null for any other identifier. Each test
 * writes bytes to a temporary file, opens a CBinaryFileStream on it in a chosen byte order, and
 * calls Read or Write on a fresh container. It then checks child identifiers, bodies, data
 * positions or the raw bytes. The expected bytes show the layout: a 12-byte container header
 * (identifier, size, form type), 8-byte child headers, and one pad byte after each odd-sized body.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WaveTestFiles.h"
#include "base/BinaryFileStream.h"
#include "support/TempDir.h"
#include "wavefile/ChunkIterator.h"
#include "wavefile/ContainerChunk.h"

namespace {

using wavetest::Bytes;
using ZQLib::CBinaryFileStream;
using ZQLib::CChunk;
using ZQLib::CChunkIterator;
using ZQLib::CContainerChunk;

// A chunk whose body is its bytes, read in full.
class CBlobChunk : public CChunk {
public:
    // Its body is whatever bytes it holds. When read, it takes exactly GetSize() bytes, so its
    // body always matches its declared size.
    CBlobChunk() : CChunk("BLOB") {}
    explicit CBlobChunk(Bytes content) : CChunk("BLOB"), bytes(std::move(content)) {}
    bool ReadBody(CBinaryFileStream& stream) override {
        // Resized before the raw read so the read fills the vector's own storage. A size of zero
        // reads nothing.
        bytes.resize(static_cast<size_t>(GetSize()));
        stream.ReadRaw(bytes.data(), GetSize());
        return !stream.fail();
    }
    bool WriteBody(CBinaryFileStream& stream) override {
        stream.WriteRaw(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return !stream.fail();
    }
    Bytes bytes;
};

// A chunk whose body is always four bytes, whatever its size says.
class CFourByteChunk : public CChunk {
public:
    // It reads and writes a four-byte value whatever size its header gives. A child declared
    // smaller therefore reads past its own end, which the "child body reading past its own end"
    // case relies on.
    CFourByteChunk() : CChunk("FOUR") {}
    bool ReadBody(CBinaryFileStream& stream) override { return !stream.ReadValue(value).fail(); }
    bool WriteBody(CBinaryFileStream& stream) override { return !stream.WriteValue(value).fail(); }
    uint32_t value = 0;
};

class CTestContainer : public CContainerChunk {
public:
    CTestContainer() : CContainerChunk("TEST", "TYPE") {}
    // Returns null for any identifier other than "BLOB" or "FOUR". The container keeps that null
    // as the child's entry.
    std::unique_ptr<CChunk> CreateChild(const std::string& childId) const override {
        if (childId == "BLOB") {
            return std::make_unique<CBlobChunk>();
        }
        if (childId == "FOUR") {
            return std::make_unique<CFourByteChunk>();
        }
        return nullptr;
    }
};

// size, when given, overrides the size field written in the header, so headers can disagree with
// their bodies. pad controls whether an odd body is followed by a pad byte.
Bytes Child(std::string_view id, const Bytes& body, std::optional<uint32_t> size = {}, bool pad = true) {
    return wavetest::Chunk(false, id, body, size, pad);
}

// size, when given, overrides the container's size field in the same way.
Bytes TestContainer(const Bytes& children, std::optional<uint32_t> size = {}) {
    return wavetest::Container(false, "TEST", "TYPE", children, size);
}

// Identifiers of the children read, "-" for a null entry.
std::vector<std::string> ChildIds(const CContainerChunk& container) {
    std::vector<std::string> ids;
    for (const auto& child : container.GetChildren()) {
        ids.push_back(child ? child->GetId() : "-");
    }
    return ids;
}

class ChunkTreeTest : public ::testing::Test {
protected:
    // Each test's file lives in its own temporary folder.
    zqtest::TempDir dir;
    std::string file = (dir.path() / "tree.bin").string();
};

TEST_F(ChunkTreeTest, ReadsContainerOrRefusesIt) {
    const Bytes four = {1, 2, 3, 4};
    const Bytes three = {7, 8, 9};
    struct Case {
        const char* name;
        Bytes bytes;
        bool ok;
        std::vector<std::string> children;
    };
    // Sizes such as 4 + 8 + 3 = 15 cover the form type, one child header and a three-byte body.
    // That admits a BLOB's trailing pad byte just past the end, but leaves the fourth byte of a
    // FOUR body outside.
    const Case cases[] = {
        {"odd child followed by its pad byte",
         TestContainer(wavetest::Concat({Child("BLOB", three), Child("FOUR", four)})),
         true,
         {"BLOB", "FOUR"}},
        {"unknown child leaves a null entry in its place",
         TestContainer(wavetest::Concat({Child("FOUR", four), Child("what", three), Child("BLOB", {})})),
         true,
         {"FOUR", "-", "BLOB"}},
        {"child ending exactly at the container end", TestContainer(Child("FOUR", four)), true, {"FOUR"}},
        {"last child's pad byte one past the container end",
         TestContainer(Child("BLOB", three), 4 + 8 + 3),
         true,
         {"BLOB"}},
        {"child one byte past the container end", TestContainer(Child("FOUR", four), 4 + 8 + 3), false, {}},
        {"child size of 2^31", TestContainer(Child("BLOB", four, 0x80000000u)), false, {}},
        {"child size 0xFFFFFFFF", TestContainer(Child("BLOB", four, 0xFFFFFFFFu)), false, {}},
        {"container size of 2^31", TestContainer(Child("FOUR", four), 0x80000000u), false, {}},
        {"container of its form type only", TestContainer({}), false, {}},
        {"container smaller than its form type", TestContainer({}, 2), false, {}},
        {"container promising more than the file holds", TestContainer(Child("FOUR", four), 1000), false, {}},
        {"child body reading past its own end", TestContainer(Child("FOUR", {1, 2}, 2)), false, {}},
        {"header straddling the container end",
         TestContainer(wavetest::Concat({Child("FOUR", four), Bytes{'x', 'y', 'z', 'w'}})),
         false,
         {}},
        {"zero-sized children",
         TestContainer(wavetest::Concat({Child("BLOB", {}), Child("zero", {})})),
         true,
         {"BLOB", "-"}},
        {"wrong form type", wavetest::Container(false, "TEST", "EPYT", Child("FOUR", four)), false, {}},
        {"wrong identifier", wavetest::Container(false, "TSET", "TYPE", Child("FOUR", four)), false, {}},
        {"identifier with a zero byte",
         wavetest::Container(false, std::string("TES\0", 4), "TYPE", Child("FOUR", four)),
         false,
         {}},
        {"truncated header", Bytes{'T', 'E', 'S', 'T', 12, 0}, false, {}},
        {"empty file", Bytes{}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wavetest::WriteFile(file, c.bytes);
        CBinaryFileStream stream(ZQLib::LittleEndian);
        stream.Open(file, CBinaryFileStream::ModeRead);
        CTestContainer container;
        EXPECT_EQ(container.Read(stream), c.ok);
        if (c.ok) {
            // Children are compared only for cases that read successfully.
            EXPECT_EQ(ChildIds(container), c.children);
        }
    }
}

TEST_F(ChunkTreeTest, BlobBehindOddChildIsReadFromBehindThePad) {
    wavetest::WriteFile(file, TestContainer(wavetest::Concat({Child("BLOB", {7, 8, 9}), Child("BLOB", {5, 6})})));
    CBinaryFileStream stream(ZQLib::LittleEndian);
    stream.Open(file, CBinaryFileStream::ModeRead);
    CTestContainer container;
    ASSERT_TRUE(container.Read(stream));
    ASSERT_EQ(container.GetChildren().size(), 2u);
    const auto& second = static_cast<const CBlobChunk&>(*container.GetChildren().back());
    EXPECT_EQ(second.bytes, (Bytes{5, 6}));
    // 12 (container header) + 8 (first child header) + 3 (odd body) + 1 (pad) + 8 (second header)
    // = 32.
    EXPECT_EQ(second.GetDataPos(), 12 + 8 + 3 + 1 + 8);
}

TEST_F(ChunkTreeTest, IteratorStatesFollowTheWalk) {
    wavetest::WriteFile(file, TestContainer(Child("what", {1})));
    CBinaryFileStream stream(ZQLib::LittleEndian);
    stream.Open(file, CBinaryFileStream::ModeRead);
    CTestContainer container;
    CChunkIterator iterator(stream);
    // The states seen here are 2 before Begin, 0 when on a child, 1 after moving past the last
    // child, and 3, together with HasFailed, for a container holding only its form type.
    EXPECT_EQ(iterator.GetState(), 2u);  // not yet positioned
    ASSERT_TRUE(iterator.Begin(container));
    iterator.First();
    ASSERT_EQ(iterator.GetState(), 0u);
    CChunk::CHeader header;
    ASSERT_TRUE(iterator.GetCurrent(header));
    EXPECT_EQ(header.id, "what");
    EXPECT_EQ(header.size, 1);
    // 12 bytes of container header plus 8 bytes of child header.
    EXPECT_EQ(header.dataPos, 20);
    std::unique_ptr<CChunk> created;
    // An identifier the container does not know still succeeds, with a null chunk.
    EXPECT_TRUE(iterator.CreateCurrent(created));
    EXPECT_EQ(created, nullptr);
    iterator.Next();
    EXPECT_EQ(iterator.GetState(), 1u);
    EXPECT_FALSE(iterator.GetCurrent(header));

    wavetest::WriteFile(file, TestContainer({}));
    CBinaryFileStream empty(ZQLib::LittleEndian);
    empty.Open(file, CBinaryFileStream::ModeRead);
    CTestContainer formTypeOnly;
    CChunkIterator emptyIterator(empty);
    ASSERT_TRUE(emptyIterator.Begin(formTypeOnly));
    emptyIterator.First();
    EXPECT_EQ(emptyIterator.GetState(), 3u);
    EXPECT_TRUE(emptyIterator.HasFailed());
}

TEST_F(ChunkTreeTest, WritesSizesAndPadBytesAndReadsThemBack) {
    {
        CBinaryFileStream stream(ZQLib::LittleEndian);
        stream.Open(file, CBinaryFileStream::ModeCreate);
        CTestContainer container;
        container.AddChild(std::make_unique<CBlobChunk>(Bytes{7, 8, 9}));
        auto four = std::make_unique<CFourByteChunk>();
        four->value = 0x04030201;
        container.AddChild(std::move(four));
        ASSERT_TRUE(container.Write(stream));
        ASSERT_TRUE(stream.Close());
    }
    // Container size 28 = 4 (form type) + 8 + 3 + 1 (BLOB and pad) + 8 + 4 (FOUR). The BLOB's size
    // field stays 3, and the pad byte is written as 0xFF.
    const Bytes expected = {'T', 'E', 'S', 'T', 28, 0, 0, 0, 'T', 'Y', 'P', 'E',   //
                            'B', 'L', 'O', 'B', 3,  0, 0, 0, 7,   8,   9,   0xFF,  //
                            'F', 'O', 'U', 'R', 4,  0, 0, 0, 1,   2,   3,   4};
    EXPECT_EQ(wavetest::ReadFile(file), expected);

    CBinaryFileStream stream(ZQLib::LittleEndian);
    stream.Open(file, CBinaryFileStream::ModeRead);
    CTestContainer container;
    ASSERT_TRUE(container.Read(stream));
    EXPECT_EQ(ChildIds(container), (std::vector<std::string>{"BLOB", "FOUR"}));
    EXPECT_EQ(static_cast<const CFourByteChunk&>(*container.GetChildren().back()).value, 0x04030201u);
}

TEST_F(ChunkTreeTest, BigEndianSizeFieldsAreReadAndWrittenMostSignificantFirst) {
    {
        CBinaryFileStream stream(ZQLib::BigEndian);
        stream.Open(file, CBinaryFileStream::ModeCreate);
        CTestContainer container;
        container.AddChild(std::make_unique<CBlobChunk>(Bytes(0x101, 0x55)));
        ASSERT_TRUE(container.Write(stream));
        ASSERT_TRUE(stream.Close());
    }
    const Bytes bytes = wavetest::ReadFile(file);
    // 12-byte container header, 8-byte child header, a 257-byte body and one pad byte.
    ASSERT_EQ(bytes.size(), 12u + 8 + 0x101 + 1);
    // Container size 0x10E = 270 = 4 + 8 + 257 + 1, written most significant byte first. The
    // child's size field keeps the odd 0x101.
    EXPECT_EQ((Bytes{bytes[4], bytes[5], bytes[6], bytes[7]}), (Bytes{0, 0, 0x01, 0x0E}));
    EXPECT_EQ((Bytes{bytes[16], bytes[17], bytes[18], bytes[19]}), (Bytes{0, 0, 0x01, 0x01}));
    EXPECT_EQ(bytes.back(), 0xFF);

    CBinaryFileStream stream(ZQLib::BigEndian);
    stream.Open(file, CBinaryFileStream::ModeRead);
    CTestContainer container;
    ASSERT_TRUE(container.Read(stream));
    EXPECT_EQ(static_cast<const CBlobChunk&>(*container.GetChildren().front()).bytes, Bytes(0x101, 0x55));
}

}  // namespace
