#pragma once

#include <string>
#include <string_view>

#include "base/ResultDetail.h"

namespace ZQLib::ZQ {

// An output file written beside its final name and renamed into place once complete.
// Until then whatever is at the final name stays untouched; a symbolic link there is
// replaced, never followed. The temporary file is removed again unless committed, so a
// failed or refused output leaves nothing behind.
class CReplacementFile {
public:
    explicit CReplacementFile(std::string finalPath);
    ~CReplacementFile();
    CReplacementFile(const CReplacementFile&) = delete;
    CReplacementFile& operator=(const CReplacementFile&) = delete;

    // Creates a new, empty temporary file in the final name's folder, named after the
    // final name (".take_01_01.wav.Ab3xYz"). A failure names the final path and says why.
    bool Create(CResultDetail& failure);
    const std::string& TemporaryPath() const { return temporaryPath_; }
    const std::string& FinalPath() const { return finalPath_; }

    // Renames the complete temporary file over the final name, then pushes the folder's
    // change to the device. When that push fails, the file is in place but may not be on
    // the device yet: the failure is reported all the same.
    bool Commit(CResultDetail& failure);

private:
    std::string finalPath_;
    std::string temporaryPath_;
    bool committed_ = false;
};

// Puts `text` at `path` as the whole of a file: written into a new file beside it,
// flushed, then renamed into place (a CReplacementFile). A failure names `path` and says
// why, and leaves what was at `path` as it was and nothing beside it.
bool WriteWholeFile(const std::string& path, std::string_view text, CResultDetail& failure);

}  // namespace ZQLib::ZQ
