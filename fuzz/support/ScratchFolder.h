#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zqfuzz {

// A folder of the harness's own for readers that take paths: on the memory file system
// (/dev/shm) when there is one, else in the temporary folder; named after the harness
// and the process, so that parallel and merging runs do not meet, and removed with all
// it holds when the process ends normally.
class CScratchFolder {
public:
    explicit CScratchFolder(std::string_view harness);
    ~CScratchFolder();
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    // `relative` below the folder.
    std::string operator/(std::string_view relative) const;

private:
    std::string path_;
};

// Makes the folder and its parents; aborts when it cannot.
void MakeFolders(const std::string& path);

// Gives the file at `path` exactly `size` bytes of `data`, creating it when missing;
// aborts when it cannot (a harness that cannot set up its input tests nothing).
void WriteWholeFile(const std::string& path, const uint8_t* data, size_t size);

// Removes the file when it exists; aborts on any other failure.
void RemoveFile(const std::string& path);

// Prints what an input broke and aborts, which libFuzzer reports as a finding.
[[noreturn]] void Finding(const char* harness, const char* what);

}  // namespace zqfuzz
