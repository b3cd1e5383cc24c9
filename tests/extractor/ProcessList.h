#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <chrono>
#include <thread>
#include <vector>

// Looking at this machine's processes through /proc.

// False once pid has ended (gone, or a zombie nobody reaped yet).
inline bool IsAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // "pid (name) S ...": the state follows the last ")".
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.size() > close + 2 && line.at(close + 2) != 'Z';
}

// The live processes for which matches(pid) holds.
template <class Matches>
std::vector<qint64> LiveProcesses(Matches matches)
{
    std::vector<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && matches(pid) && IsAlive(pid))
            found.push_back(pid);
    }
    return found;
}

// The live processes whose command line holds marker.
inline std::vector<qint64> ProcessesNaming(const QByteArray& marker)
{
    return LiveProcesses([&](qint64 pid) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        return cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(marker);
    });
}

// The live processes whose working folder is folder or inside it, also
// once that folder has been removed.
inline std::vector<qint64> ProcessesWorkingIn(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString root = canonical.isEmpty() ? folder : canonical;
    return LiveProcesses([&](qint64 pid) {
        QString cwd = QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(pid));
        cwd.remove(QStringLiteral(" (deleted)"));
        return cwd == root || cwd.startsWith(root + QLatin1Char('/'));
    });
}

// Waits up to limit for ready() (a killed process takes a moment to go).
template <class Ready>
bool WaitFor(Ready ready, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
