#pragma once

// Runs the third-party audio tools (sox, ffmpeg, libsndfile's programs) that the
// interoperability tests compare the library with.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace wavetest {

// The path in single quotes for the shell.
std::string Quoted(const std::filesystem::path& path);

// Whether `name` is a command on the PATH.
bool IsToolInstalled(const std::string& name);

// Runs `command` through the shell with stderr folded into the captured output;
// succeeds when it exits with status 0.
::testing::AssertionResult RunTool(const std::string& command, std::string* output = nullptr);

// The value of the last "key : value" line of a tool's report (its summary comes last),
// trimmed; empty if none.
std::string ReportValue(const std::string& report, const std::string& key);

}  // namespace wavetest
