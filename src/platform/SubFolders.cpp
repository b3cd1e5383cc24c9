#include "platform/SubFolders.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

bool IsDots(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// The entry's own type says most of the time; only links and file systems
// that do not fill it in need a look at the entry itself.
bool IsFolder(int dirFd, const dirent& entry)
{
    if (entry.d_type == DT_DIR)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat info {};
    return fstatat(dirFd, entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

QStringList ListSubFolders(const QString& path)
{
    QStringList names;
    const DirPtr dir(opendir(QFile::encodeName(path).constData()));
    if (!dir)
        return names;
    const int dirFd = dirfd(dir.get());
    while (const dirent* entry = readdir(dir.get())) {
        if (!IsDots(entry->d_name) && IsFolder(dirFd, *entry))
            names.append(QFile::decodeName(entry->d_name));
    }
    return names;
}
