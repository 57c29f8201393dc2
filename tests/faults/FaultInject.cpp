// A fault library for tests, loaded into a program with LD_PRELOAD. It counts the
// calls that change files below one folder (write, pwrite, fsync, fdatasync,
// ftruncate, rename, unlink) and, as its environment asks,
//
//   ZQ_FAULT_ROOT=/folder        only calls on files below this folder count (required)
//   ZQ_FAULT_KILL_AT=N           the process kills itself (SIGKILL) at the Nth counted
//                                call, before the call is made: a crash or a power loss
//                                at exactly that point
//   ZQ_FAULT_FAIL_FLUSH_AT=N     the Nth counted fsync or fdatasync fails with EIO
//   ZQ_FAULT_FAIL_WRITE_AT=N     the Nth counted write or pwrite fails, writing nothing,
//                                with EIO, or with ENOSPC when ZQ_FAULT_WRITE_ERROR=ENOSPC
//   ZQ_FAULT_TRACE=/file         every counted call is appended to this file as a line
//                                "<number> <call> <path>"
//
// Calls on other files, and everything else, go straight to the C library.

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace {

struct CSettings {
    bool loaded = false;
    char root[PATH_MAX] = {};
    size_t rootLength = 0;
    long killAt = 0;
    long failFlushAt = 0;
    long failWriteAt = 0;
    int writeError = EIO;
    char trace[PATH_MAX] = {};
};

CSettings settings;
long calls = 0;
long flushes = 0;
long writes = 0;

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

long NumberFrom(const char* name) {
    const char* text = ::getenv(name);
    return text != nullptr ? ::strtol(text, nullptr, 10) : 0;
}

const CSettings& Settings() {
    if (!settings.loaded) {
        settings.loaded = true;
        const char* root = ::getenv("ZQ_FAULT_ROOT");
        if (root != nullptr && ::realpath(root, settings.root) != nullptr) {
            settings.rootLength = ::strlen(settings.root);
        }
        settings.killAt = NumberFrom("ZQ_FAULT_KILL_AT");
        settings.failFlushAt = NumberFrom("ZQ_FAULT_FAIL_FLUSH_AT");
        settings.failWriteAt = NumberFrom("ZQ_FAULT_FAIL_WRITE_AT");
        if (const char* error = ::getenv("ZQ_FAULT_WRITE_ERROR"); error != nullptr && ::strcmp(error, "ENOSPC") == 0) {
            settings.writeError = ENOSPC;
        }
        if (const char* trace = ::getenv("ZQ_FAULT_TRACE"); trace != nullptr) {
            ::snprintf(settings.trace, sizeof(settings.trace), "%s", trace);
        }
    }
    return settings;
}

bool Below(const char* path) {
    const CSettings& s = Settings();
    return s.rootLength != 0 && ::strncmp(path, s.root, s.rootLength) == 0 &&
           (path[s.rootLength] == '/' || path[s.rootLength] == '\0');
}

// The file an open descriptor stands for, when it lies below the root.
bool FileBelow(int fd, char* path) {
    char link[64];
    ::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, path, PATH_MAX - 1);
    if (length <= 0) {
        return false;
    }
    path[length] = '\0';
    return Below(path);
}

// A path as given, made absolute when it is not (the folder it lies in is resolved).
bool PathBelow(const char* given, char* path) {
    if (given == nullptr) {
        return false;
    }
    char folder[PATH_MAX];
    ::snprintf(folder, sizeof(folder), "%s", given);
    char* slash = ::strrchr(folder, '/');
    const char* name = given;
    char resolved[PATH_MAX];
    if (slash == nullptr) {
        if (::getcwd(resolved, sizeof(resolved)) == nullptr) {
            return false;
        }
    } else {
        *slash = '\0';
        name = slash + 1;
        if (::realpath(folder[0] != '\0' ? folder : "/", resolved) == nullptr) {
            return false;
        }
    }
    const size_t folderLength = ::strlen(resolved);
    const size_t nameLength = ::strlen(name);
    if (folderLength + 1 + nameLength >= PATH_MAX) {
        return false;
    }
    ::memcpy(path, resolved, folderLength);
    path[folderLength] = '/';
    ::memcpy(path + folderLength + 1, name, nameLength + 1);
    return Below(path);
}

void Trace(long number, const char* call, const char* path) {
    const CSettings& s = Settings();
    if (s.trace[0] == '\0') {
        return;
    }
    static auto realWrite = Next<ssize_t (*)(int, const void*, size_t)>("write");
    const int fd = ::open(s.trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    char line[PATH_MAX + 64];
    const int length = ::snprintf(line, sizeof(line), "%ld %s %s\n", number, call, path);
    if (length > 0) {
        (void)realWrite(fd, line, static_cast<size_t>(length));
    }
    ::close(fd);
}

// Counts a call on a file below the root; dies when this is the call to die at.
void Count(const char* call, const char* path) {
    const long number = ++calls;
    Trace(number, call, path);
    if (Settings().killAt == number) {
        ::kill(::getpid(), SIGKILL);
    }
}

// Counts a flush; true when this one is to fail.
bool CountFlush(const char* call, const char* path) {
    Count(call, path);
    const long number = ++flushes;
    if (Settings().failFlushAt == number) {
        Trace(calls, "fails", path);
        return true;
    }
    return false;
}

// Counts a write; true when this one is to fail (errno is then set).
bool CountWrite(const char* call, const char* path) {
    Count(call, path);
    const long number = ++writes;
    if (Settings().failWriteAt == number) {
        Trace(calls, "fails", path);
        errno = Settings().writeError;
        return true;
    }
    return false;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
    static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
    char path[PATH_MAX];
    if (fd > 2 && FileBelow(fd, path) && CountWrite("write", path)) {
        return -1;
    }
    return real(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    static auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    char path[PATH_MAX];
    if (FileBelow(fd, path) && CountWrite("pwrite", path)) {
        return -1;
    }
    return real(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
    static auto real = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    char path[PATH_MAX];
    if (FileBelow(fd, path) && CountWrite("pwrite", path)) {
        return -1;
    }
    return real(fd, data, size, offset);
}

int fsync(int fd) {
    static auto real = Next<int (*)(int)>("fsync");
    char path[PATH_MAX];
    if (FileBelow(fd, path) && CountFlush("fsync", path)) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

int fdatasync(int fd) {
    static auto real = Next<int (*)(int)>("fdatasync");
    char path[PATH_MAX];
    if (FileBelow(fd, path) && CountFlush("fdatasync", path)) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

int ftruncate(int fd, off_t length) {
    static auto real = Next<int (*)(int, off_t)>("ftruncate");
    char path[PATH_MAX];
    if (FileBelow(fd, path)) {
        Count("ftruncate", path);
    }
    return real(fd, length);
}

int ftruncate64(int fd, off64_t length) {
    static auto real = Next<int (*)(int, off64_t)>("ftruncate64");
    char path[PATH_MAX];
    if (FileBelow(fd, path)) {
        Count("ftruncate", path);
    }
    return real(fd, length);
}

int rename(const char* from, const char* to) {
    static auto real = Next<int (*)(const char*, const char*)>("rename");
    char path[PATH_MAX];
    if (PathBelow(to, path)) {
        Count("rename", path);
    }
    return real(from, to);
}

int unlink(const char* name) {
    static auto real = Next<int (*)(const char*)>("unlink");
    char path[PATH_MAX];
    if (PathBelow(name, path)) {
        Count("unlink", path);
    }
    return real(name);
}

}  // extern "C"
