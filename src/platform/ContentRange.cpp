/*
 * Parses a Content-Range value into first, last and total, leaving -1 where a side is "*". It
 * checks the "bytes " prefix, splits at the slash and then at the dash, and refuses numbers that
 * do not fit together.
 */
#include "platform/ContentRange.h"

#include <QByteArray>

namespace {

// A run of decimal digits, nothing else; -1 otherwise.
qint64 Number(QByteArrayView text)
{
    // At most 18 digits, so value * 10 + digit can never pass qint64's range of about 9.2e18.
    if (text.isEmpty() || text.size() > 18)
        return -1;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::optional<ContentRange> ParseContentRange(QByteArrayView value)
{
    const QByteArray text = value.toByteArray().trimmed();
    if (!text.startsWith("bytes "))
        return std::nullopt;
    const QByteArray spec = text.mid(6).trimmed();
    const qsizetype slash = spec.indexOf('/');
    if (slash < 0)
        return std::nullopt;
    const QByteArray range = spec.left(slash);
    const QByteArray length = spec.mid(slash + 1);

    ContentRange parsed;
    if (length != "*") {
        parsed.total = Number(length);
        if (parsed.total < 0)
            return std::nullopt;
    }
    if (range == "*")
        return parsed.total >= 0 ? std::optional(parsed) : std::nullopt;
    const qsizetype dash = range.indexOf('-');
    if (dash < 0)
        return std::nullopt;
    parsed.first = Number(range.left(dash));
    parsed.last = Number(range.mid(dash + 1));
    if (parsed.first < 0 || parsed.last < parsed.first)
        return std::nullopt;
    // "bytes 100-999/1000" passes; "bytes 100-1000/1000" fails because last must stay below total.
    if (parsed.total >= 0 && parsed.last >= parsed.total)
        return std::nullopt;
    return parsed;
}
