/*
 * Maps a chosen folder or file path to the root folder of the card it belongs to. NormalizeFolder
 * turns any path into one comparable form, and the other two functions build on it.
 * CardRootOfFolder goes by names only: it strips the two levels of the recorder's data directory,
 * in any letter case. CardRootOfPath reads the disk: it walks upward looking for a folder that
 * holds the data directory, and falls back to CardRootOfFolder when it finds none.
 */
#include "ui/logic/CardFolder.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "cardfs/CardPath.h"

namespace ZQWC {

namespace {

namespace fs = std::filesystem;

// The two levels of the recorder's data directory below the card's root.
std::string_view DataDirectoryLevel(size_t level) {
    // Splits the data directory at its first '/': level 0 is the part before the slash, any other
    // level the part after it.
    const std::string_view directory = ZQLib::ZQ::kDataDirectory;
    const size_t slash = directory.find('/');
    return level == 0 ? directory.substr(0, slash) : directory.substr(slash + 1);
}

}  // namespace

std::string NormalizeFolder(const std::string& folder) {
    if (folder.empty()) {
        return folder;
    }
    std::string text = fs::path(folder).lexically_normal().string();
    // lexically_normal keeps a trailing separator ("a/b/" stays "a/b/"), so it is stripped here;
    // the size check keeps the root "/" itself.
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

std::string CardRootOfFolder(const std::string& folder) {
    using ZQLib::ZQ::EqualsIgnoringCase;
    const fs::path path(NormalizeFolder(folder));
    const std::string name = path.filename().string();
    // The full data directory, such as ".../card/Kyntel/Zq0", goes up two levels to ".../card";
    // its first level alone (".../card/Kyntel") goes up one, at the next test.
    if (EqualsIgnoringCase(name, DataDirectoryLevel(1)) &&
        EqualsIgnoringCase(path.parent_path().filename().string(), DataDirectoryLevel(0))) {
        return path.parent_path().parent_path().string();
    }
    if (EqualsIgnoringCase(name, DataDirectoryLevel(0))) {
        return path.parent_path().string();
    }
    return path.string();
}

std::string CardRootOfPath(const std::string& path) {
    if (path.empty()) {
        return path;
    }
    std::error_code error;
    fs::path start = fs::absolute(fs::path(path), error);
    // When the path cannot be made absolute, the search goes on from the path as given.
    if (error) {
        start = fs::path(path);
    }
    start = fs::path(NormalizeFolder(start.string()));
    // A file, a missing path or a failed query all count as not a folder, so the search starts
    // from the parent.
    if (!fs::is_directory(start, error)) {
        start = start.parent_path();
    }
    for (fs::path folder = start;; folder = folder.parent_path()) {
        if (fs::is_directory(ZQLib::ZQ::ResolveCardPath(folder.string(), ZQLib::ZQ::kDataDirectory), error)) {
            return folder.string();
        }
        // At a filesystem root, parent_path returns the same path, which ends the upward walk.
        if (folder == folder.parent_path()) {
            break;
        }
    }
    return CardRootOfFolder(start.string());
}

}  // namespace ZQWC
