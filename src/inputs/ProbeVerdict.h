#pragma once

#include "inputs/ContainerSniffer.h"
#include "platform/HttpSession.h"

#include <QByteArray>
#include <QString>

// Whether the answer to a web address that no site and no file extension
// explains is a video: the answer itself tells.
struct ProbeVerdict {
    enum class Kind {
        // More of the body's first bytes must tell.
        Undecided,
        Video,
        NotVideo,
        // No answer came at all: the address is not asked again.
        Unreachable,
    };

    Kind kind = Kind::Undecided;
    // Not a video: why, for the log before the search (an error answer, an
    // address that could not be asked); often empty.
    QString note;

    bool IsVideo() const { return kind == Kind::Video; }
};

// As many first bytes of the body as the verdict may wait for.
inline constexpr int kProbeBytes = kMediaHeadBytes;

// From the answer's status and headers and its body's first bytes: an error
// answer is no video, a video type is one, and untyped data is one when its
// first bytes are a media container's. whole: the body ended with first (it
// may be empty). Undecided only for untyped data of fewer than kProbeBytes
// bytes while more may follow.
ProbeVerdict JudgeAnswer(const HttpAnswer& head, const QByteArray& first, bool whole);

// The request failed before the verdict; reason names the fault.
ProbeVerdict UnreachableVerdict(const QString& reason);

// Content-Type video/..., parameters and case aside.
bool IsVideoType(const QByteArray& contentType);

// Content-Type application/octet-stream: the server does not say.
bool IsUntypedData(const QByteArray& contentType);
