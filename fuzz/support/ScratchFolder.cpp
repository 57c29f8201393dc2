/*
 * Gives each fuzz harness a private scratch folder and the file operations that set up its inputs.
 * The folder sits under /dev/shm when that is writable, else in the temporary directory, and is
 * named zq-fuzz-<harness>-<pid>. Building one first removes folders whose process has ended, then
 * any leftover folder with the same name. Every helper aborts on failure, so a run never goes on
 * with a half-written input.
 */
#include "ScratchFolder.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace zqfuzz {

namespace fs = std::filesystem;

namespace {

fs::path ScratchBase() {
    const fs::path memory = "/dev/shm";
    std::error_code error;
    // /dev/shm counts only when it is a directory the process can both write to and enter; an
    // error from is_directory counts as no directory.
    if (fs::is_directory(memory, error) && ::access(memory.c_str(), W_OK | X_OK) == 0) {
        return memory;
    }
    return fs::temp_directory_path();
}

// Removes the folders of harness processes that ended without removing theirs (a
// finding aborts, a stopped run is killed).
void RemoveOrphans(const fs::path& base) {
    std::error_code error;
    for (fs::directory_iterator it(base, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const size_t dash = name.rfind('-');
        // The pid is the text after the last dash, e.g. "zq-fuzz-song_list-4312" gives 4312.
        if (name.rfind("zq-fuzz-", 0) != 0 || dash == std::string::npos) {
            continue;
        }
        char* rest = nullptr;
        const long pid = std::strtol(name.c_str() + dash + 1, &rest, 10);
        // A folder is removed only when the whole suffix is a positive number and signal 0 reports
        // no such process; EPERM means the process lives, so its folder stays.
        if (pid > 0 && *rest == '\0' && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            std::error_code ignored;
            fs::remove_all(it->path(), ignored);
        }
    }
}

}  // namespace

CScratchFolder::CScratchFolder(std::string_view harness) {
    const fs::path base = ScratchBase();
    RemoveOrphans(base);
    const fs::path folder =
        base / ("zq-fuzz-" + std::string(harness) + "-" + std::to_string(static_cast<long>(::getpid())));
    std::error_code error;
    fs::remove_all(folder, error);  // left by an earlier process of the same number
    path_ = folder.string();
    MakeFolders(path_);
}

CScratchFolder::~CScratchFolder() {
    std::error_code error;
    fs::remove_all(path_, error);
}

std::string CScratchFolder::operator/(std::string_view relative) const { return (fs::path(path_) / relative).string(); }

void MakeFolders(const std::string& path) {
    std::error_code error;
    fs::create_directories(path, error);
    if (error) {
        std::fprintf(stderr, "cannot make %s: %s\n", path.c_str(), error.message().c_str());
        std::abort();
    }
}

void WriteWholeFile(const std::string& path, const uint8_t* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::abort();
    }
    size_t done = 0;
    while (done < size) {
        // A short write goes on from where it stopped; EINTR retries, while zero or any other
        // error aborts.
        const ssize_t written = ::write(fd, data + done, size - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            std::perror(path.c_str());
            std::abort();
        }
        done += static_cast<size_t>(written);
    }
    if (::close(fd) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
}

void RemoveFile(const std::string& path) {
    // A missing file counts as removed, so callers may remove names that were never written.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        std::perror(path.c_str());
        std::abort();
    }
}

void Finding(const char* harness, const char* what) {
    std::fprintf(stderr, "%s: %s\n", harness, what);
    std::abort();
}

}  // namespace zqfuzz
