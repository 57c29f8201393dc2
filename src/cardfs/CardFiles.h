#pragma once

#include <string>

namespace ZQLib::ZQ {

// The card's own file that `path` is, reached by any name: itself, a symbolic link to it
// or a hard link (compared by device and inode); an empty text when `path` is no file of
// the card below `dataDirectoryPath` (the data directory and its song folders).
std::string FindCardFile(const std::string& dataDirectoryPath, const std::string& path);

// Levels of folders below a folder that IsSameOrBelowFolder knows by identity: the
// recorder's own folder holds the data directory and that the song folders, with room
// to spare.
inline constexpr int kFolderDepth = 4;

// Whether the folder `path`, which need not exist yet, is `folder` or lies below it. The
// nearest part of `path` that exists, and every folder above it, are compared by device
// and inode with `folder` and the folders below it (to a depth of kFolderDepth): no
// symbolic link, "..", other mount of one of them or other letter case hides it. False
// when `folder` is not there.
bool IsSameOrBelowFolder(const std::string& folder, const std::string& path);

}  // namespace ZQLib::ZQ
