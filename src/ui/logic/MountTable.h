#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ZQWC {

// How a volume is reached; picks the drive icon.
enum class EVolumeKind { Fixed, Removable, Network };

// A mounted file system that could hold a card (or a copy of one).
struct CMountedVolume {
    std::string root;        // mount point
    std::string fileSystem;  // as the kernel names it: "vfat", "ext4", ...
    EVolumeKind kind = EVolumeKind::Fixed;
    bool operator==(const CMountedVolume&) const = default;
};

// The file systems of a mount table in the format of /proc/self/mountinfo that a user
// could keep a card on: kernel and memory file systems, container layers and system
// folders are left out. A mount point mounted over again is listed once. Sorted by
// root. Lines that do not parse are skipped.
std::vector<CMountedVolume> ParseMountInfo(std::string_view mountInfo);

// False for the kernel's pseudo and memory file systems.
bool IsStorageFileSystem(std::string_view fileSystem);

// Reads /proc/self/mountinfo and keeps the volumes whose root is a folder the user may
// enter.
std::vector<CMountedVolume> ListMountedVolumes();

}  // namespace ZQWC
