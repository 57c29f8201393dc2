/*
 * Checks that an opened card is still on disk and gathers what the status line shows about it.
 * CardStillThere stats the root and then the data folder, so `why` names the first one that is
 * missing. ReadCardState reports nothing open for an empty or vanished place; otherwise it asks
 * the session's volume about write protection and the root's free space.
 */
#include "ui/logic/CardState.h"

#include <sys/stat.h>

#include <cerrno>

#include "app/CardSession.h"

namespace ZQWC {

namespace {

bool IsFolder(const std::string& path, ZQLib::CResultDetail& why) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        why = ZQLib::CResultDetail::FromErrno(path, errno);
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        // An existing path that is not a folder gets ENOTDIR as its reason, in the same form as a
        // failed stat.
        why = ZQLib::CResultDetail::FromErrno(path, ENOTDIR);
        return false;
    }
    return true;
}

}  // namespace

CCardPlace CCardPlace::Of(const ZQApp::CCardSession& session) {
    return {session.Root(), session.Volume().DataDirectoryPath()};
}

bool CardStillThere(const CCardPlace& card, ZQLib::CResultDetail& why) {
    why.Clear();
    if (card.Empty()) {
        return true;
    }
    return IsFolder(card.root, why) && IsFolder(card.dataDirectory, why);
}

CCardState ReadCardState(const ZQApp::CCardSession& session, const CCardPlace& card) {
    CCardState state;
    ZQLib::CResultDetail unused;
    // The status line needs only yes or no here, so the reason is dropped.
    if (card.Empty() || !CardStillThere(card, unused)) {
        return state;
    }
    state.open = true;
    state.writeProtected = session.Volume().Validate() == ZQLib::ZQ::CardWriteError;
    uint64_t freeBytes = 0;
    // When the free-space query fails, freeBytes stays empty rather than showing 0.
    if (ZQLib::ZQ::CCardVolume::GetFreeSpace(card.root, freeBytes)) {
        state.freeBytes = freeBytes;
    }
    return state;
}

}  // namespace ZQWC
