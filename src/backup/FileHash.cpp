/*
 * Computes a file's size and SHA-256 so a later run can tell whether a backup file is unchanged.
 * DigestFile opens the path without blocking and refuses anything but a regular file. It then
 * reads the file in 256 KiB pieces into an OpenSSL digest context and turns the result into
 * lowercase hexadecimal. Both the descriptor and the context have owners that release them on
 * every return path.
 */
#include "backup/FileHash.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace ZQBackup {

namespace {

// 1 << 18 is 262144 bytes per read, in one buffer allocated per call.
constexpr size_t kReadBytes = 1 << 18;

// Lets unique_ptr free the OpenSSL context on every return, successful or not.
struct CDigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Closes a file descriptor when it goes.
class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd) : fd_(fd) {}
    ~CFileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// Each byte gives two digits, high nibble first: 0xA7 gives "a7", so SHA-256's 32 bytes give 64
// characters.
std::string Hexadecimal(const unsigned char* bytes, unsigned int count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size_t{count} * 2);
    for (unsigned int i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

}  // namespace

bool DigestFile(const std::string& path, CFileDigest& digest, ZQLib::CResultDetail& failure) {
    // Non-blocking, so that a named pipe put at the path is refused rather than waited on.
    const CFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) {
        failure = ZQLib::CResultDetail::FromErrno(path, errno);
        return false;
    }
    // fstat on the open descriptor checks the very file that will be read, rather than looking the
    // path up again.
    struct stat info;
    if (::fstat(file.Get(), &info) != 0) {
        failure = ZQLib::CResultDetail::FromErrno(path, errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        failure = ZQLib::CResultDetail::Of(path, "not a regular file");
        return false;
    }
    const std::unique_ptr<EVP_MD_CTX, CDigestContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        failure = ZQLib::CResultDetail::Of(path, "SHA-256 is not available");
        return false;
    }
    std::vector<unsigned char> buffer(kReadBytes);
    uint64_t size = 0;
    // Loops until read returns 0. EINTR retries the same read; any other error ends the call with
    // the path and errno.
    for (;;) {
        const ssize_t count = ::read(file.Get(), buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            failure = ZQLib::CResultDetail::FromErrno(path, errno);
            return false;
        }
        if (count == 0) {
            break;
        }
        // The size is the count of bytes actually read through, not st_size from fstat.
        size += static_cast<uint64_t>(count);
        EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(count));
    }
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), value, &length) != 1) {
        failure = ZQLib::CResultDetail::Of(path, "SHA-256 could not be computed");
        return false;
    }
    // `digest` is written only here, so on any failure it keeps what it held before.
    digest.size = size;
    digest.sha256 = Hexadecimal(value, length);
    return true;
}

}  // namespace ZQBackup
