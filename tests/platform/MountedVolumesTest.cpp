/*
 * Checks how single mount-table lines become volumes and how a whole table becomes the ordered
 * list of volumes. Each case pairs one line with the volume ParseMountLine must give, or with
 * nullopt when the line must be skipped. The parameterised test runs every case under its own
 * name. The table tests feed ParseMountTable several lines at once. They expect the root first,
 * then the other volumes sorted by path, with a later mount on a point replacing an earlier one
 * there.
 */
#include "platform/MountedVolumes.h"

#include <gtest/gtest.h>

namespace {

// One line and its expected result. The name becomes the test's suffix, and an empty volume means
// ParseMountLine must refuse the line.
struct MountLineCase {
    const char* name;
    const char* line;
    std::optional<MountedVolume> volume;
};

// gtest calls this to show a case in failure output, so only the name is printed instead of the
// struct's raw bytes.
void PrintTo(const MountLineCase& c, std::ostream* os)
{
    *os << c.name;
}

// Builds an expected volume; the path goes through fromUtf8 so it compares equal to the parsed
// QString.
MountedVolume Volume(const char* path, int type)
{
    return MountedVolume{QString::fromUtf8(path), type};
}

// The type codes depend on where and what is mounted: tmpfs counts under /mnt but not at /run, and
// /home is refused though ext4 under /mnt is taken. \040 and \134 are the octal escapes the mount
// table uses for a space and a backslash. /mntx shows that a prefix must end at a path separator.
// The last two rows show that short and empty lines give nothing rather than an error.
const MountLineCase MOUNT_LINES[] = {
    {"UsbStick", "/dev/sdb1 /media/me/STICK vfat rw,nosuid,nodev 0 0", Volume("/media/me/STICK", 2)},
    {"UdisksDisk", "/dev/sdc1 /run/media/me/Backup ext4 rw,relatime 0 0", Volume("/run/media/me/Backup", 2)},
    {"NtfsThroughFuse", "/dev/sdc2 /media/me/Win fuseblk rw,user_id=0 0 0", Volume("/media/me/Win", 2)},
    {"EscapedSpace", "/dev/sdb1 /media/me/My\\040Stick exfat rw 0 0", Volume("/media/me/My Stick", 2)},
    {"EscapedBackslash", "/dev/sdb1 /media/me/a\\134b vfat rw 0 0", Volume("/media/me/a\\b", 2)},
    {"DiskUnderMnt", "/dev/sdd1 /mnt/data ext4 rw 0 0", Volume("/mnt/data", 3)},
    {"DiskOnMntItself", "/dev/sdd1 /mnt xfs rw 0 0", Volume("/mnt", 3)},
    {"Nfs", "server:/export /mnt/nfs nfs4 rw,vers=4.2 0 0", Volume("/mnt/nfs", 4)},
    {"SambaShare", "//server/share /media/share cifs rw 0 0", Volume("/media/share", 4)},
    {"Sshfs", "me@host:/ /mnt/remote fuse.sshfs rw 0 0", Volume("/mnt/remote", 4)},
    {"CdRom", "/dev/sr0 /media/me/DISC iso9660 ro 0 0", Volume("/media/me/DISC", 5)},
    {"Dvd", "/dev/sr0 /media/cdrom0 udf ro 0 0", Volume("/media/cdrom0", 5)},
    {"RamDisk", "tmpfs /mnt/ram tmpfs rw,size=1g 0 0", Volume("/mnt/ram", 6)},
    {"Ramfs", "none /media/ram ramfs rw 0 0", Volume("/media/ram", 6)},
    {"Root", "/dev/sda1 / ext4 rw 0 0", std::nullopt},
    {"SystemFolder", "/dev/sda2 /home ext4 rw 0 0", std::nullopt},
    {"TmpfsElsewhere", "tmpfs /run tmpfs rw 0 0", std::nullopt},
    {"LookalikeFolder", "/dev/sdb1 /mntx vfat rw 0 0", std::nullopt},
    {"PseudoFileSystem", "proc /proc proc rw 0 0", std::nullopt},
    {"AutomountPlaceholder", "systemd-1 /mnt/auto autofs rw 0 0", std::nullopt},
    {"DesktopFuse", "gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw 0 0", std::nullopt},
    {"TooFewFields", "/dev/sdb1 /media/me", std::nullopt},
    {"Empty", "", std::nullopt},
};

class MountLineTest : public ::testing::TestWithParam<MountLineCase> {};

TEST_P(MountLineTest, GivesTheVolumeAndItsType)
{
    const std::optional<MountedVolume> volume = ParseMountLine(GetParam().line);
    // ASSERT rather than EXPECT, because the dereferences below are only valid when both sides
    // hold a value.
    ASSERT_EQ(volume.has_value(), GetParam().volume.has_value());
    if (volume) {
        EXPECT_EQ(volume->path, GetParam().volume->path);
        EXPECT_EQ(volume->type, GetParam().volume->type);
    }
}

// Names each instance after its case, so the names must stay unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, MountLineTest, ::testing::ValuesIn(MOUNT_LINES),
                         [](const auto& info) { return std::string(info.param.name); });

// The root leads; then path order, and a point mounted over counts once, as
// the mount on top.
TEST(MountTableTest, RootFirstThenVolumesInPathOrderOnceEach)
{
    // Two kinds of stacking appear here. /media/me/DISC is mounted twice and must keep the later
    // vfat entry, while /mnt/nfs holds an autofs entry first and then nfs4. proc is dropped.
    const QByteArray table = "/dev/sda1 / ext4 rw 0 0\n"
                             "proc /proc proc rw 0 0\n"
                             "/dev/sr0 /media/me/DISC iso9660 ro 0 0\n"
                             "systemd-1 /mnt/nfs autofs rw 0 0\n"
                             "/dev/sdb1 /media/me/DISC vfat rw 0 0\n"
                             "server:/export /mnt/nfs nfs4 rw 0 0\n"
                             "/dev/sdc1 /media/me/Backup ext4 rw 0 0\n";
    // The root comes first with type 3 even though ParseMountLine refuses "/". The rest sort by
    // path, so Backup precedes DISC, which precedes /mnt/nfs.
    const QList<MountedVolume> expected = {
        Volume("/", 3), Volume("/media/me/Backup", 2), Volume("/media/me/DISC", 2), Volume("/mnt/nfs", 4)};
    EXPECT_EQ(ParseMountTable(table), expected);
}

TEST(MountTableTest, EmptyTableStillHasTheRoot)
{
    // Even with no lines at all, the root is added.
    EXPECT_EQ(ParseMountTable({}), QList<MountedVolume>{Volume("/", 3)});
}

}  // namespace
