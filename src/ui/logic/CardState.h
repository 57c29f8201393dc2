#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/ResultDetail.h"

namespace ZQApp {
class CCardSession;
}

namespace ZQWC {

// Said when the card shown was taken out, or its folder deleted, since it was opened.
inline constexpr const char* kCardGoneMessage = "The card is no longer there";

// Where a card that was opened lies: its root folder and the recorder's data folder in
// it. Empty when no card is shown.
struct CCardPlace {
    std::string root;
    std::string dataDirectory;

    bool Empty() const { return root.empty(); }
    // Where the card of `session` lies, as it was opened.
    static CCardPlace Of(const ZQApp::CCardSession& session);
};

// Whether the card is still where it was opened: false, with the folder missing and the
// system's reason, once its root or its data folder is gone. Nothing shown, nothing
// lost: true for an empty place.
bool CardStillThere(const CCardPlace& card, ZQLib::CResultDetail& why);

// What the status line tells of the card shown.
struct CCardState {
    bool open = false;
    bool writeProtected = false;
    std::optional<uint64_t> freeBytes;  // none when the query failed
};
CCardState ReadCardState(const ZQApp::CCardSession& session, const CCardPlace& card);

}  // namespace ZQWC
