/*
 * Reads and writes a take's compressed blocks through a one-cluster buffer, keeping a logical byte
 * position, currentCluster_ × payload_ + offset_, checked against dataEnd_. Only the first
 * payload_ bytes of each cluster hold blocks, while a cluster's file offset steps by clusterSize_.
 * A cursor is opened for reading and drained with NextBlock, or opened for writing, fed with
 * WriteBlock and ended with Finish; calls meant for the other mode fail.
 */
#include "convert/TakeDataCursor.h"

#include <algorithm>
#include <cstring>

#include "cardfs/TakeDataFile.h"

namespace ZQLib::ZQ {

namespace {

// A block's bytes, by sizes known when compiling: a couple of register moves instead of
// a library call, once per block of every imported channel.
inline void CopyBlock(uint8_t* to, const uint8_t* from, uint8_t blockBytes) {
    switch (blockBytes) {
    case 8:
        std::memcpy(to, from, 8);
        break;
    case 10:
        std::memcpy(to, from, 10);
        break;
    case 12:
        std::memcpy(to, from, 12);
        break;
    case 16:
        std::memcpy(to, from, 16);
        break;
    default:
        std::memcpy(to, from, blockBytes);
        break;
    }
}

}  // namespace

CTakeDataCursor::CTakeDataCursor(uint32_t clusterSize, uint8_t blockWidth)
    : clusterSize_(clusterSize),
      payload_(TakeData::PayloadBytes(blockWidth)),
      blockBytes_(static_cast<uint8_t>(TakeData::BlockBytes(blockWidth))),
      buffer_(std::max<uint32_t>(clusterSize, TakeData::PayloadBytes(blockWidth)), 0) {}

bool CTakeDataCursor::OpenForRead(CBinaryFileStream* stream, uint64_t firstCluster, uint64_t length,
                                  uint64_t startBlock) {
    stream_ = stream;
    mode_ = ModeReading;
    firstCluster_ = firstCluster;
    // dataEnd_ counts from the take's start, so reading ends `length` bytes after the start block.
    const uint64_t byteStart = startBlock * blockBytes_;
    dataEnd_ = byteStart + length;
    clusterCount_ = (dataEnd_ + payload_ - 1) / payload_;
    const uint64_t blocksPerCluster = payload_ / blockBytes_;
    // Example: with 341 blocks of 12 bytes per payload, start block 700 falls in cluster 2 at byte
    // 216.
    currentCluster_ = startBlock / blocksPerCluster;
    offset_ = static_cast<uint32_t>((startBlock % blocksPerCluster) * blockBytes_);
    return ReadCluster();
}

bool CTakeDataCursor::ReadCluster() {
    // Bytes of the take from this cluster's start on, zero past the end. The last cluster reads
    // only those, so the read stops at the take's end rather than a full cluster later.
    const uint64_t remaining = dataEnd_ - std::min(dataEnd_, uint64_t{payload_} * currentCluster_);
    const uint64_t bytes = std::min<uint64_t>(remaining, clusterSize_);
    stream_->seekg(static_cast<std::streamoff>(ClusterOffset()));
    stream_->ReadRaw(buffer_.data(), static_cast<std::streamsize>(bytes));
    return stream_->good();
}

const uint8_t* CTakeDataCursor::NextBlock() {
    // The logical position has reached dataEnd_, so the take is done.
    if (mode_ != ModeReading || dataEnd_ <= currentCluster_ * payload_ + offset_) {
        return nullptr;
    }
    if (offset_ + blockBytes_ > payload_) {
        // The cluster is used up: read the next one when its first block is wanted, so
        // the block handed out last stays valid until now.
        ++currentCluster_;
        offset_ = 0;
        // Stepping on can land exactly on the take's end when the last cluster was full.
        if (dataEnd_ <= currentCluster_ * payload_ || !ReadCluster()) {
            return nullptr;
        }
    }
    const uint8_t* block = buffer_.data() + offset_;
    offset_ += blockBytes_;
    return block;
}

void CTakeDataCursor::OpenForWrite(CBinaryFileStream* stream, uint64_t firstCluster, uint64_t blockCount) {
    stream_ = stream;
    mode_ = ModeWriting;
    firstCluster_ = firstCluster;
    // Writing always starts at the take's first block.
    dataEnd_ = blockCount * blockBytes_;
    clusterCount_ = (dataEnd_ + payload_ - 1) / payload_;
    currentCluster_ = 0;
    offset_ = 0;
    // Zeroed once. WriteBlock never writes past payload_, so those bytes go out as zeros in every
    // cluster.
    std::fill(buffer_.begin(), buffer_.end(), 0);
}

bool CTakeDataCursor::WriteCluster() {
    stream_->seekp(static_cast<std::streamoff>(ClusterOffset()));
    stream_->WriteRaw(buffer_.data(), static_cast<std::streamsize>(clusterSize_));
    ++currentCluster_;
    offset_ = 0;
    return stream_->good();
}

bool CTakeDataCursor::WriteBlock(const CChannelBlock& block) {
    // Refuses blocks beyond the blockCount given to OpenForWrite.
    if (mode_ != ModeWriting || currentCluster_ * payload_ + offset_ >= dataEnd_) {
        return false;
    }
    CopyBlock(buffer_.data() + offset_, block.compressed.data(), blockBytes_);
    offset_ += blockBytes_;
    // While another block fits, keep filling. Otherwise the full cluster goes out now, so offset_
    // is 0 whenever the blocks so far filled whole clusters.
    if (offset_ + blockBytes_ <= payload_) {
        return true;
    }
    // Never writes past the reserved run of clusterCount_ clusters.
    if (currentCluster_ >= clusterCount_) {
        return false;
    }
    return WriteCluster();
}

bool CTakeDataCursor::Finish() {
    if (mode_ != ModeWriting) {
        return false;
    }
    // An offset_ of 0 means WriteBlock already wrote the last cluster out, or nothing was written.
    if (offset_ > 0 && !WriteCluster()) {
        return false;
    }
    return stream_->good();
}

}  // namespace ZQLib::ZQ
