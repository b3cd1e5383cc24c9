#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Kinds of volume, numbered like the drive types of the folder chooser's
// images (2 removable to 6 RAM disk).
enum : int {
    VOLUME_REMOVABLE = 2,
    VOLUME_FIXED = 3,
    VOLUME_REMOTE = 4,
    VOLUME_CDROM = 5,
    VOLUME_RAMDISK = 6,
};

// A place a user would pick a folder from: a mount point and its kind.
struct MountedVolume {
    QString path;
    int type = VOLUME_FIXED;

    friend bool operator==(const MountedVolume&, const MountedVolume&) = default;
};

// One line of a mount table ("device mount-point fs-type options ...", with
// octal escapes such as \040 for a space). Empty for the root, for file
// systems outside /media, /run/media and /mnt, for pseudo and automount file
// systems, and for malformed lines.
std::optional<MountedVolume> ParseMountLine(const QByteArray& line);

// The root "/" as a fixed volume, then the table's volumes in path order; a
// mount point listed twice counts once, as the later (uppermost) mount.
QList<MountedVolume> ParseMountTable(const QByteArray& table);

// The volumes of /proc/self/mounts. Reads only the table: the volumes
// themselves are never touched, so a dead network mount cannot block here.
QList<MountedVolume> MountedVolumes();
