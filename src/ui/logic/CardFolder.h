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

// The root of the card that `path` lies in: a file is taken by its folder; from there
// the folders upward are searched for the first that holds the recorder's data
// directory ("Kyntel/Zq0", in any letter case). When none does, CardRootOfFolder of
// the folder decides. `path` is made absolute against the current folder first.
std::string CardRootOfPath(const std::string& path);

}  // namespace ZQWC
