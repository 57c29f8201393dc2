/*
 * Shell helpers for the interoperability tests: quoting paths, checking that a command exists,
 * running a command while capturing its combined output, and reading one key from a tool's report.
 */
#include "ExternalTool.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <sstream>

namespace wavetest {

namespace {

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    // Empty or only whitespace: nothing to keep.
    if (first == std::string::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string Quoted(const std::filesystem::path& path) {
    std::string quoted = "'";
    // Each single quote closes the quoting, adds an escaped quote and reopens it, so a'b becomes
    // 'a'\''b'.
    for (char c : path.string()) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// command -v exits non-zero for an unknown name; its output is discarded.
bool IsToolInstalled(const std::string& name) { return RunTool("command -v " + name + " >/dev/null"); }

::testing::AssertionResult RunTool(const std::string& command, std::string* output) {
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return ::testing::AssertionFailure() << "cannot start: " << command;
    }
    std::string captured;
    std::array<char, 4096> buffer{};
    size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        captured.append(buffer.data(), got);
    }
    // pclose gives the wait status, so a tool killed by a signal fails just like a non-zero exit.
    const int status = ::pclose(pipe);
    if (output != nullptr) {
        *output = captured;
    }
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return ::testing::AssertionFailure() << "command failed (status " << status << "): " << command << "\n"
                                             << captured;
    }
    return ::testing::AssertionSuccess();
}

std::string ReportValue(const std::string& report, const std::string& key) {
    std::istringstream lines(report);
    std::string line;
    std::string value;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(':');
        // Every matching line overwrites value, so the last one wins.
        if (colon != std::string::npos && Trim(line.substr(0, colon)) == key) {
            value = Trim(line.substr(colon + 1));
        }
    }
    return value;
}

}  // namespace wavetest
