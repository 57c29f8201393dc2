/*
 * Answers two yes-or-no questions about a path for the file dialogs. An empty path, or a query
 * that fails, answers no.
 */
#include "ui/logic/FileKinds.h"

#include <filesystem>
#include <system_error>

namespace ZQWC {

namespace fs = std::filesystem;

bool IsRegularFile(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error);
}

bool IsLinkToFolder(const std::string& path) {
    std::error_code error;
    // is_symlink looks at the link itself, while is_directory follows it to its target.
    return !path.empty() && fs::is_symlink(path, error) && fs::is_directory(path, error);
}

}  // namespace ZQWC
