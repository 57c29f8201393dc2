/*
 * Joins a failure's subject and reason into one text, and builds a detail from a system error
 * number, where 0 gives an empty reason.
 */
#include "base/ResultDetail.h"

#include <cstring>

namespace ZQLib {

std::string CResultDetail::Text() const {
    if (subject.empty()) {
        return reason;
    }
    if (reason.empty()) {
        return subject;
    }
    return subject + ": " + reason;
}

CResultDetail CResultDetail::FromErrno(const std::string& subject, int error) {
    return {subject, error == 0 ? std::string() : std::string(std::strerror(error))};
}

}  // namespace ZQLib
