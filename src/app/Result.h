#pragma once

#include <cstdint>
#include <string>

#include "base/ResultDetail.h"
#include "cardfs/ResultCode.h"

namespace ZQLib::ZQ {
class CCardVolume;
}

namespace ZQApp {

// The outcome of an operation of this layer, for the programs to present: the card's
// result code (0 success, also after a cancelled conversion), that code's message, and
// what the failure concerned. A success may carry a note the user should hear all the
// same (an import that a crash interrupted was found and put right).
struct CResult {
    ZQLib::ZQ::EResultCode code = ZQLib::ZQ::Ok;
    std::string message;          // the code's own text; empty after a success
    ZQLib::CResultDetail detail;  // what the failure concerned and why; may be empty
    ZQLib::CResultDetail note;    // a remark on a success; may be empty
    // What else fails alike, as the operation that failed found it.
    ZQLib::ZQ::EFailureScope scope = ZQLib::ZQ::EFailureScope::Operation;

    bool Succeeded() const { return code == ZQLib::ZQ::Ok; }
    // A failure of the card as a whole (gone, not the recorder's, unreadable) rather than
    // of one song, file or cell: whatever else is tried on the card fails alike.
    bool ConcernsWholeCard() const;
    // A failure of the song as a whole (its take data cannot be read, it is busy) or of
    // the card: whatever else is tried on the song fails alike.
    bool ConcernsWholeSong() const;

    static CResult Success(ZQLib::CResultDetail note = {});
    // A failure with the message of `code`; a refused sampling frequency names the
    // song's own rate when `songRate` is given.
    static CResult Failure(ZQLib::ZQ::EResultCode code, ZQLib::CResultDetail detail = {}, uint32_t songRate = 0);
    // What the last operation of `volume` left: its result, message in the words of its
    // song, detail and note.
    static CResult Of(const ZQLib::ZQ::CCardVolume& volume);
};

// What a conversion did.
struct CConversionOutcome {
    CResult result;
    // Stopped through its progress sink. A success: an export keeps a valid file of the
    // frames written so far, an import leaves the card as it was.
    bool cancelled = false;
    uint32_t frames = 0;  // frames an export wrote to its file
};

}  // namespace ZQApp
