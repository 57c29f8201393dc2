#include "support/Files.h"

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
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void PatchBytes(const fs::path& path, uint64_t offset, const std::vector<uint8_t>& bytes) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        throw std::runtime_error("cannot patch " + path.string());
    }
}

void Patch16(const fs::path& path, uint64_t offset, uint16_t value) {
    PatchBytes(path, offset, {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
}

void Patch32(const fs::path& path, uint64_t offset, uint32_t value) {
    PatchBytes(path, offset,
               {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                static_cast<uint8_t>(value >> 24)});
}

TreeSnapshot SnapshotTree(const fs::path& root) {
    TreeSnapshot snapshot;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const std::vector<uint8_t> bytes = ReadBytes(entry.path());
        uint64_t hash = 1469598103934665603ull;  // FNV-1a
        for (uint8_t b : bytes) {
            hash = (hash ^ b) * 1099511628211ull;
        }
        snapshot[fs::relative(entry.path(), root).string()] = {bytes.size(), hash};
    }
    return snapshot;
}

}  // namespace zqtest
