#pragma once

#include <stdexcept>
#include <string>

// What made a transfer fail, as far as trying it again is concerned.
enum class TransferFault {
    // Not worth another attempt: a malformed address, too many redirects, ...
    Other,
    // The connection could not be made, was closed or reset, the name did
    // not resolve: the network may be back in a moment.
    Network,
    // A connect or read time-out.
    TimedOut,
    // Too few bytes moved for too long.
    Stalled,
    // Stopped on request.
    Aborted,
};

// Every failure of an HTTP transfer: cannot connect, host not found, read
// failed, too many redirects, stalled, aborted.
class InternetError : public std::runtime_error {
public:
    explicit InternetError(const std::string& what, TransferFault fault = TransferFault::Other)
        : std::runtime_error(what), m_fault(fault)
    {
    }

    TransferFault Fault() const { return m_fault; }
    // A fault that another attempt may get past.
    bool Retryable() const
    {
        return m_fault == TransferFault::Network || m_fault == TransferFault::TimedOut ||
               m_fault == TransferFault::Stalled;
    }
    // A server that stops sending counts harder against further attempts.
    bool StalledOrTimedOut() const
    {
        return m_fault == TransferFault::TimedOut || m_fault == TransferFault::Stalled;
    }

private:
    TransferFault m_fault;
};

// A file could not be created, opened or written.
class FileError : public std::runtime_error {
public:
    explicit FileError(const std::string& what) : std::runtime_error(what) {}
};

// Whoever runs the work asked it to stop: no failure of its own.
class StopRequested : public std::runtime_error {
public:
    StopRequested() : std::runtime_error("stopped") {}
};
