#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A relay on 127.0.0.1 in front of a server on another loopback port that
// breaks the answers it is told to. It takes one request per connection (the
// server behind it closes each connection after its answer) and passes the
// request on as it came, so it serves as an HTTP proxy too when the server
// behind takes absolute targets (nginx does).
class FaultProxy {
public:
    enum class Fault {
        None,
        // The answer's headers and half its body, then the connection closes.
        CutHalfway,
        // Answers 503 itself; nothing reaches the server.
        Answer503,
        // The answer's headers, then silence until the client gives up.
        SilentAfterHeaders,
        // Answers itself with the next of the answers given to Answer().
        Scripted,
    };

    struct Seen {
        // The request line and headers as they came.
        std::string request;
        // The status line the client got; empty when none.
        std::string answer;
    };

    explicit FaultProxy(int serverPort);
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    int Port() const { return m_port; }
    QString Url() const;

    // The requests whose request line contains marker meet these faults in
    // order, and after them none. beforeEach(n) runs as the n-th of them
    // (from 0) arrives, before anything is passed on. Planned() starts anew.
    void Plan(std::string marker, std::vector<Fault> faults, std::function<void(int)> beforeEach = {});

    // The requests whose request line contains marker get these answers
    // (raw bytes, the connection closed after them) in order, and after them
    // pass on untouched. Planned() starts anew.
    void Answer(std::string marker, std::vector<std::string> answers);

    // Every request so far, and those that matched the last plan's marker.
    std::vector<Seen> Requests() const;
    std::vector<Seen> Planned() const;

private:
    void Listen();
    void Serve(int client);
    // Records the request and picks its fault (and, for Scripted, its answer).
    Fault Next(const std::string& request, std::size_t& index, std::string& answer);

    int m_serverPort;
    int m_listener = -1;
    int m_port = 0;
    // Written once to wake every waiting thread at the end.
    int m_stop[2] = {-1, -1};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_connections;
    std::string m_marker;
    std::vector<Fault> m_faults;
    std::vector<std::string> m_answers;
    std::function<void(int)> m_beforeEach;
    int m_plannedSeen = 0;
    std::vector<Seen> m_seen;
    std::vector<std::size_t> m_plannedIndexes;
};
