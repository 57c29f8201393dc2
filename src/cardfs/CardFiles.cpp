#include "cardfs/CardFiles.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace ZQLib::ZQ {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

std::string FindCardFile(const std::string& dataDirectoryPath, const std::string& path) {
    namespace fs = std::filesystem;
    struct stat target;
    struct stat folder;
    if (::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode) ||
        ::stat(dataDirectoryPath.c_str(), &folder) != 0 || folder.st_dev != target.st_dev) {
        return {};  // nothing there, or on another device than the card
    }
    // The card's files lie in the data directory and one level of song folders below it.
    std::error_code error;
    fs::recursive_directory_iterator it(dataDirectoryPath, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        if (it.depth() >= 1) {
            it.disable_recursion_pending();
        }
        struct stat entry;
        if (::stat(it->path().c_str(), &entry) == 0 && S_ISREG(entry.st_mode) && SameFile(entry, target)) {
            return it->path().string();
        }
    }
    return {};
}

}  // namespace ZQLib::ZQ
