#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backup/FileHash.h"
#include "base/ResultDetail.h"

namespace ZQBackup {

// "manifest.json" of a backup folder: what the backup holds, song by song and file by
// file, so that a later run knows which files are whole and a user or a script can
// rebuild the songs from it.

// Why a song or a cell was not backed up: the card's message and what it concerned.
struct CManifestError {
    std::string message;
    std::string detail;

    bool operator==(const CManifestError&) const = default;
};

// One file: a cell, or a stereo pair of cells (track is then the odd one).
struct CManifestCell {
    int track = 1;   // from 1
    int vtrack = 1;  // from 1
    bool pair = false;
    std::string file;  // relative to the backup folder
    uint32_t frames = 0;
    CFileDigest digest;  // size and SHA-256 of the file written
    // A fingerprint of what the file was made from (the cells' take events, the song's
    // format, the file type): a file whose cells have changed since is written again.
    std::string source;
    bool ok = true;
    CManifestError error;  // when not ok

    bool operator==(const CManifestCell&) const = default;
};

struct CManifestSong {
    uint16_t number = 0;
    std::string name;
    std::string product;
    uint32_t rate = 0;  // hertz; 0 when not known
    std::string dataType;
    std::string folder;  // relative to the backup folder
    bool ok = true;      // false: the song could not be read, and has no cells
    CManifestError error;
    std::vector<CManifestCell> cells;

    bool operator==(const CManifestSong&) const = default;
};

struct CManifest {
    std::string card;     // the card's root folder
    std::string created;  // UTC, ISO 8601, when the backup folder's first run began
    std::string updated;  // UTC, ISO 8601, when this manifest was written
    std::vector<CManifestSong> songs;

    bool operator==(const CManifest&) const = default;
};

inline constexpr const char* kManifestName = "manifest.json";

// The manifest as a JSON document. Texts that are not UTF-8 (a song name as the recorder
// stored it) have their stray bytes replaced.
std::string ManifestText(const CManifest& manifest);
// Reads a manifest from its text. False, saying why in `problem`, for a text that is not
// such a document; entries it does not understand are left out.
bool ParseManifest(const std::string& text, CManifest& manifest, std::string& problem);

// Reads the manifest at `path`. A missing file gives an empty manifest; false, with why,
// for one that cannot be read or parsed.
bool ReadManifest(const std::string& path, CManifest& manifest, ZQLib::CResultDetail& problem);
// Writes the manifest at `path` as a whole or not at all: into a new file beside it,
// flushed, renamed over it, and the folder flushed. A failure leaves the former manifest
// as it was and nothing beside it.
bool WriteManifest(const std::string& path, const CManifest& manifest, ZQLib::CResultDetail& failure);

// The time now in UTC, as the manifest states it ("2026-03-01T12:34:56Z").
std::string UtcNow();

}  // namespace ZQBackup
