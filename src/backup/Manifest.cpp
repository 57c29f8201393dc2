/*
 * Converts between CManifest and its JSON text, and reads and writes that text on disk. Writing
 * goes from the structs through SongJson and CellJson into an ordered_json, so keys keep the order
 * given, then dumps it; WriteManifest hands the text to WriteWholeFile. Reading loads the file
 * into a string in ReadManifest, then ParseManifest, ReadSong and ReadCell build the structs. They
 * use non-throwing typed Read helpers and drop entries that lack required members instead of
 * rejecting the whole document. UtcNow supplies the timestamps.
 */
#include "backup/Manifest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>

#include "convert/ReplacementFile.h"

namespace ZQBackup {

namespace {

using json = nlohmann::ordered_json;

json ErrorJson(const CManifestError& error) { return {{"message", error.message}, {"detail", error.detail}}; }

// "status" is stored as the word "ok" or "failed", and "error" is added only for a failed cell, so
// an ok cell carries no error object.
json CellJson(const CManifestCell& cell) {
    json document = {
        {"track", cell.track},
        {"vtrack", cell.vtrack},
        {"pair", cell.pair},
        {"file", cell.file},
        {"frames", cell.frames},
        {"size", cell.digest.size},
        {"sha256", cell.digest.sha256},
        {"source", cell.source},
        {"status", cell.ok ? "ok" : "failed"},
    };
    if (!cell.ok) {
        document["error"] = ErrorJson(cell.error);
    }
    return document;
}

json SongJson(const CManifestSong& song) {
    json cells = json::array();
    for (const CManifestCell& cell : song.cells) {
        cells.push_back(CellJson(cell));
    }
    json document = {
        {"number", song.number},
        {"name", song.name},
        {"product", song.product},
        {"rate", song.rate},
        {"dataType", song.dataType},
        {"folder", song.folder},
        {"status", song.ok ? "ok" : "failed"},
    };
    if (!song.ok) {
        document["error"] = ErrorJson(song.error);
    }
    // Set after the other keys, so in the ordered output "cells" comes last, after "status" and
    // any "error".
    document["cells"] = std::move(cells);
    return document;
}

// Typed reads of an object's member that never throw: a member that is missing or of
// another type leaves `value` as it was and gives false.
bool Read(const json& object, const char* key, std::string& value) {
    const auto member = object.find(key);
    if (member == object.end() || !member->is_string()) {
        return false;
    }
    value = member->get_ref<const std::string&>();
    return true;
}

// Accepts only non-negative integers; a negative or fractional number, or one above Number's
// maximum (70000 for a uint16_t), fails and leaves `value` unchanged.
template <typename Number>
bool Read(const json& object, const char* key, Number& value) {
    const auto member = object.find(key);
    if (member == object.end() || !member->is_number_unsigned()) {
        return false;
    }
    const uint64_t number = member->get<uint64_t>();
    if (number > std::numeric_limits<Number>::max()) {
        return false;
    }
    value = static_cast<Number>(number);
    return true;
}

bool Read(const json& object, const char* key, bool& value) {
    const auto member = object.find(key);
    if (member == object.end() || !member->is_boolean()) {
        return false;
    }
    value = member->get<bool>();
    return true;
}

void ReadError(const json& object, CManifestError& error) {
    const auto member = object.find("error");
    if (member != object.end() && member->is_object()) {
        Read(*member, "message", error.message);
        Read(*member, "detail", error.detail);
    }
}

// Only the two exact words count; any other text, or no status at all, gives false with `ok`
// untouched.
bool ReadStatus(const json& object, bool& ok) {
    std::string status;
    if (!Read(object, "status", status) || (status != "ok" && status != "failed")) {
        return false;
    }
    ok = status == "ok";
    return true;
}

// A cell needs track, vtrack, file and a valid status, with track and vtrack from 1 to 8, so a
// track of 0 or 9 drops the cell. The other members keep their defaults when absent or mistyped.
bool ReadCell(const json& object, CManifestCell& cell) {
    if (!object.is_object()) {
        return false;
    }
    unsigned track = 0;
    unsigned vtrack = 0;
    if (!Read(object, "track", track) || !Read(object, "vtrack", vtrack) || !Read(object, "file", cell.file) ||
        !ReadStatus(object, cell.ok) || track < 1 || track > 8 || vtrack < 1 || vtrack > 8) {
        return false;
    }
    cell.track = static_cast<int>(track);
    cell.vtrack = static_cast<int>(vtrack);
    Read(object, "pair", cell.pair);
    Read(object, "frames", cell.frames);
    Read(object, "size", cell.digest.size);
    Read(object, "sha256", cell.digest.sha256);
    Read(object, "source", cell.source);
    ReadError(object, cell.error);
    return true;
}

// A song needs only number and folder; a missing or unknown status counts as ok. A cell that fails
// ReadCell is skipped, not the whole song.
bool ReadSong(const json& object, CManifestSong& song) {
    if (!object.is_object() || !Read(object, "number", song.number) || !Read(object, "folder", song.folder)) {
        return false;
    }
    Read(object, "name", song.name);
    Read(object, "product", song.product);
    Read(object, "rate", song.rate);
    Read(object, "dataType", song.dataType);
    if (!ReadStatus(object, song.ok)) {
        song.ok = true;
    }
    ReadError(object, song.error);
    const auto cells = object.find("cells");
    if (cells != object.end() && cells->is_array()) {
        for (const json& entry : *cells) {
            CManifestCell cell;
            if (ReadCell(entry, cell)) {
                song.cells.push_back(std::move(cell));
            }
        }
    }
    return true;
}

}  // namespace

std::string ManifestText(const CManifest& manifest) {
    json songs = json::array();
    for (const CManifestSong& song : manifest.songs) {
        songs.push_back(SongJson(song));
    }
    const json document = {
        {"card", manifest.card},
        {"created", manifest.created},
        {"updated", manifest.updated},
        {"songs", std::move(songs)},
    };
    // Two-space indent; the replace handler substitutes invalid UTF-8 instead of throwing, and the
    // added newline ends the file with a line break.
    return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

bool ParseManifest(const std::string& text, CManifest& manifest, std::string& problem) {
    // With exceptions turned off, a syntax error gives a discarded value instead of throwing.
    const json document = json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        problem = "not a JSON document";
        return false;
    }
    if (!document.is_object()) {
        problem = "not a JSON object";
        return false;
    }
    // Built in a local and moved into `manifest` only on success, so any failure leaves the
    // caller's manifest as it was.
    CManifest read;
    Read(document, "card", read.card);
    Read(document, "created", read.created);
    Read(document, "updated", read.updated);
    // "songs" is the only required top-level member; card, created and updated may be missing.
    const auto songs = document.find("songs");
    if (songs == document.end() || !songs->is_array()) {
        problem = "no array 'songs'";
        return false;
    }
    for (const json& entry : *songs) {
        CManifestSong song;
        if (ReadSong(entry, song)) {
            read.songs.push_back(std::move(song));
        }
    }
    manifest = std::move(read);
    return true;
}

bool ReadManifest(const std::string& path, CManifest& manifest, ZQLib::CResultDetail& problem) {
    // Cleared first, so the missing-file case returns an empty manifest and every failure below
    // leaves it empty too.
    manifest = CManifest{};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A missing file is no error: the result is true with the empty manifest.
        if (errno == ENOENT) {
            return true;
        }
        problem = ZQLib::CResultDetail::FromErrno(path, errno);
        return false;
    }
    struct stat info;
    // `error` carries the first failure, from fstat and then from read, with 0 meaning all went
    // well; the single close after the loop covers every path except the not-regular one, which
    // closes the descriptor itself.
    int error = ::fstat(fd, &info) != 0 ? errno : 0;
    std::string text;
    if (error == 0 && !S_ISREG(info.st_mode)) {
        ::close(fd);
        problem = ZQLib::CResultDetail::Of(path, "not a regular file");
        return false;
    }
    char buffer[1 << 16];
    while (error == 0) {
        const ssize_t count = ::read(fd, buffer, sizeof(buffer));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // A count of 0 is the end of the file and leaves error at 0; a negative count records
        // errno.
        if (count <= 0) {
            error = count < 0 ? errno : 0;
            break;
        }
        text.append(buffer, static_cast<size_t>(count));
    }
    ::close(fd);
    if (error != 0) {
        problem = ZQLib::CResultDetail::FromErrno(path, error);
        return false;
    }
    std::string reason;
    if (!ParseManifest(text, manifest, reason)) {
        problem = ZQLib::CResultDetail::Of(path, reason);
        return false;
    }
    return true;
}

bool WriteManifest(const std::string& path, const CManifest& manifest, ZQLib::CResultDetail& failure) {
    return ZQLib::ZQ::WriteWholeFile(path, ManifestText(manifest), failure);
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    // gmtime_r fills the caller's tm rather than a shared static one; the formatted text is 20
    // characters, well within the 32.
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

}  // namespace ZQBackup
