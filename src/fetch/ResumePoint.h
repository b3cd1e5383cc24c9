#pragma once

#include <QByteArray>
#include <QtGlobal>

// What a request for the rest of a stream needs: the bytes on disk and what
// names the file they came from.
struct ResumePoint {
    quint64 bytes = 0;
    // For If-Range: the first answer's ETag, else its Last-Modified; empty
    // when the server gave nothing usable.
    QByteArray validator;
    QByteArray etag;
    // The whole file's length; -1 when unknown.
    qint64 total = -1;
};
