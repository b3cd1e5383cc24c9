#pragma once

#include "support/SiteServer.h"
#include "support/TempDirEnvironment.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

// Where a test runs real jobs: its own temp folder (as TMPDIR), output and
// fixture folders, and the loopback server standing in for every site as
// the proxy.
struct JobSite {
    // Hidden files count: the converter's temporary output is one.
    QStringList TempFiles() const { return QDir(temp.path()).entryList(QDir::Files | QDir::Hidden); }
    QStringList OutputFiles() const { return QDir(output.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir temp;
    QTemporaryDir output;
    QTemporaryDir fixtures;
    TempDirEnvironment tmpdir{temp.path()};
    SiteServer server;
    ProxyEnvironment proxy{server.ProxyUrl()};
};
