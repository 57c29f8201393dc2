#pragma once

#include <string>

namespace ZQWC {

// What a path names, as the file dialogs and the commands need to know it. Failures of
// the query count as "no".

// A regular file, or a symbolic link to one.
bool IsRegularFile(const std::string& path);
// A symbolic link whose target is a folder: what a shortcut to a folder is on the other
// desktop, and handled the same way by the file dialogs.
bool IsLinkToFolder(const std::string& path);

}  // namespace ZQWC
