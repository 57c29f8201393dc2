#include "cardfs/CardFiles.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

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

bool IsSameOrBelowFolder(const std::string& folder, const std::string& path) {
    namespace fs = std::filesystem;
    struct stat info;
    if (path.empty() || ::stat(folder.c_str(), &info) != 0) {
        return false;
    }
    // The folder and those below it, by identity: one of them mounted elsewhere as well
    // is reached there without passing `folder`.
    std::set<std::pair<dev_t, ino_t>> inside = {{info.st_dev, info.st_ino}};
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        if (it.depth() + 1 >= kFolderDepth) {
            it.disable_recursion_pending();
        }
        if (::lstat(it->path().c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            inside.insert({info.st_dev, info.st_ino});
        }
    }
    // Components that do not exist yet are dropped from the end, one at a time: what is
    // left is reached as the system reaches it, links and ".." included.
    std::string existing = path;
    while (::stat(existing.c_str(), &info) != 0) {
        const size_t last = existing.find_last_not_of('/');
        const size_t slash = last == std::string::npos ? 0 : existing.find_last_of('/', last);
        if (last == std::string::npos || slash == 0) {
            existing.assign(1, '/');
            break;
        }
        if (slash == std::string::npos) {
            existing.assign(1, '.');
        } else {
            existing.resize(slash);
        }
    }
    // Its real path names no link, so each of its prefixes is one of its parents.
    char* resolved = ::realpath(existing.c_str(), nullptr);
    if (resolved == nullptr) {
        return false;
    }
    std::string current = resolved;
    std::free(resolved);
    for (;;) {
        if (::stat(current.c_str(), &info) == 0 && inside.contains({info.st_dev, info.st_ino})) {
            return true;
        }
        if (current == "/") {
            return false;
        }
        const size_t slash = current.find_last_of('/');
        current.resize(slash == 0 || slash == std::string::npos ? 1 : slash);
    }
}

}  // namespace ZQLib::ZQ
