/*
 * Relays each loopback connection to the server port, or breaks it as the current plan says. The
 * constructor binds a listener on a free loopback port and starts Listen on its own thread. Listen
 * accepts connections and gives each one a thread running Serve. Serve reads up to the end of the
 * headers and asks Next for a fault; Next records the request in m_seen under m_mutex. Serve then
 * answers by itself, cuts the relay short, stalls, or relays the whole answer. One byte written to
 * the stop pipe wakes every wait, so the destructor can join the listener and then each connection
 * thread.
 */
#include "support/FaultProxy.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in Loopback(int port)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// Until fd has something to read (or was closed); false when stop came first.
bool WaitReadable(int fd, int stop)
{
    // Waits on the socket and the stop pipe's read end with no timeout. Nothing ever reads the
    // stop byte, so once it is written the pipe stays readable and every later wait returns false
    // at once.
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        // A readable stop end wins even when fd is ready too. A poll error other than EINTR also
        // gives false.
        return ready > 0 && fds[1].revents == 0;
    }
}

bool SendAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL makes a client that hung up show as a failed send rather than raising
        // SIGPIPE in the test process.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Reads what is there into text; false at the end of the stream or on stop.
bool ReadSome(int fd, int stop, std::string& text)
{
    if (!WaitReadable(fd, stop))
        return false;
    char buffer[65536];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    // Zero means the peer closed the stream.
    if (got <= 0)
        return false;
    text.append(buffer, static_cast<std::size_t>(got));
    return true;
}

// Finds the header in any letter case by lowering the whole head, and returns the size_t maximum
// when it is absent. 17 is the length of "\r\ncontent-length:", so in "...\r\nContent-Length:
// 4\r\n" the text between is " 4", which trims to 4.
std::size_t ContentLength(const std::string& head)
{
    const QByteArray lower = QByteArray::fromStdString(head).toLower();
    const qsizetype at = lower.indexOf("\r\ncontent-length:");
    if (at < 0)
        return std::numeric_limits<std::size_t>::max();
    const qsizetype end = lower.indexOf("\r\n", at + 2);
    return lower.mid(at + 17, end - at - 17).trimmed().toULongLong();
}

}  // namespace

FaultProxy::FaultProxy(int serverPort)
    : m_serverPort(serverPort)
{
    // The read end m_stop[0] is watched by every wait, and the destructor writes to the end
    // m_stop[1].
    static_cast<void>(::pipe2(m_stop, O_CLOEXEC));
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel pick a free port; getsockname reads the chosen port back into m_port.
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size);
    ::listen(m_listener, 64);
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
    // The thread starts last, once m_port and the listener are ready.
    m_thread = std::thread([this] { Listen(); });
}

FaultProxy::~FaultProxy()
{
    // The byte wakes the listener and every connection thread blocked in WaitReadable.
    static_cast<void>(::write(m_stop[1], "x", 1));
    m_thread.join();
    // No new connection after the listener ended.
    for (std::thread& connection : m_connections)
        connection.join();
    ::close(m_listener);
    ::close(m_stop[0]);
    ::close(m_stop[1]);
}

QString FaultProxy::Url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

// Resets the counter, the answers and the planned indexes, but keeps m_seen, so Requests() keeps
// the whole history while Planned() starts anew.
void FaultProxy::Plan(std::string marker, std::vector<Fault> faults, std::function<void(int)> beforeEach)
{
    std::lock_guard lock(m_mutex);
    m_marker = std::move(marker);
    m_faults = std::move(faults);
    m_answers.clear();
    m_beforeEach = std::move(beforeEach);
    m_plannedSeen = 0;
    m_plannedIndexes.clear();
}

void FaultProxy::Answer(std::string marker, std::vector<std::string> answers)
{
    // Every matched request up to the number of answers gets Scripted, and later ones get None.
    // The answers are stored after Plan because Plan clears them.
    std::vector<Fault> faults(answers.size(), Fault::Scripted);
    Plan(std::move(marker), std::move(faults));
    std::lock_guard lock(m_mutex);
    m_answers = std::move(answers);
}

std::vector<FaultProxy::Seen> FaultProxy::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_seen;
}

std::vector<FaultProxy::Seen> FaultProxy::Planned() const
{
    std::lock_guard lock(m_mutex);
    std::vector<Seen> planned;
    // m_seen only grows, so the stored indexes stay valid.
    for (const std::size_t index : m_plannedIndexes)
        planned.push_back(m_seen[index]);
    return planned;
}

