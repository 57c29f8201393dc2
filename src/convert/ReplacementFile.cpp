#include "convert/ReplacementFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <random>

#include "base/BinaryFileStream.h"

namespace ZQLib::ZQ {

namespace {

constexpr size_t kSuffixLength = 6;
constexpr int kAttempts = 100;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name in `folder` that nothing else uses for long: hidden, after the final name, with
// a random suffix; cut to fit the longest name a folder takes.
std::string TemporaryName(const std::string& finalPath) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string suffix(kSuffixLength, 'x');
    for (char& c : suffix) {
        c = kLetters[random() % (sizeof(kLetters) - 1)];
    }
    std::string name = NameOf(finalPath);
    name.resize(std::min<size_t>(name.size(), NAME_MAX - kSuffixLength - 2));
    const std::string folder = FolderOf(finalPath);
    return (folder == "/" ? std::string() : folder) + "/." + name + "." + suffix;
}

}  // namespace

CReplacementFile::CReplacementFile(std::string finalPath) : finalPath_(std::move(finalPath)) {}

CReplacementFile::~CReplacementFile() {
    if (!committed_ && !temporaryPath_.empty()) {
        ::unlink(temporaryPath_.c_str());
    }
}

bool CReplacementFile::Create(CResultDetail& failure) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string candidate = TemporaryName(finalPath_);
        // Exclusive: never a file or link that is there already.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            temporaryPath_ = candidate;
            return true;
        }
        if (errno != EEXIST) {
            failure = CResultDetail::FromErrno(finalPath_, errno);
            return false;
        }
    }
    failure = CResultDetail::FromErrno(finalPath_, EEXIST);
    return false;
}

bool CReplacementFile::Commit(CResultDetail& failure) {
    if (temporaryPath_.empty() || committed_) {
        failure = CResultDetail::Of(finalPath_, "no file to put in place");
        return false;
    }
    if (::rename(temporaryPath_.c_str(), finalPath_.c_str()) != 0) {
        failure = CResultDetail::FromErrno(finalPath_, errno);
        return false;
    }
    committed_ = true;
    // The new name must reach the device as the data did. A folder this user may write
    // but not read cannot be opened for that, and some file systems cannot push a folder:
    // neither says anything about the file.
    const std::string folder = FolderOf(finalPath_);
    const int error = SyncFolder(folder);
    if (error != 0 && error != EACCES && error != EINVAL && error != ENOTSUP) {
        failure = CResultDetail::FromErrno(folder, error);
        return false;
    }
    return true;
}

bool WriteWholeFile(const std::string& path, std::string_view text, CResultDetail& failure) {
    CReplacementFile replacement(path);
    if (!replacement.Create(failure)) {
        return false;
    }
    // Only this process knows the new file's name; a link put there since is not followed.
    const int fd = ::open(replacement.TemporaryPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        failure = CResultDetail::FromErrno(path, errno);
        return false;
    }
    int error = 0;
    size_t written = 0;
    while (error == 0 && written < text.size()) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            error = count < 0 ? errno : EIO;
            break;
        }
        written += static_cast<size_t>(count);
    }
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        failure = CResultDetail::FromErrno(path, error);
        return false;
    }
    return replacement.Commit(failure);
}

}  // namespace ZQLib::ZQ
