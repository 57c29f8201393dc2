#pragma once

#include <string>

namespace ZQWC {

// One entry of the version information built into the program: "FileVersion" and
// "LegalCopyright"; an empty text for any other key.
std::string GetVersionString(const std::string& key);

}  // namespace ZQWC