void FaultProxy::Listen()
{
    while (WaitReadable(m_listener, m_stop[0])) {
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Only this thread and the destructor, after joining it, touch m_connections.
        m_connections.emplace_back([this, client] { Serve(client); });
    }
}

// Only requests whose request line contains the marker take the next fault and answer, counted
// from the last Plan. With faults {CutHalfway}, the first match is cut and the second gets None.
// An empty marker matches nothing. beforeEach is copied under the lock and called after the lock
// is released, so it may call Requests() or Plan().
FaultProxy::Fault FaultProxy::Next(const std::string& request, std::size_t& index, std::string& answer)
{
    std::function<void(int)> beforeEach;
    int number = 0;
    Fault fault = Fault::None;
    {
        std::lock_guard lock(m_mutex);
        m_seen.push_back({request, {}});
        index = m_seen.size() - 1;
        const std::string requestLine = request.substr(0, request.find("\r\n"));
        if (m_marker.empty() || requestLine.find(m_marker) == std::string::npos)
            return fault;
        m_plannedIndexes.push_back(index);
        number = m_plannedSeen++;
        const auto n = static_cast<std::size_t>(number);
        if (n < m_faults.size())
            fault = m_faults[n];
        if (n < m_answers.size())
            answer = m_answers[n];
        beforeEach = m_beforeEach;
    }
    if (beforeEach)
        beforeEach(number);
    return fault;
}

void FaultProxy::Serve(int client)
{
    const int stop = m_stop[0];
    std::string request;
    // Only the head is awaited. Body bytes that came in the same reads are forwarded, and later
    // ones are not.
    while (request.find("\r\n\r\n") == std::string::npos) {
        if (!ReadSome(client, stop, request)) {
            ::close(client);
            return;
        }
    }
    std::size_t index = 0;
    std::string scripted;
    const Fault fault = Next(request, index, scripted);
    // Under the lock, because Requests() may read m_seen from the test's thread at the same time.
    const auto answered = [&](const std::string& statusLine) {
        std::lock_guard lock(m_mutex);
        m_seen[index].answer = statusLine;
    };

    // These two never contact the server. The recorded status line is the scripted text up to its
    // first CRLF.
    if (fault == Fault::Answer503 || fault == Fault::Scripted) {
        if (fault == Fault::Answer503) {
            scripted = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: 4\r\n"
                       "Connection: close\r\n\r\nbusy";
        }
        answered(scripted.substr(0, scripted.find("\r\n")));
        SendAll(client, scripted.data(), scripted.size());
        ::close(client);
        return;
    }

    // A connect or send failure closes both sockets without sending anything, so Seen.answer stays
    // empty.
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(m_serverPort);
    if (::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !SendAll(server, request.data(), request.size())) {
        ::close(server);
        ::close(client);
        return;
    }

    std::string answer;
    std::size_t headEnd = std::string::npos;
    while ((headEnd = answer.find("\r\n\r\n")) == std::string::npos) {
        if (!ReadSome(server, stop, answer))
            break;
    }
    // The server closed, or stop came, before a full head; whatever arrived is passed on without a
    // status line being recorded.
    if (headEnd == std::string::npos) {
        SendAll(client, answer.data(), answer.size());
        ::close(server);
        ::close(client);
        return;
    }
    // headEnd now counts the head's bytes, including the blank line.
    headEnd += 4;
    answered(answer.substr(0, answer.find("\r\n")));

    // Any body bytes already read into answer are dropped.
    if (fault == Fault::SilentAfterHeaders) {
        SendAll(client, answer.data(), headEnd);
        // Until the client hangs up (or the test ends).
        std::string ignored;
        while (ReadSome(client, stop, ignored))
            ignored.clear();
        ::close(server);
        ::close(client);
        return;
    }

    // With Content-Length 4 and a 100-byte head, the limit is 102, so the client gets the head and
    // two body bytes. Without the header, the limit stays at the maximum and the whole answer is
    // relayed.
    const std::size_t length = ContentLength(answer.substr(0, headEnd));
    const std::size_t limit = fault == Fault::CutHalfway && length != std::numeric_limits<std::size_t>::max()
                                  ? headEnd + length / 2
                                  : std::numeric_limits<std::size_t>::max();
    std::size_t relayed = 0;
    for (;;) {
        // relayed never passes limit, because the loop stops once it reaches it, so the
        // subtraction cannot wrap.
        const std::size_t take = std::min(answer.size(), limit - relayed);
        if (!SendAll(client, answer.data(), take))
            break;
        relayed += take;
        answer.clear();
        if (relayed >= limit || !ReadSome(server, stop, answer))
            break;
    }
    ::close(server);
    ::close(client);
}
