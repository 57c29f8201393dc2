/*
 * Builds output file names from a path by working on its last "/" and last ".", and looks at the
 * file system only to tell whether something is already at a path. ExtensionStart is shared by
 * BuildExportFileName and ReplaceExtension, so both treat a "." in a folder name as part of the
 * folder. WaveTypeOfName picks the wave type from the file name's extension alone, in any letter
 * case.
 */
#include "app/OutputNames.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cardfs/CardPath.h"

namespace ZQApp {

namespace {

// Where the extension of the path's file name starts: its last ".", or the path's end
// when the name has none.
size_t ExtensionStart(const std::string& path) {
    // A "." before the name's start belongs to a folder: "a.b/take" has slash 3 and name start 4,
    // its dot 1 lies before 4, so the result is 8, the path's end.
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    return dot == std::string::npos || dot < nameStart ? path.size() : dot;
}

}  // namespace

std::string BuildExportFileName(const std::string& path, int vtrack, int track, bool paired) {
    char suffix[48];
    if (paired) {
        // The pair's right track is track + 2 in 1-based numbers: track index 2 and V-track index
        // 1 give "_0304_02". "%02d" pads to two digits, and a larger number gives more.
        std::snprintf(suffix, sizeof(suffix), "_%02d%02d_%02d", track + 1, track + 2, vtrack + 1);
    } else {
        std::snprintf(suffix, sizeof(suffix), "_%02d_%02d", track + 1, vtrack + 1);
    }
    std::string name = path;
    // With an extension the suffix goes in before its dot: "take.wav" has its dot at 4, which
    // gives "take_03_02.wav".
    name.insert(ExtensionStart(path), suffix);
    return name;
}

std::string ReplaceExtension(const std::string& path, const std::string& extension) {
    return path.substr(0, ExtensionStart(path)) + extension;
}

std::optional<ZQLib::ZQ::EWaveFileType> WaveTypeOfName(std::string_view path) {
    const std::string name = FileNameOf(std::string(path));
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) {
        return std::nullopt;
    }
    // "take." gives an empty extension and so no type; ".wav" alone gives RIFF.
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    if (ZQLib::ZQ::EqualsIgnoringCase(extension, "wav")) {
        return ZQLib::ZQ::EWaveFileType::Riff;
    }
    if (ZQLib::ZQ::EqualsIgnoringCase(extension, "aif") || ZQLib::ZQ::EqualsIgnoringCase(extension, "aiff")) {
        return ZQLib::ZQ::EWaveFileType::Aiff;
    }
    return std::nullopt;
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool PathExists(const std::string& path) {
    std::error_code error;
    // symlink_status does not follow a link, so a dangling link counts. On a failed query the
    // error overload does not throw, and its unknown status makes exists false.
    return !path.empty() && std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

std::string ExportTitle(const std::string& outputPath) { return FileNameOf(outputPath) + " exporting..."; }

}  // namespace ZQApp
