#pragma once

#include <string>

namespace ZQLib::ZQ {

// The card's own file that `path` is, reached by any name: itself, a symbolic link to it
// or a hard link (compared by device and inode); an empty text when `path` is no file of
// the card below `dataDirectoryPath` (the data directory and its song folders).
std::string FindCardFile(const std::string& dataDirectoryPath, const std::string& path);

}  // namespace ZQLib::ZQ
