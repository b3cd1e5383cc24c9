#pragma once

#include "download/FreshFormat.h"
#include "extractor/PageVideo.h"
#include "fetch/StreamTransfer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstddef>
#include <functional>

class HttpSession;
class KeptJob;

// Where a page's plain files go: into the kept job's folder when the job
// keeps its input (kept not null), else into folder.
struct PlainFilesPlace {
    KeptJob* kept = nullptr;
    QString folder;
};

// Writes of a stream reach its file in pieces of at most this; fewer bytes
// than the least are no video.
inline constexpr std::size_t kStreamChunk = 28672;
inline constexpr quint64 kMinStreamBytes = 12;

// The page's headers for its stream, without Accept-Encoding: the stream is
// written as it comes, never decoded.
QList<QByteArray> StreamHeaders(const QList<QByteArray>& pageHeaders);

// What a page's format is kept under: its id, for its address changes.
QString KeptSource(const PageFormat& format);
// And the role it is kept under: "picture" or "sound".
QString KeptRole(const PageFormat& format);

// A stream's renewal for a page's format: the fresh format's address, its
// headers as a stream sends them, and its size. None without fresh.
StreamTransfer::Renewal RenewalFor(const FreshFormat& fresh, const PageFormat& format);

// A page's plain file into its folder over session, going on from what an
// earlier run kept of it, in the pieces the format asks for, at a fresh
// address from fresh when its own expires; onDisk is told its bytes.
// Throws as a stream's transfer does, and when the answer is an error or
// too short to be a video.
QString FetchPlainFormat(HttpSession& session, const PlainFilesPlace& where, const PageFormat& format,
                         const std::function<void(quint64)>& onDisk, const FreshFormat& fresh = {});

// Picture and sound at the same time, each over a session of its own
// (session lends its user agent, retries and stall rule) that stop ends; onBoth is told the bytes of both. A failure of one ends the other at
// once and is the one thrown. The picture's path first.
QStringList FetchPlainPair(HttpSession& session, const PlainFilesPlace& folder, const PageFormat& picture,
                           const PageFormat& sound, const std::atomic<bool>& stop,
                           const std::function<void(quint64)>& onBoth, const FreshFormat& fresh = {});
