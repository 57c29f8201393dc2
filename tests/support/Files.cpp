/*
 * Small file helpers for tests: whole-file reads and writes, in-place little-endian patches, a
 * sorted folder listing, a probe for an export's temporary file, and a snapshot of a tree as sizes
 * and content hashes. Read, write and patch failures throw std::runtime_error instead of failing
 * the test.
 */
#include "support/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zqtest {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    // trunc drops any old content. The single check after the write catches both a failed open and
    // a failed write.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void PatchBytes(const fs::path& path, uint64_t offset, const std::vector<uint8_t>& bytes) {
    // Opening for both reading and writing means the file is neither created nor truncated. With a
    // missing file the stream stays failed and the check below throws.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        throw std::runtime_error("cannot patch " + path.string());
    }
}

// Low byte first: 0x1234 is written as 34 12.
void Patch16(const fs::path& path, uint64_t offset, uint16_t value) {
    PatchBytes(path, offset, {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
}

// Low byte first: 0x12345678 is written as 78 56 34 12.
void Patch32(const fs::path& path, uint64_t offset, uint32_t value) {
    PatchBytes(path, offset,
               {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                static_cast<uint8_t>(value >> 24)});
}

namespace {

// FNV-1a over the file's data, skipping holes of sparse files (they read as zeros, so
// the length in the snapshot still tells a hole from no bytes at all).
uint64_t HashFile(const fs::path& path) {
    // Starts from the FNV offset basis. Each chunk's file offset is mixed in before its bytes, so
    // the same data at another place in the file hashes differently.
    uint64_t hash = 1469598103934665603ull;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::vector<uint8_t> buffer(1 << 16);
    off_t at = 0;
    while (true) {
        // SEEK_DATA finds the next data at or after `at`. Past the last data it fails, which ends
        // the walk.
        const off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0)
            break;
        // SEEK_HOLE gives the end of this data region. The end of the file counts as a hole, so
        // the last region ends there.
        const off_t hole = ::lseek(fd, data, SEEK_HOLE);
        for (off_t p = data; p < hole;) {
            const ssize_t got =
                ::pread(fd, buffer.data(), std::min<off_t>(hole - p, static_cast<off_t>(buffer.size())), p);
            if (got <= 0)
                break;
            hash = (hash ^ static_cast<uint64_t>(p)) * 1099511628211ull;
            for (ssize_t i = 0; i < got; ++i) {
                hash = (hash ^ buffer[static_cast<size_t>(i)]) * 1099511628211ull;
            }
            p += got;
        }
        at = hole;
    }
    ::close(fd);
    return hash;
}

}  // namespace

// Sorting makes the result independent of the order in which the directory is read.
std::vector<std::string> ListFolder(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

uint64_t PendingOutputSize(const fs::path& output) {
    // For output /x/song.wav the prefix is ".song.wav.", so ".song.wav.A1b2C3" matches.
    const std::string prefix = "." + output.filename().string() + ".";
    std::error_code error;
    // Listing errors, such as a missing folder, end the search with 0 instead of throwing. The
    // first matching entry decides the result.
    for (fs::directory_iterator it(output.parent_path(), error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().rfind(prefix, 0) == 0) {
            const uint64_t size = fs::file_size(it->path(), error);
            // A file that vanishes between the listing and the size query reads as 0.
            return error ? 0 : size;
        }
    }
    return 0;
}

TreeSnapshot SnapshotTree(const fs::path& root) {
    TreeSnapshot snapshot;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            // Keys are paths relative to root, so snapshots of the same tree taken at different
            // times line up key by key.
            snapshot[fs::relative(entry.path(), root).string()] = {entry.file_size(), HashFile(entry.path())};
        }
    }
    return snapshot;
}

}  // namespace zqtest
