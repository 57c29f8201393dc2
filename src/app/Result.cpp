/*
 * Builds CResult values: a success with its note, a failure with its code's message, or a copy of
 * what a volume's last operation left.
 */
#include "app/Result.h"

#include "cardfs/CardVolume.h"

namespace ZQApp {

using namespace ZQLib::ZQ;

// NotSeriesCard concerns the whole card whatever scope was recorded.
bool CResult::ConcernsWholeCard() const { return scope == EFailureScope::Card || code == NotSeriesCard; }

bool CResult::ConcernsWholeSong() const { return scope == EFailureScope::Song || ConcernsWholeCard(); }

CResult CResult::Success(ZQLib::CResultDetail note) {
    CResult result;
    result.note = std::move(note);
    return result;
}

CResult CResult::Failure(EResultCode code, ZQLib::CResultDetail detail, uint32_t songRate) {
    CResult result;
    result.code = code;
    result.message = GetResultMessage(code, songRate);
    result.detail = std::move(detail);
    return result;
}

CResult CResult::Of(const CCardVolume& volume) {
    CResult result;
    result.code = volume.lastResult;
    result.message = volume.LastMessage();
    result.detail = volume.lastDetail;
    result.note = volume.lastNote;
    // The volume's scope is taken only on a failure; a success keeps Operation.
    result.scope = volume.lastResult != Ok ? volume.lastScope : EFailureScope::Operation;
    return result;
}

}  // namespace ZQApp
