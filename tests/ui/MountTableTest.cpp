/*
 * Checks how a table in the kernel's mountinfo format becomes the volumes a card could be on.
 * Pseudo and container file systems are dropped, an escaped space in a mount point is decoded, and
 * a mount point mounted twice keeps only its later entry. The result is sorted by root, and each
 * volume is tagged fixed, removable or network. Also checks the file-system filter by type name,
 * that empty or broken tables give nothing, and that the running system's list holds only absolute
 * roots of storage types.
 */
#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "ui/logic/MountTable.h"

using namespace ZQWC;

namespace {

// A desktop's mount table with the usual kernel and container entries around the
// volumes a card could be on.
constexpr const char* kMountInfo =
    "22 28 0:21 / /sys rw,nosuid,nodev,noexec,relatime shared:7 - sysfs sysfs rw\n"
    "23 28 0:22 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
    "24 28 0:5 / /dev rw,nosuid,relatime shared:2 - devtmpfs udev rw,size=8000000k\n"
    "25 24 0:23 / /dev/pts rw,nosuid,noexec,relatime shared:3 - devpts devpts rw,gid=5,mode=620\n"
    "26 28 0:24 / /run rw,nosuid,nodev,noexec,relatime shared:5 - tmpfs tmpfs rw,size=1600000k\n"
    "28 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro\n"
    "29 22 0:6 / /sys/kernel/security rw,nosuid shared:8 - securityfs securityfs rw\n"
    "31 22 0:27 / /sys/fs/cgroup rw,nosuid shared:9 - cgroup2 cgroup2 rw\n"
    "40 28 8:1 / /boot/efi rw,relatime shared:30 - vfat /dev/sda1 rw,fmask=0077\n"
    "41 28 8:3 / /home rw,relatime shared:31 - ext4 /dev/sda3 rw\n"
    "45 26 0:45 / /run/user/1000 rw,nosuid,nodev,relatime shared:400 - tmpfs tmpfs rw,size=1600000k\n"
    "50 26 8:17 / /run/media/me/ZQ\\040CARD rw,nosuid,nodev,relatime shared:500 - vfat /dev/sdb1 rw\n"
    "51 28 0:50 / /srv/music rw,relatime shared:501 - nfs4 server:/music rw\n"
    "52 28 0:51 / /var/lib/docker/overlay2/abc/merged rw,relatime - overlay overlay rw\n"
    "53 28 7:0 / /snap/core/123 ro,nodev,relatime shared:60 - squashfs /dev/loop0 ro\n"
    "54 28 0:52 / /mnt/stick rw,relatime shared:70 - exfat /dev/sdc1 rw\n"
    "55 28 0:53 / /mnt/stick rw,relatime shared:71 - tmpfs tmpfs rw\n"
    "56 28 8:4 / /data rw,relatime shared:72 - xfs /dev/sda4 rw\n"
    "57 28 8:4 / /data rw,relatime shared:73 - ext4 /dev/sda5 rw\n"
    "this line is not a mount entry\n"
    "60 28 8:6 / relative - ext4 /dev/sda6 rw\n";

// Expected here: /mnt/stick is gone because its later mount is tmpfs, "\040" becomes a space, and
// the stray text line and the relative mount point are skipped. /boot/efi is Removable although it
// is on /dev/sda1.
TEST(MountTable, ListsTheVolumesACardCouldBeOnSortedByRoot) {
    const std::vector<CMountedVolume> volumes = ParseMountInfo(kMountInfo);
    const std::vector<CMountedVolume> expected = {
        {"/", "ext4", EVolumeKind::Fixed},
        {"/boot/efi", "vfat", EVolumeKind::Removable},
        {"/data", "ext4", EVolumeKind::Fixed},  // mounted over: the later one counts
        {"/home", "ext4", EVolumeKind::Fixed},
        {"/run/media/me/ZQ CARD", "vfat", EVolumeKind::Removable},
        {"/srv/music", "nfs4", EVolumeKind::Network},
    };
    // Compares whole vectors, so the order by root is part of what is checked.
    EXPECT_EQ(volumes, expected);
}

TEST(MountTable, PseudoFileSystemsAreNoStorage) {
    for (const char* type : {"proc", "sysfs", "tmpfs", "devtmpfs", "cgroup", "cgroup2", "overlay", "squashfs", "autofs",
                             "fuse.gvfsd-fuse", ""}) {
        EXPECT_FALSE(IsStorageFileSystem(type)) << type;
    }
    // fuseblk counts as storage while fuse.gvfsd-fuse does not, so the match is on the whole type
    // name.
    for (const char* type : {"ext4", "vfat", "exfat", "btrfs", "xfs", "ntfs3", "nfs", "fuseblk"}) {
        EXPECT_TRUE(IsStorageFileSystem(type)) << type;
    }
}

TEST(MountTable, EmptyOrBrokenTablesListNothing) {
    EXPECT_TRUE(ParseMountInfo("").empty());
    // Lines with too few fields, and a line of separators only.
    EXPECT_TRUE(ParseMountInfo("1 2 3\n- - -\n\n").empty());
    // An entry whose separator has no file-system type after it.
    EXPECT_TRUE(ParseMountInfo("28 1 8:2 / / rw - \n").empty());
}

TEST(MountTable, TheRunningSystemsVolumesAreEnterableFolders) {
    // Runs on whatever the test machine has mounted; an empty list passes.
    for (const CMountedVolume& volume : ListMountedVolumes()) {
        EXPECT_FALSE(volume.root.empty());
        EXPECT_EQ(volume.root[0], '/');
        EXPECT_TRUE(IsStorageFileSystem(volume.fileSystem)) << volume.root;
    }
}

}  // namespace
