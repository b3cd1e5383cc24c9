#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

// Debian's nginx, run by the test as an ordinary process (no daemon, no
// master) on a free 127.0.0.1 port, with its config, logs, pid and temp
// folders in a folder of its own: it needs no system service and touches
// none. Serves the files under Root(); paths under /noranges/ are served
// without byte ranges, and answers under /session/ set the cookie
// "session=tk-4711"; paths under /slow/ are the same files at 256 KiB/s.
// Every answer closes its connection, so a proxy in
// front sees one request per connection.
class NginxServer {
public:
    // Fails the calling test (ADD_FAILURE) when nginx cannot be started;
    // Running() then says false.
    NginxServer();
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    bool Running() const { return m_pid > 0; }
    int Port() const { return m_port; }
    // The folder served at "/".
    QString Root() const;
    // The requests answered so far, one line each: the path and query, the
    // status, the Range asked for in quotes ("-" when none), the body's
    // bytes sent, when the answer ended (seconds since the epoch, to the
    // millisecond) and how long it took. Logged as each answer ends.
    QStringList Requests() const;
    // Why it did not start: nginx's own error log.
    QString ErrorLog() const;

private:
    bool Start();
    void Stop();

    QTemporaryDir m_dir;
    int m_port = 0;
    pid_t m_pid = -1;
};
