#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/BinaryFileStream.h"
#include "wavefile/ChunkIterator.h"
#include "wavefile/IWaveFile.h"
#include "wavefile/InterleavedSampleTransfer.h"

namespace ZQLib::ZQ {

// Everything of a wave file that does not depend on its format: opening and closing,
// positioning on the sample data, and moving interleaved 16-bit samples. A format
// supplies its root container chunk class (default-constructible, with the root
// identifier and form type), its sample data chunk class (with kChunkId and
// kFirstSampleOffset, the bytes from the start of that chunk to its first sample), the
// stream's byte order, and ReadFormat, WriteHeader and GetHeaderSize.
template <typename RootChunk, typename DataChunk>
class CIffWaveFile : public IWaveFile {
public:
    ~CIffWaveFile() override = default;

    uint64_t GetFileSize(const CBlockRange* range, uint32_t channels) override {
        // 64-bit arithmetic: a large range must never wrap to a small estimate.
        const uint64_t blocks = range != nullptr ? uint64_t{range->last - range->first} : 0;
        return GetHeaderSize() + blocks * channels * kBytesPerChannelBlock;
    }

    const std::string& GetFileName() const override { return fileName_; }

    bool Open(const std::string& name, int32_t mode) override {
        fileName_ = name;
        mode_ = mode;
        stream_.Open(name, mode);
        if (stream_.fail()) {
            return false;
        }
        if (mode == CBinaryFileStream::ModeRead) {
            RootChunk root;
            CChunkIterator iterator(stream_);
            if (!iterator.Begin(root)) {
                return Refuse(iterator.GetProblem());
            }
            stream_.seekg(0);
        }
        return !stream_.fail();
    }

    bool Rewind() override {
        if (HasInput()) {
            stream_.seekg(0);
        }
        if (HasOutput()) {
            stream_.seekp(0);
        }
        return !stream_.fail();
    }

    bool SeekToData(uint32_t offset) override {
        if (mode_ != CBinaryFileStream::ModeRead) {
            const std::streamoff position = std::streamoff{GetHeaderSize()} + offset;
            if (HasInput()) {
                stream_.seekg(position);
            }
            if (HasOutput()) {
                stream_.seekp(position);
            }
            return !stream_.fail();
        }
        stream_.seekg(0);
        RootChunk root;
        CChunkIterator iterator(stream_);
        if (!iterator.Begin(root)) {
            return Refuse(iterator.GetProblem());
        }
        CChunk::CHeader child;
        for (iterator.First(); iterator.GetCurrent(child); iterator.Next()) {
            if (child.id == DataChunk::kChunkId) {
                // The iterator left the get position at the start of the child's header.
                stream_.seekg(std::streamoff{DataChunk::kFirstSampleOffset} + offset, std::ios_base::cur);
                return !stream_.fail();
            }
        }
        return Refuse(iterator.HasFailed() ? iterator.GetProblem() : MissingChunk(DataChunk::kChunkId));
    }

    bool ReadSamples(CChannelBlockList* blocks, uint16_t frameCount) override {
        if (frameCount == 0) {
            return true;
        }
        if (blocks != nullptr && transfer_.Read(stream_, *blocks, frameCount)) {
            return true;
        }
        return Refuse(stream_.eof() ? "file ends before its last sample" : std::string());
    }

    bool WriteSamples(const CChannelBlockList* blocks) override {
        return blocks != nullptr && transfer_.Write(stream_, *blocks);
    }

    bool Close() override { return stream_.Close(); }

    std::string GetFailureReason() const override {
        if (!problem_.empty()) {
            return problem_;
        }
        if (stream_.LastError() != 0) {
            return stream_.LastErrorText();
        }
        return stream_.eof() ? std::string("file ends early") : std::string();
    }

    // Bytes in front of the sample data in a file that WriteHeader writes.
    virtual uint32_t GetHeaderSize() const = 0;

protected:
    explicit CIffWaveFile(uint32_t byteOrder) : stream_(byteOrder) {}

    CBinaryFileStream& Stream() { return stream_; }

    // Keeps `problem` as the failure's reason unless an earlier one is kept; returns false.
    bool Refuse(std::string problem) {
        if (problem_.empty()) {
            problem_ = std::move(problem);
        }
        return false;
    }
    static std::string MissingChunk(const char* id) { return std::string("no '") + id + "' chunk"; }

    // Walks every child of the root at the get position and reads the first chunk of
    // each of the two kinds (by their kChunkId); other chunks and repeats are skipped.
    // False when the walk fails, a read of one of them fails, or one is missing.
    template <typename FirstChunk, typename SecondChunk>
    bool ReadFirstChunks(std::unique_ptr<FirstChunk>& first, std::unique_ptr<SecondChunk>& second) {
        RootChunk root;
        CChunkIterator iterator(stream_);
        if (!iterator.Begin(root)) {
            return Refuse(iterator.GetProblem());
        }
        CChunk::CHeader child;
        for (iterator.First(); iterator.GetCurrent(child); iterator.Next()) {
            if (!first && child.id == FirstChunk::kChunkId) {
                if (!ReadCurrentAs(iterator, first)) {
                    return Refuse(iterator.GetProblem());
                }
            } else if (!second && child.id == SecondChunk::kChunkId) {
                if (!ReadCurrentAs(iterator, second)) {
                    return Refuse(iterator.GetProblem());
                }
            }
        }
        if (iterator.HasFailed()) {
            return Refuse(iterator.GetProblem());
        }
        if (!first) {
            return Refuse(MissingChunk(FirstChunk::kChunkId));
        }
        return second ? true : Refuse(MissingChunk(SecondChunk::kChunkId));
    }

private:
    template <typename Chunk>
    static bool ReadCurrentAs(CChunkIterator& iterator, std::unique_ptr<Chunk>& out) {
        std::unique_ptr<CChunk> chunk;
        if (!iterator.CreateCurrent(chunk)) {
            return false;
        }
        out.reset(dynamic_cast<Chunk*>(chunk.get()));
        if (out) {
            chunk.release();
        }
        return out != nullptr;
    }

    static constexpr uint64_t kBytesPerChannelBlock = CChannelBlock::kFrameCount * 2;

    bool HasInput() const { return (mode_ & CBinaryFileStream::ModeRead) != 0; }
    bool HasOutput() const { return (mode_ & CBinaryFileStream::ModeCreate) != 0; }

    std::string fileName_;
    int32_t mode_ = 0;
    CBinaryFileStream stream_;
    CInterleavedSampleTransfer transfer_;
    std::string problem_;  // what in the file was wrong, when that made an operation fail
};

}  // namespace ZQLib::ZQ
