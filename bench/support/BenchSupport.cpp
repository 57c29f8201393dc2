/*
 * Gives every benchmark a scratch folder made once per process, processor time and peak memory
 * read with getrusage, and a way to run a program to its end through posix_spawnp and waitpid.
 */
#include "BenchSupport.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace zqbench {

const fs::path& Work() {
    // The lambda runs once, on the first call; the process id in the name keeps two runs at the
    // same time apart.
    static const fs::path folder = [] {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        const fs::path made = base / ("zq-bench-" + std::to_string(::getpid()));
        fs::create_directories(made);
        return made;
    }();
    return folder;
}

void RemoveWork() {
    std::error_code ignored;
    fs::remove_all(Work(), ignored);
}

double CpuSeconds(const rusage& usage) {
    // Seconds and microseconds are added apart: 1 s 700000 µs user and 2 s 600000 µs system give 3
    // + 1.3 = 4.3 s.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return CpuSeconds(usage);
}

long MaxRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool RunProgram(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    // A child ended by a signal also gives false, since WIFEXITED is then false.
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace zqbench
