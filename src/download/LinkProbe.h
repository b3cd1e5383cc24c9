#pragma once

#include "platform/HttpSession.h"

#include <QString>

#include <cstddef>
#include <functional>

// How asking a web address once went.
struct ProbeResult {
    // The answer proved to be a video, and its whole body went to the writer.
    bool video = false;
    // The final answer (status 0 when none came).
    HttpAnswer answer;
    // Not a video: why, for the log before the search (an error answer, an
    // address that could not be asked); often empty.
    QString note;
};

// Asks for a web address nothing else explained, with one request: an
// answer of a video type, or of untyped data whose first bytes are a media
// file's, is a video. Then onVideo(head) is called once before the body's
// first byte reaches write(). An address that cannot be reached at all is
// no video (with a note); a transfer that fails after the verdict, or an
// abort, throws InternetError.
ProbeResult ProbeLink(HttpSession& session, const QString& url,
                      const std::function<void(const HttpAnswer& head)>& onVideo,
                      const std::function<void(const char* data, std::size_t size)>& write);
