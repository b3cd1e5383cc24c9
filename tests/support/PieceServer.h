#pragma once

#include "support/SiteServer.h"

#include <QString>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Serves a file the way YouTube serves a format that asks for pieces: a
// bounded range of at most maxPiece bytes at full speed (206 with its
// Content-Range and an ETag), anything else (no Range, an open or larger
// range) slowly, 1 KiB every 10 ms, as the whole file with 200. Every Range
// header asked ("" for none) goes into the log. After refuseAfter requests
// (-1: never) every one is refused with 403, as an expired address is.
class PieceLog {
public:
    void Add(std::string range)
    {
        std::lock_guard lock(m_mutex);
        m_ranges.push_back(std::move(range));
    }
    std::vector<std::string> Ranges() const
    {
        std::lock_guard lock(m_mutex);
        return m_ranges;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_ranges;
};

std::shared_ptr<PieceLog> ServePieces(SiteServer& server, const std::string& url, const QString& path,
                                      qint64 maxPiece, int refuseAfter = -1);

// "bytes=A-B" with B - A + 1 <= maxPiece.
bool IsBoundedRange(const std::string& range, qint64 maxPiece);
