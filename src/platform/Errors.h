#pragma once

#include <stdexcept>
#include <string>

// Every failure of an HTTP transfer: cannot connect, host not found, read
// failed, too many redirects, stalled, aborted.
class InternetError : public std::runtime_error {
public:
    explicit InternetError(const std::string& what) : std::runtime_error(what) {}
};

// A file could not be created, opened or written.
class FileError : public std::runtime_error {
public:
    explicit FileError(const std::string& what) : std::runtime_error(what) {}
};
