#pragma once

#include <string>

namespace ZQWC {

// A folder path in the form the drive selector lists it: absolute as given, without
// "." and ".." parts and without a trailing separator (except for "/").
std::string NormalizeFolder(const std::string& folder);

// The root of the card a chosen folder belongs to: the recorder's data directory
// ("Kyntel/Zq0", in any letter case) or its "Kyntel" folder leads back to the card's
// root; any other folder is taken as the root itself.
std::string CardRootOfFolder(const std::string& folder);

}  // namespace ZQWC
