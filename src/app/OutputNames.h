#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "wavefile/WaveFileInfo.h"

namespace ZQApp {

// The names of the files the conversions write and read.

// The name of one export's output file: `path` with the cell's suffix put in front of
// its extension. A single cell gets "_TT_VV" (track, V-track), a stereo pair of the even
// track `track` and its partner "_TTUU_VV"; the numbers are 1-based, two digits each:
// take.wav gives take_03_02.wav for track 3 (index 2), V-track 2 (index 1), and
// take_0304_02.wav for the pair of tracks 3 and 4.
//
// `vtrack` and `track` are indexes from 0. The extension is the part of the file name
// from its last "."; a name without one gets the suffix at its end, and a "." in a
// folder name is not taken for an extension.
std::string BuildExportFileName(const std::string& path, int vtrack, int track, bool paired);

// `path` with the extension of its file name (from its last ".") replaced by
// `extension`, which includes its dot; a name without one gets it appended. A "." in
// a folder name is no extension. take.aif gives take.wav; an empty name gives .wav.
std::string ReplaceExtension(const std::string& path, const std::string& extension);

// The wave format an output name asks for by its extension, in any letter case: ".wav"
// RIFF WAVE, ".aif" or ".aiff" AIFF; nothing for any other name.
std::optional<ZQLib::ZQ::EWaveFileType> WaveTypeOfName(std::string_view path);

// The file's name without its folder.
std::string FileNameOf(const std::string& path);

// Whether anything is at `path`, a dangling symbolic link or a file this user may not
// read included: an output there would replace it. A failed query counts as no.
bool PathExists(const std::string& path);

// The title of a conversion's progress: the output's file name and " exporting...",
// or "Importing...".
std::string ExportTitle(const std::string& outputPath);
inline constexpr const char* kImportTitle = "Importing...";
// The title of the reading of a file that does not say how long it is, before its import.
inline constexpr const char* kReadingTitle = "Reading the file...";

}  // namespace ZQApp
