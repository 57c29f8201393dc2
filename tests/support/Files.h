#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zqtest {

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
// Overwrites bytes of an existing file in place.
void PatchBytes(const std::filesystem::path& path, uint64_t offset, const std::vector<uint8_t>& bytes);
void Patch16(const std::filesystem::path& path, uint64_t offset, uint16_t littleEndianValue);
void Patch32(const std::filesystem::path& path, uint64_t offset, uint32_t littleEndianValue);

// The names of the entries of `folder`, sorted: what a test's operation left there.
std::vector<std::string> ListFolder(const std::filesystem::path& folder);

// The size of the file an export is writing beside `output` (".name.XXXXXX"), before it
// is renamed into place; 0 while there is none.
uint64_t PendingOutputSize(const std::filesystem::path& output);

// Every regular file below `root` with its length and a hash of its content: two
// snapshots compare equal exactly when no file was added, removed or changed.
using TreeSnapshot = std::map<std::string, std::pair<uint64_t, uint64_t>>;
TreeSnapshot SnapshotTree(const std::filesystem::path& root);

}  // namespace zqtest
