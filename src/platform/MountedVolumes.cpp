#include "platform/MountedVolumes.h"

#include <QFile>

#include <algorithm>
#include <initializer_list>

namespace {

// Mount points below these are what a desktop's volume list shows.
constexpr const char* MOUNT_FOLDERS[] = {"/media", "/run/media", "/mnt"};

bool IsUnderMountFolder(const QString& path)
{
    return std::any_of(std::begin(MOUNT_FOLDERS), std::end(MOUNT_FOLDERS), [&](const char* folder) {
        const QString base = QString::fromLatin1(folder);
        return path == base || path.startsWith(base + QLatin1Char('/'));
    });
}

bool IsOneOf(const QByteArray& type, std::initializer_list<const char*> types)
{
    return std::any_of(types.begin(), types.end(), [&](const char* t) { return type == t; });
}

// The kind of a file system by its type and device; empty when it holds no
// folders a user would pick (pseudo file systems, automount placeholders).
std::optional<int> VolumeType(const QByteArray& fsType, const QByteArray& device, const QString& path)
{
    if (IsOneOf(fsType, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "ceph",
                         "glusterfs", "davfs", "fuse.sshfs", "fuse.rclone", "fuse.glusterfs",
                         "fuse.davfs2"}))
        return VOLUME_REMOTE;
    if (IsOneOf(fsType, {"iso9660", "udf"}))
        return VOLUME_CDROM;
    if (IsOneOf(fsType, {"tmpfs", "ramfs"}))
        return VOLUME_RAMDISK;
    if (device.startsWith("/dev/")) {
        // Desktops mount plugged-in media below /media and /run/media; /mnt
        // holds the disks an administrator mounted.
        return path.startsWith(QLatin1String("/mnt")) ? VOLUME_FIXED : VOLUME_REMOVABLE;
    }
    return std::nullopt;
}

// Undoes the mount table's octal escapes (\040 space, \011 tab, \012 line
// feed, \134 backslash).
QByteArray Unescape(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const auto isOctal = [&](qsizetype at) {
            return at < field.size() && field[at] >= '0' && field[at] <= '7';
        };
        if (field[i] == '\\' && isOctal(i + 1) && isOctal(i + 2) && isOctal(i + 3)) {
            out.append(static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                         (field[i + 3] - '0')));
            i += 3;
        } else {
            out.append(field[i]);
        }
    }
    return out;
}

}  // namespace

std::optional<MountedVolume> ParseMountLine(const QByteArray& line)
{
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 3)
        return std::nullopt;
    const QString path = QFile::decodeName(Unescape(fields[1]));
    if (!IsUnderMountFolder(path))
        return std::nullopt;
    const std::optional<int> type = VolumeType(fields[2], fields[0], path);
    if (!type)
        return std::nullopt;
    return MountedVolume{path, *type};
}

QList<MountedVolume> ParseMountTable(const QByteArray& table)
{
    QList<MountedVolume> volumes;
    for (const QByteArray& line : table.split('\n')) {
        const std::optional<MountedVolume> volume = ParseMountLine(line);
        if (!volume)
            continue;
        const auto same = std::find_if(volumes.begin(), volumes.end(),
                                       [&](const MountedVolume& v) { return v.path == volume->path; });
        if (same != volumes.end())
            *same = *volume;
        else
            volumes.append(*volume);
    }
    std::sort(volumes.begin(), volumes.end(),
              [](const MountedVolume& a, const MountedVolume& b) { return a.path < b.path; });
    volumes.prepend(MountedVolume{QStringLiteral("/"), VOLUME_FIXED});
    return volumes;
}

QList<MountedVolume> MountedVolumes()
{
    QFile table(QStringLiteral("/proc/self/mounts"));
    // Without a table the root is still there to pick from.
    if (!table.open(QIODevice::ReadOnly))
        return ParseMountTable({});
    return ParseMountTable(table.readAll());
}
