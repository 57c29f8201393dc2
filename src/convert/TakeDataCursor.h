#pragma once

#include <cstdint>
#include <vector>

#include "base/BinaryFileStream.h"
#include "base/ChannelBlock.h"

namespace ZQLib::ZQ {

// Walks the compressed blocks of one take in the take data file, a cluster at a time:
// for reading, the blocks of one event from a start block on; for writing, the run of
// clusters of a new take. Blocks run through a take's clusters without gaps, a whole
// number of blocks in each cluster's payload. All file offsets are 64-bit.
class CTakeDataCursor {
public:
    enum EMode : uint8_t { ModeClosed = 0, ModeReading = 1, ModeWriting = 3 };

    // `clusterSize` is at least the largest payload (the event table guarantees it).
    CTakeDataCursor(uint32_t clusterSize, uint8_t blockWidth);

    // Reading: `length` bytes of blocks from block `startBlock` of the take that begins
    // at `firstCluster`. Reads the first cluster; false when that read fails.
    bool OpenForRead(CBinaryFileStream* stream, uint64_t firstCluster, uint64_t length, uint64_t startBlock);
    // The next block's compressed bytes, valid until the next call; null when the take
    // is done or its data cannot be read. The bytes are decoded where they lie.
    const uint8_t* NextBlock();

    // Writing: a run of `blockCount` blocks from `firstCluster` on (the run is reserved).
    void OpenForWrite(CBinaryFileStream* stream, uint64_t firstCluster, uint64_t blockCount);
    bool WriteBlock(const CChannelBlock& block);
    // Writes out a partly filled last cluster.
    bool Finish();

    void Close() { mode_ = ModeClosed; }
    bool IsOpen() const { return mode_ != ModeClosed; }
    uint64_t ClusterCount() const { return clusterCount_; }

private:
    bool ReadCluster();
    bool WriteCluster();
    uint64_t ClusterOffset() const { return (firstCluster_ + currentCluster_) * clusterSize_; }

    CBinaryFileStream* stream_ = nullptr;
    uint64_t clusterSize_;
    uint64_t firstCluster_ = 0;
    uint64_t clusterCount_ = 0;
    uint64_t currentCluster_ = 0;  // relative to the first
    uint32_t offset_ = 0;          // in the current cluster
    uint64_t dataEnd_ = 0;         // bytes of blocks from the take's start
    uint32_t payload_;
    uint8_t blockBytes_;
    EMode mode_ = ModeClosed;
    std::vector<uint8_t> buffer_;  // one cluster
};

}  // namespace ZQLib::ZQ
