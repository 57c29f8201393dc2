#pragma once

#include <string>

namespace ZQLib {

// What a failure concerned, carried beside its result code. The code's message stays
// exactly as it is; the detail names the file, cell or field and the system's reason,
// for the user to act on ("/mnt/out/t_01_01.wav: Read-only file system").
struct CResultDetail {
    std::string subject;  // a path, a cell ("cell 3/2"), or empty
    std::string reason;   // what was wrong: strerror text, "24-bit samples", ...

    bool Empty() const { return subject.empty() && reason.empty(); }
    void Clear() {
        subject.clear();
        reason.clear();
    }
    // "subject: reason", or whichever of the two is present.
    std::string Text() const;

    // A detail of `subject` with the system's text for the error number `error`.
    static CResultDetail FromErrno(const std::string& subject, int error);
    static CResultDetail Of(const std::string& subject, const std::string& reason) { return {subject, reason}; }
};

}  // namespace ZQLib
