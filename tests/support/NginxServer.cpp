/*
 * Runs nginx as a child process on a loopback port, with a config written into the object's
 * temporary folder, and stops it when the object is destroyed. The constructor picks a port,
 * writes the config, spawns nginx and polls until it accepts connections, retrying with a new port
 * when nginx exits first. Requests and ErrorLog read nginx's log files from the same folder while
 * the server runs.
 */
#include "support/NginxServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr char kNginx[] = "/usr/sbin/nginx";

// A port nothing listens on now; nginx binds it a moment later.
int FreePort()
{
    // Binding port 0 (the zeroed sin_port) lets the kernel choose an unused port, which
    // getsockname then reports; the socket is closed so nginx can bind it, and 0 is returned if
    // bind or getsockname fails.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool Accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // A completed connect means nginx is listening on the port; the connection is closed at once.
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

QByteArray Config(const QString& dir, int port)
{
    const QByteArray d = QFile::encodeName(dir);
    QByteArray config;
    config += "error_log " + d + "/error.log;\n";
    config += "pid " + d + "/nginx.pid;\n";
    config += "events { worker_connections 64; }\n";
    config += "http {\n";
    // Each access line holds the target, status, quoted Range header, body bytes, end time in
    // seconds with milliseconds, and request duration, as Requests documents.
    config += "  log_format ranges '$request_uri $status \"$http_range\" $body_bytes_sent $msec $request_time';\n";
    config += "  access_log " + d + "/access.log ranges;\n";
    // Every temp path points inside the folder, so nginx writes nowhere outside it.
    for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
        config += QByteArray("  ") + kind + "_temp_path " + d + "/temp/" + kind + ";\n";
    config += "  default_type application/octet-stream;\n";
    // A keepalive timeout of 0 closes each connection after its answer.
    config += "  keepalive_timeout 0;\n";
    config += "  server {\n";
    config += "    listen 127.0.0.1:" + QByteArray::number(port) + ";\n";
    config += "    root " + d + "/www;\n";
    // max_ranges 0 makes nginx ignore Range headers and send whole files for this prefix.
    config += "    location /noranges/ { max_ranges 0; }\n";
    // alias maps /slow/x onto the same www/x that / serves, only rate-limited.
    config += "    location /slow/ { alias " + d + "/www/; limit_rate 256k; }\n";
    config += "    location /session/ { add_header Set-Cookie \"session=tk-4711; Path=/\"; }\n";
    config += "  }\n";
    config += "}\n";
    return config;
}

}  // namespace

NginxServer::NginxServer()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("www"));
    QDir(m_dir.path()).mkpath(QStringLiteral("temp"));
    // A port taken between the look and nginx's bind: another one.
    for (int tries = 0; tries < 3 && !Running(); ++tries)
        Start();
    if (!Running())
        ADD_FAILURE() << "nginx did not start: " << ErrorLog().toStdString();
}

NginxServer::~NginxServer()
{
    Stop();
}

QString NginxServer::Root() const
{
    return m_dir.filePath(QStringLiteral("www"));
}

QStringList NginxServer::Requests() const
{
    QFile log(m_dir.filePath(QStringLiteral("access.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString NginxServer::ErrorLog() const
{
    QFile log(m_dir.filePath(QStringLiteral("error.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
}

bool NginxServer::Start()
{
    m_port = FreePort();
    const QString configPath = m_dir.filePath(QStringLiteral("nginx.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly) || config.write(Config(m_dir.path(), m_port)) < 0)
        return false;
    config.close();

    // -p sets the prefix relative paths resolve against; the config already uses absolute paths
    // under the same folder.
    const QByteArray prefix = QFile::encodeName(m_dir.path()) + '/';
    const QByteArray conf = QFile::encodeName(configPath);
    const QByteArray log = QFile::encodeName(m_dir.filePath(QStringLiteral("error.log")));
    // -e: the log before the config is read, too (the built-in one is stderr).
    const char* argv[] = {kNginx, "-p", prefix.constData(), "-c", conf.constData(), "-e", log.constData(), "-g",
                          "daemon off; master_process off;", nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, kNginx, nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return false;

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        // nginx exited on its own, for example because its bind failed; m_pid stays -1 so the
        // constructor tries again.
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return false;
        if (Accepts(m_port)) {
            m_pid = pid;
            return true;
        }
        // Polls every 10 ms for up to 10 seconds before giving up.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return false;
}

void NginxServer::Stop()
{
    if (m_pid <= 0)
        return;
    // SIGTERM: nginx's fast shut-down.
    ::kill(m_pid, SIGTERM);
    int status = 0;
    // Retries only when a signal interrupted the wait, so the child is reaped before Stop returns.
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Resetting the pid makes a second Stop a no-op and Running false.
    m_pid = -1;
}
