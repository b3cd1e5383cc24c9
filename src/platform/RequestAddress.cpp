/*
 * Turns a typed address into the bytes a request sends. FindHost marks where the host name lies,
 * AsciiHost swaps a non-ASCII host for its ASCII-compatible form, and RequestAddress then
 * percent-encodes every UTF-8 byte that is a space, a control character or outside ASCII. An
 * address holding a NUL is refused before any of this.
 */
#include "platform/RequestAddress.h"

#include "platform/Errors.h"

#include <QByteArrayView>
#include <QUrl>

namespace {

// Where the host name of "scheme://[user@]host[:port]/..." lies in url;
// empty when there is no such part.
struct HostSpan {
    qsizetype start = 0;
    qsizetype end = 0;
};

HostSpan FindHost(const QString& url)
{
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    // No "://", or one at the very start, gives the empty span; AsciiHost then sees an empty name,
    // which counts as ASCII, and returns the address unchanged.
    if (scheme <= 0)
        return {};
    qsizetype end = scheme + 3;
    while (end < url.size() && !QStringView(u"/?#").contains(url[end]))
        ++end;
    qsizetype start = scheme + 3;
    if (const qsizetype at = url.lastIndexOf(QLatin1Char('@'), end - 1); at >= start)
        start = at + 1;
    if (const qsizetype colon = url.indexOf(QLatin1Char(':'), start); colon >= 0 && colon < end)
        end = colon;
    return {start, end};
}

// An international host name in its ASCII form ("bücher.example" gives
// "xn--bcher-kva.example"); others as they are.
QString AsciiHost(const QString& url)
{
    const HostSpan host = FindHost(url);
    const QString name = url.mid(host.start, host.end - host.start);
    bool ascii = true;
    for (const QChar c : name)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        return url;
    // QUrl::toAce gives an empty array for a name it cannot convert.
    const QByteArray ace = QUrl::toAce(name);
    if (ace.isEmpty())
        throw InternetError("the host name '" + name.toStdString() + "' is not valid");
    return url.left(host.start) + QString::fromLatin1(ace) + url.mid(host.end);
}

}  // namespace

QByteArray RequestAddress(const QString& url)
{
    if (url.contains(QChar(0)))
        throw InternetError("the address contains a NUL character");

    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = AsciiHost(url).toUtf8();
    QByteArray address;
    address.reserve(utf8.size());
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // '%' is neither a space, a control character nor outside ASCII, so it is copied as it is
        // and earlier escapes survive. Every byte of a multi-byte UTF-8 character is at least
        // 0x80, so "é" (C3 A9) becomes "%C3%A9".
        if (byte <= 0x20 || byte >= 0x7F) {
            address += '%';
            address += kHex[byte >> 4];
            address += kHex[byte & 0x0F];
        } else {
            address += c;
        }
    }
    return address;
}
