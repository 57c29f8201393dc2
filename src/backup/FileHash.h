#pragma once

#include <cstdint>
#include <string>

#include "base/ResultDetail.h"

namespace ZQBackup {

// What a file of a backup holds, to tell later whether it is still the file written.
struct CFileDigest {
    uint64_t size = 0;
    std::string sha256;  // 64 lowercase hexadecimal digits

    bool operator==(const CFileDigest&) const = default;
};

// Reads the regular file at `path` through and returns its size and SHA-256. False, with
// the path and the system's reason in `failure`, when it cannot be read or is no regular
// file.
bool DigestFile(const std::string& path, CFileDigest& digest, ZQLib::CResultDetail& failure);

}  // namespace ZQBackup
