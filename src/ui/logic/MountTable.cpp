/*
 * Turns the kernel's mount table into a sorted list of volumes that a user could keep cards on.
 * ParseMountInfo splits each line into whitespace tokens and finds the "-" separator. It unescapes
 * the mount point and drops any earlier entry for the same folder. It then filters out pseudo file
 * systems and system folders, and classifies what remains with KindOf. ListMountedVolumes reads
 * /proc/self/mountinfo, passes the text to ParseMountInfo, and keeps only roots that are folders
 * the process can read and enter. All table lookups compare whole names exactly.
 */
#include "ui/logic/MountTable.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace ZQWC {

namespace {

// Exact names that IsStorageFileSystem rejects; any other name starting with "cgroup" is rejected
// there as well.
constexpr std::array<std::string_view, 32> kPseudoFileSystems = {
    "proc",        "sysfs",      "tmpfs",         "devtmpfs",    "devpts",  "cgroup", "cgroup2",
    "mqueue",      "debugfs",    "tracefs",       "securityfs",  "pstore",  "bpf",    "configfs",
    "fusectl",     "hugetlbfs",  "autofs",        "binfmt_misc", "overlay", "aufs",   "squashfs",
    "nsfs",        "efivarfs",   "rpc_pipefs",    "selinuxfs",   "ramfs",   "nfsd",   "fuse.gvfsd-fuse",
    "fuse.portal", "fuse.lxcfs", "fuse.snapfuse", "devfs",
};

// These make KindOf answer Network, and they are tested before the removable rules, so a network
// share mounted under /media is still Network.
constexpr std::array<std::string_view, 6> kNetworkFileSystems = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs"};

// These make KindOf answer Removable wherever they are mounted.
constexpr std::array<std::string_view, 7> kRemovableFileSystems = {"vfat", "msdos", "exfat",  "fat",
                                                                   "ntfs", "ntfs3", "fuseblk"};

// Folders of the system itself; nothing below them is a place for a card.
constexpr std::array<std::string_view, 5> kSystemFolders = {"/proc", "/sys", "/dev", "/run", "/snap"};
// Below /run only the desktop's removable media are.
constexpr std::string_view kRunMedia = "/run/media";

// A linear search, which is enough for these short tables.
template <size_t N>
bool Contains(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// True for the folder itself or anything under it; the '/' test keeps "/devices" from counting as
// below "/dev".
bool IsBelow(std::string_view path, std::string_view folder) {
    return path == folder ||
           (path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/');
}

// /run/media is checked first so that desktop media survive although /run is a system folder:
// "/run/media/u/SD" gives false, "/run/user/1000" gives true.
bool IsSystemFolder(std::string_view path) {
    if (IsBelow(path, kRunMedia)) {
        return false;
    }
    return std::any_of(kSystemFolders.begin(), kSystemFolders.end(),
                       [path](std::string_view folder) { return IsBelow(path, folder); });
}

// The table writes space, tab, newline and backslash in names as octal escapes.
std::string Unescape(std::string_view field) {
    // Octal escapes shrink the text, so the field's size is always enough room.
    std::string text;
    text.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        // i + 3 < size guarantees that three characters follow the backslash; a backslash not
        // followed by three octal digits is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                // "\040" gives (0 << 6) | (4 << 3) | 0 = 32, a space.
                text += static_cast<char>(((digits[0] - '0') << 6) | ((digits[1] - '0') << 3) | (digits[2] - '0'));
                // Together with the loop's ++i, this moves past all four characters of the escape.
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return text;
}

// Network wins over Removable; anything else, such as ext4 mounted at /home, is Fixed.
EVolumeKind KindOf(std::string_view fileSystem, std::string_view root) {
    if (Contains(kNetworkFileSystems, fileSystem)) {
        return EVolumeKind::Network;
    }
    // Placement alone is enough: an ext4 stick under /media or /run/media is Removable too.
    if (Contains(kRemovableFileSystems, fileSystem) || IsBelow(root, "/media") || IsBelow(root, kRunMedia)) {
        return EVolumeKind::Removable;
    }
    return EVolumeKind::Fixed;
}

}  // namespace

// Empty names fail, as does any "cgroup..." name not in the table.
bool IsStorageFileSystem(std::string_view fileSystem) {
    return !fileSystem.empty() && !Contains(kPseudoFileSystems, fileSystem) && fileSystem.substr(0, 6) != "cgroup";
}

std::vector<CMountedVolume> ParseMountInfo(std::string_view mountInfo) {
    std::vector<CMountedVolume> volumes;
    std::istringstream lines{std::string(mountInfo)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> tokens;
        // Mount points containing spaces are escaped in the table, so each one stays a single
        // token.
        for (std::string token; fields >> token;) {
            tokens.push_back(token);
        }
        // id, parent, device, root, mount point, options, optional fields..., "-", type, source, ...
        const size_t separator = static_cast<size_t>(std::find(tokens.begin(), tokens.end(), "-") - tokens.begin());
        // Without a "-", separator equals tokens.size() and the second test drops the line; the
        // first test demands the six fixed fields before the separator.
        if (separator < 6 || separator + 1 >= tokens.size()) {
            continue;
        }
        // Zero-based field 4 is the mount point; field 3 is the root within the mounted file
        // system.
        const std::string root = Unescape(tokens[4]);
        // The type is the first field after the separator.
        const std::string& fileSystem = tokens[separator + 1];
        // A later mount over the same folder hides the earlier one.
        std::erase_if(volumes, [&root](const CMountedVolume& volume) { return volume.root == root; });
        // Filtering comes after the removal, so a later pseudo mount over a storage folder still
        // hides the storage entry.
        if (root.empty() || root[0] != '/' || !IsStorageFileSystem(fileSystem) || IsSystemFolder(root)) {
            continue;
        }
        volumes.push_back({root, fileSystem, KindOf(fileSystem, root)});
    }
    // Lexicographic order by root: "/media/a" sorts before "/mnt".
    std::sort(volumes.begin(), volumes.end(),
              [](const CMountedVolume& a, const CMountedVolume& b) { return a.root < b.root; });
    return volumes;
}

std::vector<CMountedVolume> ListMountedVolumes() {
    // An unreadable table yields an empty list rather than an error.
    std::ifstream file("/proc/self/mountinfo");
    if (!file) {
        return {};
    }
    std::ostringstream text;
    text << file.rdbuf();
    std::vector<CMountedVolume> volumes = ParseMountInfo(text.str());
    // The error_code overload keeps is_directory from throwing, and a failure counts as not a
    // folder; access needs both read and search permission.
    std::erase_if(volumes, [](const CMountedVolume& volume) {
        std::error_code error;
        return !std::filesystem::is_directory(volume.root, error) || ::access(volume.root.c_str(), R_OK | X_OK) != 0;
    });
    return volumes;
}

}  // namespace ZQWC
