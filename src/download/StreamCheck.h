#pragma once

#include "platform/HttpSession.h"

#include <QString>
#include <QtGlobal>

#include <stdexcept>

// A stream too short to be a video.
class ShortStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An error answer, or too few bytes to be a video, is no stream: throws
// InternetError ("the server answered 404 Not Found for SUBJECT") or
// ShortStreamError ("the stream is shorter than MIN bytes").
void CheckStream(const HttpAnswer& answer, quint64 bytes, quint64 minBytes, const QString& subject);
