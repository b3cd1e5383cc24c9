#pragma once

#include <QProcessEnvironment>
#include <QString>

// The environment for one of our programs run as a process: every request
// through the loopback server as its proxy, a home, settings folder
// (home/config) and temp folder of its own.
inline QProcessEnvironment ProgramEnvironment(const QString& proxyUrl, const QString& home,
                                              const QString& tempFolder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"no_proxy", "NO_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("http_proxy"), proxyUrl);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
    env.insert(QStringLiteral("TMPDIR"), tempFolder);
    env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    return env;
}
