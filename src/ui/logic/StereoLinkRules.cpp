/*
 * Maps recorder models and track counts to the states of the stereo link buttons; element i of
 * CLinkStates is the i-th pair of adjacent tracks.
 */
#include "ui/logic/StereoLinkRules.h"

#include "cardfs/ModelTable.h"

namespace ZQWC {

std::optional<CLinkStates> ModelDefaultLinks(uint8_t model) {
    using namespace ZQLib::ZQ;
    switch (model) {
    case ModelD40:
    case ModelC30:
        return CLinkStates{false, false, false, false};
    case ModelB20:
        return CLinkStates{false, false, false, true};
    case ModelA10:
        return CLinkStates{false, false, true, true};
    default:
        // std::nullopt tells the caller to leave the current links untouched.
        return std::nullopt;
    }
}

// A pair is usable once its first track exists: pairs two, three and four need 3, 5 and 7 tracks.
CLinkStates UsableLinks(int trackCount) { return CLinkStates{true, trackCount >= 3, trackCount >= 5, trackCount > 6}; }

}  // namespace ZQWC
