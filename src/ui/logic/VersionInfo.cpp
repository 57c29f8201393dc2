/*
 * Answers a version-information key with the build's version or legal-notice text, and with an
 * empty string for any other key.
 */
#include "ui/logic/VersionInfo.h"

#include "ui/BuildInfo.h"

namespace ZQWC {

std::string GetVersionString(const std::string& key) {
    if (key == "FileVersion") {
        return kBuildVersion;
    }
    if (key == "LegalCopyright") {
        return kBuildLegalNotice;
    }
    return {};
}

}  // namespace ZQWC
