#pragma once

#include <QByteArrayView>

#include <optional>

// The value of a Content-Range header: "bytes 100-999/1000", "bytes
// 100-999/*", or "bytes */1000" (the answer to a range it cannot serve).
struct ContentRange {
    // -1 for "*": no range served.
    qint64 first = -1;
    qint64 last = -1;
    // -1 when the server does not know (or tell) the whole length.
    qint64 total = -1;

    bool operator==(const ContentRange&) const = default;
};

// Nothing when the value is not one of the forms above, or its numbers do not
// fit together (last before first, last past the end).
std::optional<ContentRange> ParseContentRange(QByteArrayView value);
