#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/BinaryFileStream.h"

namespace ZQLib::ZQ {

class CSong;

// Cluster addressing of "TAKE_DAT.ZQ0". Cluster numbers are 16-bit on the card, so a
// take data file never holds more than kMaxClusters clusters.
namespace TakeData {
inline constexpr const char* kName = "TAKE_DAT.ZQ0";
inline constexpr uint32_t kMaxClusters = 65535;

// Bytes of a cluster that hold blocks, by bits per sample: a whole number of blocks.
constexpr uint32_t PayloadBytes(uint32_t bitsPerSample) {
    switch (bitsPerSample) {
    case 6:
        return 16368;
    case 5:
        return 16380;
    default:
        return 16384;
    }
}
constexpr uint32_t BlockBytes(uint32_t bitsPerSample) { return 2 * bitsPerSample; }
constexpr uint32_t BlocksPerCluster(uint32_t bitsPerSample) {
    return bitsPerSample == 0 ? 0 : PayloadBytes(bitsPerSample) / BlockBytes(bitsPerSample);
}
// Whole clusters that `blocks` blocks take.
constexpr uint64_t ClustersForBlocks(uint64_t blocks, uint32_t bitsPerSample) {
    const uint64_t bytes = blocks * BlockBytes(bitsPerSample);
    const uint64_t payload = PayloadBytes(bitsPerSample);
    return (bytes + payload - 1) / payload;
}
// The first cluster wholly past `length` bytes: a new run never overwrites the tail of
// a partial last cluster, so cutting the file back restores it exactly.
constexpr uint64_t FirstFreeCluster(uint64_t length, uint32_t clusterSize) {
    return (length + clusterSize - 1) / clusterSize;
}
}  // namespace TakeData

// A song's take data file, opened for one export (reading) or one import (writing).
// An import that is not committed is cut back to the length the file had when opened,
// and a file the import created is removed again. A file it creates has its folder
// flushed as well, so the file is there after a crash.
class CTakeDataFile {
public:
    CTakeDataFile() = default;
    ~CTakeDataFile();
    CTakeDataFile(const CTakeDataFile&) = delete;
    CTakeDataFile& operator=(const CTakeDataFile&) = delete;

    bool OpenForReading(const CSong& song);
    bool OpenForWriting(const CSong& song);

    // Appends a run of whole clusters for `blocks` blocks of `bitsPerSample`-bit data
    // and returns its first cluster: the first whole cluster past the file's end, and
    // not below `clustersInUse`. False when the run would pass kMaxClusters or the
    // file cannot be extended.
    bool ReserveTake(uint32_t blocks, uint32_t bitsPerSample, uint32_t clusterSize, uint16_t& firstCluster);

    // Writes out what is buffered and pushes it to the device.
    bool Sync();
    void Commit() { committed = true; }
    void Close();
    // The system's error number of the last failure to open, extend or flush the file.
    int LastError() const;

    CBinaryFileStream* Stream() { return stream.get(); }

    std::unique_ptr<CBinaryFileStream> stream;
    uint64_t lengthAtOpen = 0;
    bool committed = false;
    std::string path;
    // One past the last cluster that the song's events name (CSong::ClustersInUse).
    uint64_t clustersInUse = 0;

private:
    bool OpenAtEnd(int32_t mode);

    bool openedForWriting_ = false;
    bool createdAtOpen_ = false;
    int error_ = 0;
};

}  // namespace ZQLib::ZQ
